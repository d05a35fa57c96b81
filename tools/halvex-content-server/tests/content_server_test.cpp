// The content server in this process on a free loopback port, asked with
// cpp-httplib's client: catalog downloads, their signatures, and the
// transport faults as a client sees them.
#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "testsupport/test_support.h"
#include "COMM/DLL/Wirelet/protocol/exchange.h"
#include "COMM/DLL/Wirelet/protocol/request_builder.h"
#include "COMM/DLL/Wirelet/protocol/response_parser.h"
#include "shared/text/utf.h"
#include "tools/halvex-content-server/content_server.h"
#include "tools/halvex-sign/signing.h"

namespace content_server {
namespace {

// A server of its own for each test, stopped and joined at the end.
class RunningServer {
 public:
  // Bind runs here and not on the thread, so port_ is final before the thread starts and a test
  // can read it as soon as the constructor returns.
  RunningServer(const std::string& catalog, Fault fault, int hold_ms = 200, const char* protocol_fault = nullptr) {
    ServerOptions options;
    // With port 0 the system picks a free port, so servers of parallel test runs do not collide.
    options.port = 0;
    options.catalog = catalog;
    options.fault = fault;
    if (protocol_fault) content::ParseProtocolFault(protocol_fault, &options.responder);
    options.hold_ms = hold_ms;
    options.threads = 4;
    // The tests look for these exact words: the first in the Server header, the second in front of
    // the component servlet's body.
    settings_.server_word = "TestWord";
    settings_.body_marker = "TestMarker012345";
    log_ = tmpfile();
    server_.reset(new ContentServer(options, settings_, log_));
    std::string error;
    loaded_ = server_->LoadCatalog(&error);
    port_ = server_->Bind();
    // After a failed Bind no thread is started: ok() turns false and the destructor has nothing to
    // join.
    if (port_ > 0) thread_ = std::thread([this] { server_->Listen(); });
  }
  ~RunningServer() {
    // The order matters: Stop ends Listen, without which the join would wait forever, and the log
    // may be closed only when the serving thread no longer writes to it.
    server_->Stop();
    if (thread_.joinable()) thread_.join();
    fclose(log_);
  }
  bool ok() const { return loaded_ && port_ > 0; }
  int port() const { return port_; }
  const halvex::ServiceSettings& settings() const { return settings_; }
  httplib::Client Client() const {
    httplib::Client client("127.0.0.1", port_);
    // Well above the hold times used here (200 and 300 ms), so a slow answer still arrives in
    // full.
    client.set_read_timeout(5, 0);
    return client;
  }
  // Reads the whole log back through the handle the server writes to. Reading up to the end leaves
  // the position behind the last line, where the server's next line belongs.
  std::string LogText() const {
    fflush(log_);
    rewind(log_);
    std::string text;
    char buffer[1024];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, log_)) > 0) text.append(buffer, n);
    return text;
  }

 private:
  halvex::ServiceSettings settings_;
  FILE* log_ = nullptr;
  bool loaded_ = false;
  int port_ = -1;
  // Declared after settings_ and log_, so it is destroyed before them.
  std::unique_ptr<ContentServer> server_;
  std::thread thread_;
};

// Gives each test a fresh catalog on disk with one tool, one definition script, one component and
// a signing key. A test that changes the catalog does so before it creates its RunningServer,
// because the constructor loads the catalog.
class Catalog : public ::testing::Test {
 protected:
  void SetUp() override {
    // Parents stand before their children, because mkdir creates one level at a time.
    for (const char* folder : {"tools", "tools/Killer", "tools/Killer/3", "components", "definitions",
                               "definitions/2008013101"}) {
      mkdir(dir_.File(folder).c_str(), 0700);
    }
    // 10,000 + 4 = 10,004 bytes, the size that the log line and the slow-response case expect.
    tool_ = std::string(10000, 'T') + "tool";
    ASSERT_TRUE(testsupport::WriteFile(dir_.File("tools/Killer/3/Killer.exe"), tool_));
    ASSERT_TRUE(testsupport::WriteFile(dir_.File("definitions/2008013101/update.scrt"), "script bytes"));
    // These 12 bytes are the length="12" that the component servlet must announce.
    ASSERT_TRUE(testsupport::WriteFile(dir_.File("components/Update.cab"), "MSCF cabinet"));
    std::string error;
    key_ = halvex_sign::GenerateKey(&error);
    // A failed ASSERT in SetUp keeps the test body from running, so tests can rely on a complete
    // catalog.
    ASSERT_TRUE(key_) << error;
    ASSERT_TRUE(halvex_sign::SavePrivateKey(key_, dir_.File(kSigningKeyFile), &error)) << error;
  }
  testsupport::TempDir dir_;
  std::string tool_;
  halvex_sign::PrivateKey key_;
};

TEST_F(Catalog, DownloadsAFileWithTheServerWordInTheHeaders) {
  RunningServer server(dir_.path(), Fault::kNone);
  ASSERT_TRUE(server.ok());
  auto result = server.Client().Get("/tools/Killer/3/Killer.exe");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 200);
  EXPECT_EQ(result->body, tool_);
  EXPECT_EQ(result->get_header_value("Server"), "TestWord");
  EXPECT_NE(server.LogText().find("GET /tools/Killer/3/Killer.exe 200 10004 bytes"), std::string::npos) << server.LogText();
}

