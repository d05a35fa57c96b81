// The reference content server: the transaction servlet (through the
// content responder), the component servlet and the downloads of a catalog
// folder, over cpp-httplib, with the transport faults of --fault.
#pragma once

#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

#include "shared/service_settings/service_settings.h"
#include "tools/halvex-content-server/responder/catalog.h"
#include "tools/halvex-content-server/responder/responder.h"
#include "tools/halvex-content-server/server_options.h"
#include "tools/halvex-sign/signing.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace content_server {

constexpr char kTransactionPath[] = "/ZAZA_CS_AV/ZAZA2_3_80_12Servlet";
constexpr char kComponentPath[] = "/ZAZA_USServlet";
constexpr char kSigningKeyFile[] = "signing-key.pem";
constexpr char kSignatureSuffix[] = ".sig";

class ContentServer {
 public:
  // log: one line per request (not owned).
  ContentServer(const ServerOptions& options, const halvex::ServiceSettings& settings, FILE* log);
  ~ContentServer();
  ContentServer(const ContentServer&) = delete;
  ContentServer& operator=(const ContentServer&) = delete;

  // Loads the catalog's signing key when it has one; false (error set) when
  // the key file is there but unusable.
  bool LoadCatalog(std::string* error);
  // Binds the listening socket; the port taken, or -1. The transaction
  // servlet's tool addresses name this host and port.
  int Bind();
  // Serves until Stop.
  bool Listen();
  // Ends Listen and every held answer; safe from any thread.
  void Stop();

 private:
  void AddRoutes();
  void ServeTransaction(const httplib::Request& req, httplib::Response& res);
  void ServeComponents(const httplib::Request& req, httplib::Response& res);
  void ServeCatalogFile(const httplib::Request& req, httplib::Response& res);
  bool SignNow(const std::string& path, std::string* signature) const;
  // Puts the body into the answer the way the transport fault says.
  void Answer(const httplib::Request& req, httplib::Response& res, std::string body, const std::string& type,
              const std::string& note);
  void Refuse(const httplib::Request& req, httplib::Response& res, int status, const std::string& note);
  void Log(const httplib::Request& req, int status, size_t bytes, const std::string& note);
  bool ServerWordWanted() const;
  // Sleeps for ms, or less when the server stops.
  void Hold(int ms) const;

  ServerOptions options_;
  halvex::ServiceSettings settings_;
  content::CCatalog catalog_;
  FILE* log_;
  std::mutex log_lock_;
  std::atomic<bool> stopping_{false};
  int listen_socket_ = -1;
  std::string download_base_;  // "http://HOST:PORT" of the component addresses
  halvex_sign::PrivateKey signing_key_;
  std::unique_ptr<content::CContentResponder> responder_;
  std::unique_ptr<httplib::Server> server_;
};

}  // namespace content_server
