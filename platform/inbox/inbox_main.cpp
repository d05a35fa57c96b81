// inbox.exe: the device's inbox service for one incoming text message.
//
//   inbox.exe --from NUMBER [--name NAME] TEXT
//
// Prints "kept" or "deleted" and exits 0; exits 2 on a bad command line
// and 1 when the message could not be delivered.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>

#include "platform/inbox/delivery.h"

namespace {

bool ParseArguments(int argc, wchar_t** argv, IncomingSms* sms) {
  bool have_text = false;
  for (int i = 1; i < argc; ++i) {
    if (lstrcmpW(argv[i], L"--from") == 0 && i + 1 < argc) {
      sms->from = argv[++i];
    } else if (lstrcmpW(argv[i], L"--name") == 0 && i + 1 < argc) {
      sms->name = argv[++i];
    } else if (!have_text) {
      sms->text = argv[i];
      have_text = true;
    } else {
      return false;
    }
  }
  return have_text && !sms->from.empty();
}

}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  IncomingSms sms;
  const bool parsed = argv && ParseArguments(argc, argv, &sms);
  LocalFree(argv);
  if (!parsed) {
    fprintf(stderr, "usage: inbox.exe --from NUMBER [--name NAME] TEXT\n");
    return 2;
  }
  switch (DeliverSms(sms)) {
    case DeliveryOutcome::kKept: printf("kept\n"); return 0;
    case DeliveryOutcome::kDeleted: printf("deleted\n"); return 0;
    default: fprintf(stderr, "inbox: the message could not be delivered\n"); return 1;
  }
}
