/*
 * Serves transactions, component requests and catalog downloads over HTTP, and can spoil its
 * answers on purpose to exercise a client. LoadCatalog and Bind come before Listen: the first
 * loads the signing key, the second creates the responder that transaction handlers use without a
 * check. A handler builds a body and a log note and passes them to Answer, which applies the
 * configured transport fault, or to Refuse for an error status. Handlers run on the library's
 * worker threads and share the log under a lock.
 */
#include "tools/halvex-content-server/content_server.h"

#include "tools/halvex-content-server/responder/component_answer.h"

#include <httplib.h>

#include <sys/socket.h>

#include <chrono>
#include <ctime>
#include <thread>

namespace content_server {

namespace {

constexpr int kListenBacklog = 1024;

// A path as a proxy forwards it ("http://host:port/path") or as a server
// gets it ("/path").
std::string Route(const char* path) { return std::string("(?:http://[^/]+)?") + path; }

std::string LocalPath(const std::string& request_path) {
  if (request_path.rfind("http://", 0) != 0) return request_path;
  const size_t slash = request_path.find('/', 7);
  return slash == std::string::npos ? "/" : request_path.substr(slash);
}

bool EndsWith(const std::string& text, const char* suffix) {
  const size_t n = strlen(suffix);
  return text.size() > n && text.compare(text.size() - n, n, suffix) == 0;
}

std::string Timestamp() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &utc);
  return text;
}

}  // namespace

