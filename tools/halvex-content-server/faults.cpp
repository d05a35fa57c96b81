/*
 * Keeps one table of transport faults and looks it up in both directions, so that the printed
 * fault list and the log notes use the same names.
 */
#include "tools/halvex-content-server/faults.h"

namespace content_server {

namespace {

const FaultInfo kFaults[] = {
    {Fault::kNone, "none", "answer normally"},
    {Fault::kStatus404, "status-404", "answer every request with status 404"},
    {Fault::kStatus500, "status-500", "answer every request with status 500"},
    {Fault::kDropMidBody, "drop-mid-body", "announce the whole body, send half of it and close the connection"},
    {Fault::kStallMidBody, "stall-mid-body", "send half of the body, then nothing for the hold time"},
    {Fault::kSlowResponse, "slow-response", "hold every answer back for the hold time"},
    {Fault::kEmptyBody, "empty-body", "answer with status 200 and an empty body"},
};

}  // namespace

// The table is static, so the returned pointer stays valid for the whole run and must not be
// freed.
const FaultInfo* FaultTable(size_t* count) {
  *count = sizeof kFaults / sizeof kFaults[0];
  return kFaults;
}

// Names match exactly, case included; *fault is left untouched when none does.
bool FaultByName(const std::string& name, Fault* fault) {
  for (const FaultInfo& info : kFaults) {
    if (name == info.name) {
      *fault = info.fault;
      return true;
    }
  }
  return false;
}

const char* FaultName(Fault fault) {
  for (const FaultInfo& info : kFaults) {
    if (info.fault == fault) return info.name;
  }
  // Gives a value without a table row a printable name, so callers can append the result without a
  // null check.
  return "?";
}

}  // namespace content_server
