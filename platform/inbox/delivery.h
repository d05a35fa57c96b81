// Delivery of one incoming text message: it is written into the Inbox of
// the "SMS" store, every rule plug-in sees it, and it stays in the Inbox
// unless a rule deleted it and answered handled.
#pragma once

#include <string>

struct IncomingSms {
  std::wstring from;  // the sender's number
  std::wstring name;  // the sender's name, may be empty
  std::wstring text;
};

enum class DeliveryOutcome { kKept, kDeleted, kFailed };

DeliveryOutcome DeliverSms(const IncomingSms& sms);
