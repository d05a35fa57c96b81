// inbox.exe: the device's inbox service for one incoming text message.
//
//   inbox.exe --from NUMBER [--name NAME] [--repeat N] TEXT
//
// Prints "kept" or "deleted" and exits 0; exits 2 on a bad command line
// and 1 when the message could not be delivered: it then says why and keeps
// the message, which the next run delivers first (undelivered.h).
// --repeat delivers the same message N times (1 to 100000) in one run, for
// benchmarks, and then also prints "delivered N in T ms".
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cwchar>

#include "platform/inbox/delivery.h"
#include "platform/inbox/undelivered.h"

namespace {

constexpr long kMostRepeats = 100000;

// A whole number from 1 to kMostRepeats, or 0.
long ParseRepeat(const wchar_t* text) {
  wchar_t* end = nullptr;
  const long n = std::wcstol(text, &end, 10);
  return end != text && *end == 0 && n >= 1 && n <= kMostRepeats ? n : 0;
}

bool ParseArguments(int argc, wchar_t** argv, IncomingSms* sms, long* repeat) {
  bool have_text = false;
  for (int i = 1; i < argc; ++i) {
    if (lstrcmpW(argv[i], L"--repeat") == 0 && i + 1 < argc) {
      *repeat = ParseRepeat(argv[++i]);
      if (*repeat == 0) return false;
    } else if (lstrcmpW(argv[i], L"--from") == 0 && i + 1 < argc) {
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

double Milliseconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return 1000.0 * static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  IncomingSms sms;
  long repeat = 1;
  const bool parsed = argv && ParseArguments(argc, argv, &sms, &repeat);
  LocalFree(argv);
  if (!parsed) {
    fprintf(stderr, "usage: inbox.exe --from NUMBER [--name NAME] [--repeat N] TEXT\n");
    return 2;
  }
  // Messages an earlier run could not store go first, in the order they came.
  if (const int earlier = DeliverUndelivered()) fprintf(stderr, "inbox: %d earlier message(s) delivered\n", earlier);
  LARGE_INTEGER start, end;
  QueryPerformanceCounter(&start);
  DeliveryOutcome outcome = DeliveryOutcome::kKept;
  for (long i = 0; i < repeat; ++i) {
    outcome = DeliverSms(sms);
    if (outcome != DeliveryOutcome::kKept && outcome != DeliveryOutcome::kDeleted) break;
  }
  QueryPerformanceCounter(&end);
  if (repeat > 1 && (outcome == DeliveryOutcome::kKept || outcome == DeliveryOutcome::kDeleted))
    printf("delivered %ld in %.3f ms\n", repeat, Milliseconds(start, end));
  switch (outcome) {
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
