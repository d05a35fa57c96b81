// The transport misbehaviours the content server can be told to show
// (--fault NAME), so that the handset's transport is tested against a real
// server that fails the way networks and servers fail. The protocol faults
// (wrong version, missing marker, server word or lines, an Error-Code) are
// the content responder's.
#pragma once

#include <string>

namespace content_server {

enum class Fault {
  kNone,
  // Every request is answered this way.
  kStatus404,      // "404 Not Found" with a short body
  kStatus500,      // "500 Internal Server Error"
  kDropMidBody,    // announces the whole body, sends half, closes the connection
  kStallMidBody,   // sends half of the body, then nothing for the hold time
  kSlowResponse,   // holds the answer back for the hold time, then answers
  kEmptyBody,      // status 200 and "Content-Length: 0"
};

struct FaultInfo {
  Fault fault;
  const char* name;
  const char* what;
};

// Every fault with its name, in the order the usage text lists them.
const FaultInfo* FaultTable(size_t* count);

// False when the name is unknown.
bool FaultByName(const std::string& name, Fault* fault);
const char* FaultName(Fault fault);

}  // namespace content_server
