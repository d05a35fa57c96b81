// halvex-content-server: the reference content server for the handset's
// update, feedback, tool and component exchanges.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <thread>

#include "shared/service_settings/service_settings.h"
#include "shared/text/utf.h"
#include "tools/halvex-content-server/content_server.h"
#include "tools/halvex-content-server/server_options.h"

namespace {

void ListFaults() {
  size_t count = 0;
  const content_server::FaultInfo* faults = content_server::FaultTable(&count);
  for (size_t i = 0; i < count; ++i) printf("%-22s %s\n", faults[i].name, faults[i].what);
  printf("%-22s %s\n", "wrong-protocol-version", "answer with another Protocol-Version");
  printf("%-22s %s\n", "missing-marker", "leave the body marker out");
  printf("%-22s %s\n", "missing-server-word", "leave the server word out of the headers");
  printf("%-22s %s\n", "missing-lines", "leave out the lines the command needs");
  printf("%-22s %s\n", "error-code[=N]", "answer with command 1 and Error-Code N (default 9)");
  printf("%-22s %s\n", "NAME-once", "a protocol fault on the first text answer only");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--fault" && std::string(argv[2]) == "list") {
    ListFaults();
    return 0;
  }
  content_server::ServerOptions options;
  std::string error;
  if (!content_server::ParseServerOptions(argc, argv, &options, &error)) {
    fprintf(stderr, "halvex-content-server: %s\n%s", error.c_str(), content_server::kUsage);
    return 2;
  }
  halvex::ServiceSettings settings;
  if (!options.settings_path.empty()) {
    if (FILE* probe = fopen(options.settings_path.c_str(), "rb")) {
      fclose(probe);
    } else {
      fprintf(stderr, "halvex-content-server: cannot read %s\n", options.settings_path.c_str());
      return 2;
    }
    settings = halvex::ReadServiceSettings(halvex::Utf8ToUtf16(options.settings_path));
  }

  // SIGTERM and SIGINT end the server cleanly: a thread of its own waits for
  // them, so no handler runs inside the server's threads.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGTERM);
  sigaddset(&stop_signals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

  content_server::ContentServer server(options, settings, stdout);
  if (!server.LoadCatalog(&error)) {
    fprintf(stderr, "halvex-content-server: %s\n", error.c_str());
    return 2;
  }
  const int port = server.Bind();
  if (port < 0) {
    fprintf(stderr, "halvex-content-server: cannot listen on %s:%d\n", options.host.c_str(), options.port);
    return 1;
  }
  printf("listening on %s:%d\n", options.host.c_str(), port);
  fflush(stdout);

  std::thread stopper([&server, stop_signals] {
    int signal_number = 0;
    sigwait(&stop_signals, &signal_number);
    server.Stop();
  });
  const bool ok = server.Listen();
  // Listen also ends on its own (a failed accept loop): let the waiting
  // thread go too (the signal stays pending, blocked, if it has gone).
  kill(getpid(), SIGTERM);
  stopper.join();
  return ok ? 0 : 1;
}
