/*
 * Turns the command line into a ServerOptions. Arguments are read as pairs of option and value,
 * numbers are checked against a range, and the first problem ends the parse with a message in
 * *error. The defaults named in kUsage are plain text, so they have to be kept in step with the
 * real ones by hand.
 */
#include "tools/halvex-content-server/server_options.h"

#include <cstdlib>

namespace content_server {

const char kUsage[] =
    "usage: halvex-content-server [--port N] [--host ADDRESS] [--settings Service.ini] [--catalog DIR]\n"
    "                             [--fault NAME] [--hold-ms N] [--threads N]\n"
    "  --port N         port to listen on (default 8297; 0 takes a free one)\n"
    "  --host ADDRESS   address to listen on (default 127.0.0.1)\n"
    "  --settings FILE  the Service.ini the handset has (scrambling byte, body marker,\n"
    "                   server word); without it the built-in defaults\n"
    "  --catalog DIR    the catalog folder to serve\n"
    "  --fault NAME     misbehave on purpose (--fault list shows the names)\n"
    "  --hold-ms N      how long slow-response and stall-mid-body hold (default 60000)\n"
    "  --threads N      requests served at the same time (default 32)\n";

namespace {

// At most nine digits are taken, so the largest number is 999999999 and atoi cannot overflow a
// 32-bit int. Signs and spaces are refused, and *value is written only on success.
bool ParseNumber(const std::string& text, int low, int high, int* value) {
  if (text.empty() || text.size() > 9) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  const int n = atoi(text.c_str());
  if (n < low || n > high) return false;
  *value = n;
  return true;
}

}  // namespace

// Options take effect as they are read, so those before a bad one stay set when this returns
// false.
bool ParseServerOptions(int argc, const char* const* argv, ServerOptions* options, std::string* error) {
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    // Checked before the name, so an unknown option at the end is reported as needing a value.
    if (i + 1 >= argc) {
      *error = option.rfind("--", 0) == 0 ? option + " needs a value" : "unexpected argument " + option;
      return false;
    }
    // Whatever follows is taken as the value, even if it starts with "--".
    const std::string value = argv[++i];
    bool ok = true;
    if (option == "--port") {
      ok = ParseNumber(value, 0, 65535, &options->port);
    } else if (option == "--host") {
      options->host = value;
      ok = !value.empty();
    } else if (option == "--settings") {
      options->settings_path = value;
    } else if (option == "--catalog") {
      options->catalog = value;
    } else if (option == "--fault") {
      // The responder's faults are tried only if the first lookup does not know the name.
      ok = FaultByName(value, &options->fault) || content::ParseProtocolFault(value, &options->responder);
    } else if (option == "--hold-ms") {
      ok = ParseNumber(value, 0, 3600000, &options->hold_ms);
    } else if (option == "--threads") {
      ok = ParseNumber(value, 1, 1024, &options->threads);
    } else {
      *error = "unknown option " + option;
      return false;
    }
    if (!ok) {
      *error = "bad value for " + option + ": " + value;
      return false;
    }
  }
  return true;
}

}  // namespace content_server