TEST_F(Catalog, SignsEachFileItServesWithTheCatalogKey) {
  RunningServer server(dir_.path(), Fault::kNone);
  ASSERT_TRUE(server.ok());
  auto result = server.Client().Get("/tools/Killer/3/Killer.exe.sig");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 200);
  // SetUp writes no .sig file, so this signature was made by the server; it is checked against the
  // tool's bytes and the fixture's key.
  EXPECT_TRUE(halvex_sign::VerifyBytes(halvex_sign::SigningKeyText(key_), tool_, result->body));
}

TEST_F(Catalog, ASignatureFileOfTheOperatorWinsOverSigningNow) {
  // The text is no real signature, so getting it back unchanged shows that the file was served as
  // it stands.
  ASSERT_TRUE(testsupport::WriteFile(dir_.File("components/Update.cab.sig"), "operator's own"));
  RunningServer server(dir_.path(), Fault::kNone);
  ASSERT_TRUE(server.ok());
  auto result = server.Client().Get("/components/Update.cab.sig");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->body, "operator's own");
}

TEST_F(Catalog, RefusesTheKeyMissingFilesAndUnknownAddresses) {
  RunningServer server(dir_.path(), Fault::kNone);
  ASSERT_TRUE(server.ok());
  // The script does exist in the catalog, so its 404 shows that the address is refused, not that
  // the file is absent. The "/tools/Killer.exe" entry lacks the two folder levels of the real
  // address.
  for (const char* path : {"/signing-key.pem", "/tools/Killer/3/missing.exe", "/tools/Killer/3/missing.exe.sig", "/tools/Killer.exe",
                           "/tools/../signing-key.pem", "/definitions/2008013101/update.scrt", "/elsewhere"}) {
    auto result = server.Client().Get(path);
    // A refusal has to be a complete HTTP answer; a dropped connection fails here.
    ASSERT_TRUE(result) << path;
    EXPECT_EQ(result->status, 404) << path;
    // A private key in PEM form has PRIVATE in its first line, so this catches key text sent along
    // with a 404.
    EXPECT_EQ(result->body.find("PRIVATE"), std::string::npos) << path;
  }
}

TEST_F(Catalog, WithoutAKeyNoSignatureIsMade) {
  // SetUp saved a key, so it has to go before the server loads the catalog.
  ASSERT_EQ(remove(dir_.File(kSigningKeyFile).c_str()), 0);
  RunningServer server(dir_.path(), Fault::kNone);
  ASSERT_TRUE(server.ok());
  auto result = server.Client().Get("/tools/Killer/3/Killer.exe.sig");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 404);
}

TEST_F(Catalog, AnswersAsProxyToAnAbsoluteAddress) {
  RunningServer server(dir_.path(), Fault::kNone);
  ASSERT_TRUE(server.ok());
  auto result = server.Client().Get("http://content.example:8297/tools/Killer/3/Killer.exe");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 200);
  EXPECT_EQ(result->body, tool_);
  EXPECT_NE(server.LogText().find("(as proxy)"), std::string::npos) << server.LogText();
}

TEST_F(Catalog, ComponentServletOffersTheCatalogsComponentsBehindTheBodyMarker) {
  RunningServer server(dir_.path(), Fault::kNone);
  ASSERT_TRUE(server.ok());
  const std::string request = "<Request>\r\n\t<Protocol>1.0.1</Protocol>\r\n\t<Command>6</Command>\r\n</Request>";
  auto result = server.Client().Post("/ZAZA_USServlet", request, "text/plain");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 200);
  EXPECT_EQ(result->get_header_value("Server"), "TestWord");
  // rfind with position 0 tests for a prefix: the marker must be the very first text, with the XML
  // declaration directly behind it.
  EXPECT_EQ(result->body.rfind("TestMarker012345<?xml", 0), 0u) << result->body;
  EXPECT_NE(result->body.find("<Command>6</Command>"), std::string::npos);
  // The src address must carry the port actually bound, not the 0 from the options.
  const std::string file = "<File name=\"Update.cab\" length=\"12\" src=\"http://127.0.0.1:" +
                           std::to_string(server.port()) + "/components/Update.cab\" ";
  EXPECT_NE(result->body.find(file), std::string::npos) << result->body;
  EXPECT_NE(result->body.find("action=\"2\"/>"), std::string::npos) << result->body;
  EXPECT_NE(server.LogText().find("POST /ZAZA_USServlet 200"), std::string::npos) << server.LogText();

  // Something else than a component request: its command, nothing offered.
  result = server.Client().Post("/ZAZA_USServlet", "<Request/>", "text/plain");
  ASSERT_TRUE(result);
  EXPECT_NE(result->body.find("<Command>0</Command>"), std::string::npos) << result->body;
  EXPECT_EQ(result->body.find("<File"), std::string::npos);
}

