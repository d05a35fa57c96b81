/*
 * Turns an operation code into its display name by indexing a fixed table with the code's distance
 * from 100.
 */
#include "app/log/operations.h"

namespace {

// Slot i holds the name of code 100 + i; empty slots are reserved codes.
const char16_t kOperationNames[kLogOperationCount][kLogOperationNameUnits] = {
    u"Unknown operation",
    u"Start program",
    u"Exit program",
    u"Virus scan",
    u"Virus detected",
    u"Clear all logs",
    u"Change settings",
    u"Deleting virus succeeded",
    u"Deleting virus failed",
    u"Repairing file succeeded",
    u"Repairing file failed",
    u"Updating succeeded",
    u"Updating failed",
    u"",
    u"",
    u" Feedback succeeded",
    u"Feedback failed",
    u"",
    u"",
    u"",
    u"",
    u"",
    u"",
    u"Downloading succeeded",
};

}  // namespace

const char16_t* LogOperationName(uint32_t code) {
  if (code < kFirstLogOperation || code >= kFirstLogOperation + kLogOperationCount) return kOperationNames[0];
  // Code 115 reads slot 15; code 113 finds slot 13 empty and gets slot 0's name. The range test
  // above keeps a code such as 99 from wrapping to a huge index.
  const char16_t* name = kOperationNames[code - kFirstLogOperation];
  return name[0] ? name : kOperationNames[0];
}
