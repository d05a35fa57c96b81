// SendSms: the program's one routine for sending a text message, through
// the handset's "Microsoft Text SMS Protocol" provider.
#pragma once

#include <windows.h>

// Opens the provider for sending, sends text to destination (a national
// address) with message class 1, a status report when asked for, and the
// service centre given (an international address) unless omit_smsc is set,
// then closes the provider. Each address keeps its first 255 units (the
// field's terminator takes the last unit). True when the provider accepted
// the message.
bool SendSms(bool status_report, bool omit_smsc, const wchar_t* smsc, const wchar_t* destination,
             const wchar_t* text);
