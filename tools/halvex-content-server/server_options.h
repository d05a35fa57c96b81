// Command line of halvex-content-server.
#pragma once

#include <string>

#include "tools/halvex-content-server/faults.h"
#include "tools/halvex-content-server/responder/responder.h"

namespace content_server {

constexpr int kDefaultPort = 8297;

struct ServerOptions {
  std::string host = "127.0.0.1";
  int port = kDefaultPort;      // 0: any free port (the one taken is printed)
  std::string settings_path;    // Service.ini; empty: the built-in defaults
  std::string catalog;          // catalog folder; empty: nothing to serve
  Fault fault = Fault::kNone;             // a transport fault
  content::ResponderOptions responder;   // a protocol fault
  int hold_ms = 60000;          // how long slow-response and stall-mid-body hold
  int threads = 32;             // requests served at the same time
};

extern const char kUsage[];

// False with a message for an unknown option, a missing or bad value.
bool ParseServerOptions(int argc, const char* const* argv, ServerOptions* options, std::string* error);

}  // namespace content_server