TEST_F(Catalog, TransportFaultsAsAClientSeesThem) {
  // When answered is false, the three fields after it are fillers that no check reads.
  struct Case {
    Fault fault;
    bool answered;  // a complete HTTP answer arrives
    int status;
    size_t body_bytes;
    bool server_word;
  } cases[] = {
      {Fault::kStatus404, true, 404, 9, true},
      {Fault::kStatus500, true, 500, 21, true},
      {Fault::kEmptyBody, true, 200, 0, true},
      {Fault::kSlowResponse, true, 200, 10004, true},
      {Fault::kDropMidBody, false, 0, 0, false},
      {Fault::kStallMidBody, false, 0, 0, false},
  };
  for (const Case& c : cases) {
    RunningServer server(dir_.path(), c.fault, 300);
    ASSERT_TRUE(server.ok());
    auto result = server.Client().Get("/tools/Killer/3/Killer.exe");
    ASSERT_EQ(static_cast<bool>(result), c.answered) << FaultName(c.fault);
    // Without an answer there is no result to dereference, so the log check at the end of the loop
    // covers the answered faults only.
    if (!c.answered) continue;
    EXPECT_EQ(result->status, c.status) << FaultName(c.fault);
    EXPECT_EQ(result->body.size(), c.body_bytes) << FaultName(c.fault);
    EXPECT_EQ(result->has_header("Server") && result->get_header_value("Server") == "TestWord", c.server_word)
        << FaultName(c.fault);
    EXPECT_NE(server.LogText().find(std::string("fault=") + FaultName(c.fault)), std::string::npos);
  }
}

TEST_F(Catalog, MissingServerWordLeavesItOutOfEveryAnswer) {
  // The hold time repeats the default; it is spelled out only because the protocol fault comes
  // after it in the parameter list.
  RunningServer server(dir_.path(), Fault::kNone, 200, "missing-server-word");
  ASSERT_TRUE(server.ok());
  auto result = server.Client().Get("/tools/Killer/3/Killer.exe");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 200);
  EXPECT_FALSE(result->has_header("Server"));
}

// The handset's own exchange code over cpp-httplib's client.
class HttplibTransport : public service::CServiceTransport {
 public:
  explicit HttplibTransport(int port) : port_(port) {}
  // Ignores the address it is handed and posts to the test server's transaction path. Returns 2000
  // with the reply filled; no answer, or a status other than 200, gives 2001 and leaves the reply
  // untouched.
  int Post(std::u16string_view, std::string_view body, service::TransportReply* reply) override {
    httplib::Client client("127.0.0.1", port_);
    auto result = client.Post(kTransactionPath, body.data(), body.size(), "text/plain");
    if (!result || result->status != 200) return 2001;
    std::string headers;
    // The client library keeps headers as name and value pairs, so they are joined again into
    // "Name: value" lines ending in CR LF.
    for (const auto& h : result->headers) headers += h.first + ": " + h.second + "\r\n";
    reply->headers = halvex::Utf8ToUtf16(headers);
    reply->body = result->body;
    return 2000;
  }

 private:
  int port_;
};

TEST_F(Catalog, TransactionServletAnswersTheVersionCheckThroughTheResponder) {
  RunningServer server(dir_.path(), Fault::kNone);
  ASSERT_TRUE(server.ok());
  service::RequestInput input;
  input.command = 11;
  input.imei = u"354136020511235";
  input.imsi = u"460001234567890";
  std::string request;
  ASSERT_TRUE(service::BuildRequest(input, &request));
  HttplibTransport transport(server.port());
  std::u16string text;
  // The exchange gets the same settings object the server was started with, so both sides agree on
  // server word and body marker.
  ASSERT_EQ(service::Exchange(transport, request, server.settings(), service::ExchangeOptions(), &text), 2000);
  service::ServiceValues values;
  service::ServiceResponse response;
  ASSERT_TRUE(service::ParseResponse(text, &values, &response)) << halvex::Utf16ToUtf8(text);
  EXPECT_EQ(response.command, 11);
  // This is the name of the one folder that SetUp makes under definitions.
  EXPECT_EQ(values.latest_definition_version, u"2008013101");
  EXPECT_NE(server.LogText().find("POST /ZAZA_CS_AV/ZAZA2_3_80_12Servlet 200"), std::string::npos)
      << server.LogText();
}

TEST(FaultByName, KnowsEveryNameOfTheTable) {
  // Each name is taken to its fault and back again, so two rows sharing a name or a fault would
  // fail here.
  size_t count = 0;
  const FaultInfo* table = FaultTable(&count);
  for (size_t i = 0; i < count; ++i) {
    Fault fault = Fault::kNone;
    EXPECT_TRUE(FaultByName(table[i].name, &fault));
    EXPECT_EQ(fault, table[i].fault);
    EXPECT_STREQ(FaultName(fault), table[i].name);
  }
  // Starts from a value other than kNone, so that a lookup which resets its output on failure
  // would be noticed.
  Fault fault = Fault::kStatus404;
  EXPECT_FALSE(FaultByName("no-such-fault", &fault));
  EXPECT_EQ(fault, Fault::kStatus404);
}

}  // namespace
}  // namespace content_server
