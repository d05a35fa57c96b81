// halvex-content-load: many handsets at once against a content server on
// loopback. Each client runs the version check (command 11) and then the
// file-list exchange (command 12) over and over, through the handset's own
// request builder, exchange and response parser, on a new connection per
// exchange as the handset makes them. Prints exchanges per second and the
// latency percentiles of single exchanges.
//
//   halvex-content-load --port N [--clients 64] [--exchanges 20000] [--settings Service.ini]
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "COMM/DLL/Wirelet/protocol/exchange.h"
#include "COMM/DLL/Wirelet/protocol/request_builder.h"
#include "COMM/DLL/Wirelet/protocol/response_parser.h"
#include "COMM/DLL/Wirelet/protocol/result_codes.h"
#include "COMM/DLL/Wirelet/protocol/service_protocol.h"
#include "shared/service_settings/service_settings.h"
#include "shared/text/utf.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr char kServletPath[] = "/ZAZA_CS_AV/ZAZA2_3_80_12Servlet";

// A POST over cpp-httplib, one connection each, as the handset's WinINet
// client makes them ("Connection: close").
class LoopbackTransport : public service::CServiceTransport {
 public:
  explicit LoopbackTransport(int port) : port_(port) {}
  // Adapts the header text of the handset's exchange code to cpp-httplib and turns the reply back
  // into text. A transport error and a status other than 200 both come back as
  // kResultNoConnection.
  int Post(std::u16string_view headers, std::string_view body, service::TransportReply* reply) override {
    httplib::Client client("127.0.0.1", port_);
    client.set_keep_alive(false);
    httplib::Headers sent;
    for (const std::string& line : Lines(halvex::Utf16ToUtf8(headers))) {
      const size_t colon = line.find(": ");
      // Lines without a colon and space, such as a blank one, are no headers. "Connection: close"
      // splits into "Connection" and "close", the value starting two characters after the colon.
      if (colon == std::string::npos) continue;
      const std::string key = line.substr(0, colon);
      if (key == "Content-Length" || key == "Content-Type") continue;  // the client writes these
      sent.emplace(key, line.substr(colon + 2));
    }
    auto result = client.Post(kServletPath, sent, body.data(), body.size(), "text/plain");
    if (!result || result->status != 200) return service::kResultNoConnection;
    // The library hands over parsed headers, so the block is rebuilt as text: a status line, one
    // line for each header and the closing blank line.
    std::string text = "HTTP/1.1 200 OK\r\n";
    for (const auto& header : result->headers) text += header.first + ": " + header.second + "\r\n";
    reply->headers = halvex::Utf8ToUtf16(text + "\r\n");
    reply->body = result->body;
    return service::kResultSuccess;
  }

 private:
  // Splits at CRLF. "a\r\nb\r\n" gives "a" and "b", with no empty line for the final CRLF; text
  // after the last CRLF is still returned.
  static std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find("\r\n", start);
      if (end == std::string::npos) end = text.size();
      lines.push_back(text.substr(start, end - start));
      start = end + 2;
    }
    return lines;
  }
  int port_;
};

// One client's results, written by its thread alone and read by main after the join. The latencies
// also hold exchanges that failed after their request was built.
struct ClientResult {
  std::vector<double> latencies_ms;
  int failures = 0;
};

// One exchange of the command; false when it did not come back as `expected`.
bool RunExchange(LoopbackTransport& transport, const halvex::ServiceSettings& settings, service::RequestInput& input,
                 service::ServiceValues* values, int32_t expected, ClientResult* result) {
  std::string request;
  // A request that cannot be built counts as a failure for the caller but adds no latency, so it
  // is missing from the exchange total as well.
  if (!service::BuildRequest(input, &request)) return false;
  const Clock::time_point start = Clock::now();
  std::u16string text;
  const int code = service::Exchange(transport, request, settings, service::ExchangeOptions(), &text);
  service::ServiceResponse response;
  const bool ok = code == service::kResultSuccess && service::ParseResponse(text, values, &response) &&
                  response.command == expected;
  // Taken after parsing, so the time covers the connection, the exchange and the parser, but not
  // the building of the request.
  result->latencies_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  return ok;
}

