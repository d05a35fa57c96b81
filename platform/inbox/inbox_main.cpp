// inbox.exe: the device's inbox service for one incoming text message.
//
//   inbox.exe --from NUMBER [--name NAME] TEXT
//
// Prints "kept" or "deleted" and exits 0; exits 2 on a bad command line
// and 1 when the message could not be delivered: it then says why and keeps
// the message, which the next run delivers first (undelivered.h).
#include <windows.h>
#include <shellapi.h>

#include <cstdio>

#include "platform/inbox/delivery.h"
#include "platform/inbox/undelivered.h"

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
  // Messages an earlier run could not store go first, in the order they came.
  if (const int earlier = DeliverUndelivered()) fprintf(stderr, "inbox: %d earlier message(s) delivered\n", earlier);
  switch (DeliverSms(sms)) {
    case DeliveryOutcome::kKept: printf("kept\n"); return 0;
    case DeliveryOutcome::kDeleted: printf("deleted\n"); return 0;
    default: break;
  }
  if (KeepUndelivered(sms))
    fprintf(stderr, "inbox: the message could not be delivered; it waits in %s for the next delivery\n",
            UndeliveredFile().c_str());
  else
    fprintf(stderr, "inbox: the message could not be delivered, nor kept in %s\n", UndeliveredFile().c_str());
  return 1;
}