ContentServer::ContentServer(const ServerOptions& options, const halvex::ServiceSettings& settings, FILE* log)
    : options_(options), settings_(settings), catalog_(options.catalog), log_(log), server_(new httplib::Server) {
  const int threads = options_.threads;
  server_->new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
  // Request bodies above 1048576 bytes are turned away by the library before a handler sees them.
  server_->set_payload_max_length(1 << 20);
  // The library listens with a backlog of 5, too short for a crowd of
  // handsets connecting at once (dropped connection attempts come back a
  // second later): the listening socket is noted here and its backlog
  // raised once it listens.
  server_->set_socket_options([this](int socket) {
    listen_socket_ = socket;
    int yes = 1;
    // This callback replaces the library's own socket options, so address reuse has to be asked
    // for here; without it a quick restart could fail to bind.
    setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  AddRoutes();
}

// Defined here because the header only forward-declares httplib::Server, and unique_ptr needs the
// complete type to delete it.
ContentServer::~ContentServer() = default;

bool ContentServer::LoadCatalog(std::string* error) {
  if (options_.catalog.empty()) return true;
  const std::string key_path = options_.catalog + "/" + kSigningKeyFile;
  // The probe keeps a catalog without a key from being an error: it is served all the same, only
  // without signatures made on demand.
  if (FILE* probe = fopen(key_path.c_str(), "rb")) {
    fclose(probe);
    signing_key_ = halvex_sign::LoadPrivateKey(key_path, error);
    if (!signing_key_) return false;
  }
  return true;
}

int ContentServer::Bind() {
  const int port = options_.port == 0 ? server_->bind_to_any_port(options_.host)
                                      : (server_->bind_to_port(options_.host, options_.port) ? options_.port : -1);
  if (port < 0) return -1;
  // A second listen on a socket that already listens just changes its queue length.
  if (listen_socket_ >= 0) listen(listen_socket_, kListenBacklog);
  content::ResponderOptions responder = options_.responder;
  // The address needs the real port, which is known only after binding when port 0 was asked for;
  // that is why the responder is created here and not in the constructor.
  responder.download_base = "http://" + options_.host + ":" + std::to_string(port);
  download_base_ = responder.download_base;
  responder_.reset(new content::CContentResponder(catalog_, settings_, responder));
  return port;
}

bool ContentServer::Listen() { return server_->listen_after_bind(); }

void ContentServer::Stop() {
  // The flag is set first so that workers sleeping in Hold wake up and finish; the library waits
  // for its workers before Listen returns.
  stopping_ = true;
  server_->stop();
}

void ContentServer::AddRoutes() {
  using httplib::Request;
  using httplib::Response;
  server_->Post(Route(kTransactionPath), [this](const Request& req, Response& res) { ServeTransaction(req, res); });
  server_->Post(Route(kComponentPath), [this](const Request& req, Response& res) { ServeComponents(req, res); });
  server_->Get(Route("/(?:tools|components)/.*"),
               [this](const Request& req, Response& res) { ServeCatalogFile(req, res); });
  // Everything else: 404, logged like the rest.
  server_->set_error_handler([this](const Request& req, Response& res) {
    // Refuse also ends in status 404, but with a body and its own log line. An empty body
    // therefore marks a request that no route took, and keeps refusals from being logged twice.
    if (res.status == 404 && res.body.empty()) Log(req, 404, 0, "no such address");
  });
}

bool ContentServer::ServerWordWanted() const {
  return options_.responder.fault != content::ProtocolFault::kMissingServerWord;
}

void ContentServer::ServeTransaction(const httplib::Request& req, httplib::Response& res) {
  content::ServerReply reply = responder_->Respond(req.body);
  for (const auto& header : reply.headers) res.set_header(header.first, header.second);
  // Error replies from the responder go to Refuse, so their body is replaced by a short text and
  // no transport fault is applied; the headers set above stay.
  if (reply.status != 200) {
    Refuse(req, res, reply.status, reply.summary);
    return;
  }
  Answer(req, res, std::move(reply.body), reply.content_type, reply.summary);
}

void ContentServer::ServeComponents(const httplib::Request& req, httplib::Response& res) {
  const bool marker = options_.responder.fault != content::ProtocolFault::kMissingMarker;
  if (ServerWordWanted()) res.set_header("Server", settings_.server_word);
  std::string summary;
  std::string body = content::ComponentAnswer(req.body, catalog_, download_base_, &summary);
  if (marker) body.insert(0, settings_.body_marker);
  Answer(req, res, std::move(body), "text/plain", summary);
}

void ContentServer::ServeCatalogFile(const httplib::Request& req, httplib::Response& res) {
  const std::string path = LocalPath(req.path);
  if (ServerWordWanted()) res.set_header("Server", settings_.server_word);
  std::string bytes;
  // A signature file on disk resolves here like any other file, so it takes precedence over one
  // made on demand below.
  if (auto file = catalog_.ResolveDownload(path)) {
    if (halvex_sign::ReadFileBytes(file->string(), &bytes)) {
      Answer(req, res, std::move(bytes), "application/octet-stream", path.substr(1));
      return;
    }
  } else if (EndsWith(path, kSignatureSuffix)) {
    // A signature the operator did not write is made with the catalog's key.
    auto signed_file = catalog_.ResolveDownload(path.substr(0, path.size() - strlen(kSignatureSuffix)));
    // For "/tools/A/10/a.exe.sig" with no such file on disk, "/tools/A/10/a.exe" is looked up and
    // signed. The result is not stored, so the next request signs again.
    if (signed_file && SignNow(signed_file->string(), &bytes)) {
      Answer(req, res, std::move(bytes), "application/octet-stream", path.substr(1) + " (signed now)");
      return;
    }
  }
  Refuse(req, res, 404, "no file " + path);
}

bool ContentServer::SignNow(const std::string& path, std::string* signature) const {
  std::string bytes, error;
  if (!signing_key_ || !halvex_sign::ReadFileBytes(path, &bytes)) return false;
  *signature = halvex_sign::SignBytes(signing_key_, bytes, &error);
  // An empty signature stands for failure; the error text is dropped and the caller answers 404.
  return !signature->empty();
}

void ContentServer::Answer(const httplib::Request& req, httplib::Response& res, std::string body,
                           const std::string& type, const std::string& note) {
  const Fault fault = options_.fault;
  const std::string fault_note = fault == Fault::kNone ? note : note + " fault=" + FaultName(fault);
  switch (fault) {
    case Fault::kStatus404:
      Refuse(req, res, 404, fault_note);
      return;
    case Fault::kStatus500:
      Refuse(req, res, 500, fault_note);
      return;
    case Fault::kEmptyBody:
      // Clearing the body before the common path below makes the log show 0 bytes, as sent.
      body.clear();
      break;
    case Fault::kSlowResponse:
      // Logged when it comes in: the answer may never get out.
      Log(req, 200, body.size(), fault_note + " (held " + std::to_string(options_.hold_ms) + " ms)");
      Hold(options_.hold_ms);
      res.set_content(body, type);
      return;
    case Fault::kDropMidBody:
    case Fault::kStallMidBody: {
      // The content provider runs after Answer has returned, so the body must live in shared
      // ownership captured by the lambda.
      auto shared = std::make_shared<std::string>(std::move(body));
      const size_t half = shared->size() / 2;
      const int hold = fault == Fault::kStallMidBody ? options_.hold_ms : 0;
      Log(req, 200, shared->size(), fault_note);
      // The full size is announced but only half is sent. With 1001 bytes, calls with an offset
      // below 500 write up to byte 500; the call at offset 500 holds, for 0 ms when dropping, and
      // then fails the transfer.
      res.set_content_provider(shared->size(), type,
                               [this, shared, half, hold](size_t offset, size_t, httplib::DataSink& sink) {
                                 if (offset < half) return sink.write(shared->data() + offset, half - offset);
                                 Hold(hold);
                                 return false;  // closes the connection
                               });
      return;
    }
    default:
      break;
  }
  Log(req, 200, body.size(), fault_note);
  res.set_content(body, type);
}

void ContentServer::Refuse(const httplib::Request& req, httplib::Response& res, int status,
                           const std::string& note) {
  res.status = status;
  res.set_content(status == 404 ? "Not Found" : "Internal Server Error", "text/plain");
  Log(req, status, res.body.size(), note);
}

void ContentServer::Log(const httplib::Request& req, int status, size_t bytes, const std::string& note) {
  const bool proxied = req.path.rfind("http://", 0) == 0;
  // Workers log at the same time; the lock keeps each line and its flush together.
  std::lock_guard<std::mutex> hold(log_lock_);
  fprintf(log_, "%s %s %s %s%s %d %zu bytes %s\n", Timestamp().c_str(), req.remote_addr.c_str(), req.method.c_str(),
          req.path.c_str(), proxied ? " (as proxy)" : "", status, bytes, note.c_str());
  fflush(log_);
}

void ContentServer::Hold(int ms) const {
  // The steady clock keeps the wait right when the system time is changed. Sleeping in 20 ms steps
  // bounds how long a stop goes unnoticed.
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!stopping_ && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace content_server