// Version check, then the file list up to the version it named.
void RunClient(int port, const halvex::ServiceSettings& settings, int pairs, ClientResult* result) {
  LoopbackTransport transport(port);
  const std::u16string imei = u"354136020511235", imsi = u"460001234567890";
  for (int i = 0; i < pairs; ++i) {
    // Fresh for each pair, so nothing learned in one pair reaches the next. The input points into
    // these values, so what the version check's parser writes there is seen when the second
    // request is built.
    service::ServiceValues values;
    service::RequestInput input;
    input.machine = u"HTC Touch Diamond";
    input.imei = imei;
    input.imsi = imsi;
    input.sms_center = u"+8613800100500";
    input.connection_kind = u"CMNET";
    input.public_info = &values.public_info;
    input.update_info = &values.update_info;
    input.command = service::kCommandVersionCheck;
    // The file list needs the version this answer names, so a failed check skips it. The pair then
    // counts as one failure, not two.
    if (!RunExchange(transport, settings, input, &values, service::kCommandVersionCheck, result)) {
      ++result->failures;
      continue;
    }
    values.update_info.target_definition_version = values.latest_definition_version;
    input.command = service::kCommandFileList;
    if (!RunExchange(transport, settings, input, &values, service::kCommandFileList, result)) ++result->failures;
  }
}

// Expects ascending order. With 10 samples, p 0.50 gives index 5 and p 0.99 gives 9 (9.9 cut off);
// the limit to the last index matters for p 1.0, which would give 10.
double Percentile(std::vector<double>& sorted, double p) {
  if (sorted.empty()) return 0;
  const size_t index = std::min(sorted.size() - 1, static_cast<size_t>(p * static_cast<double>(sorted.size())));
  return sorted[index];
}

}  // namespace

int main(int argc, char** argv) {
  int port = 0, clients = 64, exchanges = 20000;
  std::string settings_path;
  // Options come in pairs of name and value. A last name without a value is not looked at, and an
  // unknown name is skipped with its value.
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--port") port = atoi(argv[i + 1]);
    else if (option == "--clients") clients = atoi(argv[i + 1]);
    else if (option == "--exchanges") exchanges = atoi(argv[i + 1]);
    else if (option == "--settings") settings_path = argv[i + 1];
  }
  // At least two exchanges per client are required, so that the division below gives each one a
  // pair or more.
  if (port <= 0 || clients <= 0 || exchanges < 2 * clients) {
    fprintf(stderr, "usage: halvex-content-load --port N [--clients 64] [--exchanges 20000] [--settings FILE]\n");
    return 2;
  }
  const halvex::ServiceSettings settings = settings_path.empty()
                                               ? halvex::ServiceSettings()
                                               : halvex::ReadServiceSettings(halvex::Utf8ToUtf16(settings_path));
  // Rounded down: the defaults give 20000 / 2 / 64 = 156 pairs, which is 19,968 exchanges when no
  // check fails.
  const int pairs = exchanges / 2 / clients;
  // Sized before the threads start and not resized afterwards, so the element pointers they hold
  // stay valid. Each thread has its own element and needs no lock.
  std::vector<ClientResult> results(static_cast<size_t>(clients));
  std::vector<std::thread> threads;
  const Clock::time_point start = Clock::now();
  for (int c = 0; c < clients; ++c) {
    // std::thread copies its arguments; std::cref shares the one settings object, which outlives
    // the threads because they are joined below.
    threads.emplace_back(RunClient, port, std::cref(settings), pairs, &results[static_cast<size_t>(c)]);
  }
  for (std::thread& t : threads) t.join();
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::vector<double> all;
  int failures = 0;
  for (ClientResult& r : results) {
    all.insert(all.end(), r.latencies_ms.begin(), r.latencies_ms.end());
    failures += r.failures;
  }
  // Percentile and the maximum below both depend on this order.
  std::sort(all.begin(), all.end());
  printf("clients %d, exchanges %zu (commands 11 and 12), failed %d\n", clients, all.size(), failures);
  printf("exchanges/s %.0f\n", static_cast<double>(all.size()) / seconds);
  printf("latency ms p50 %.2f p99 %.2f max %.2f\n", Percentile(all, 0.50), Percentile(all, 0.99),
         all.empty() ? 0 : all.back());
  return failures == 0 ? 0 : 1;
}
