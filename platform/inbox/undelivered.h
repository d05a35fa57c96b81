// Messages that the store could not take: kept in a file beside the store
// ("cemapi.undelivered.txt"), so that a delivery that fails loses nothing,
// and delivered before the next message.
#pragma once

#include <string>
#include <vector>

#include "platform/inbox/delivery.h"

// The file of undelivered messages for the current store file.
std::string UndeliveredFile();

// Appends the message; false when the file cannot be written.
bool KeepUndelivered(const IncomingSms& sms);

// Delivers the kept messages in the order they came; those that fail again
// stay in the file. Returns how many were delivered.
int DeliverUndelivered();

// One line of the file and back (tabs between the fields; backslash, tab,
// line breaks escaped).
std::string FormatUndelivered(const IncomingSms& sms);
bool ParseUndelivered(const std::string& line, IncomingSms* sms);
