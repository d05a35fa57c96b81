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
#include "tools/halvex-content-server/catalog_files.h"
#include "tools/halvex-content-server/content_server.h"
#include "tools/halvex-sign/signing.h"

namespace content_server {
namespace {

TEST(CatalogFileForPath, ServesOnlyPlainFilesOfTheToolAndComponentFolders) {
  struct Case {
    const char* path;
    const char* relative;  // null: refused
  } cases[] = {
      {"/tools/Killer.exe", "tools/Killer.exe"},
      {"/components/Update.cab", "components/Update.cab"},
      {"/components/2008/Update.cab.sig", "components/2008/Update.cab.sig"},
      {"/signing-key.pem", nullptr},
      {"/tools/../signing-key.pem", nullptr},
      {"/tools/./Killer.exe", nullptr},
      {"/tools/.hidden", nullptr},
      {"/tools//Killer.exe", nullptr},
      {"/tools/", nullptr},
      {"/tools", nullptr},
      {"/definitions/2008010101/a.scrt", nullptr},
      {"/toolsx/Killer.exe", nullptr},
      {"/tools/a\\..\\b", nullptr},
      {"/tools/C:x", nullptr},
      {"/tools/a\nb", nullptr},
      {"tools/Killer.exe", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    std::string relative = "untouched";
    const bool ok = CatalogFileForPath(c.path, &relative);
    EXPECT_EQ(ok, c.relative != nullptr) << c.path;
    EXPECT_EQ(relative, c.relative ? c.relative : "untouched") << c.path;
  }
}

TEST(SplitSignaturePath, TakesOffOnlyTheSuffix) {
  std::string file;
  EXPECT_TRUE(SplitSignaturePath("tools/K.exe.sig", &file));
  EXPECT_EQ(file, "tools/K.exe");
  EXPECT_FALSE(SplitSignaturePath("tools/K.exe", &file));
  EXPECT_EQ(file, "tools/K.exe");
  EXPECT_FALSE(SplitSignaturePath(".sig", &file));
}

// A server of its own for each test, stopped and joined at the end.
class RunningServer {
 public:
  RunningServer(const std::string& catalog, Fault fault, int hold_ms = 200) {
    ServerOptions options;
    options.port = 0;
    options.catalog = catalog;
    options.fault = fault;
    options.hold_ms = hold_ms;
    options.threads = 4;
    settings_.server_word = "TestWord";
    settings_.body_marker = "TestMarker012345";
    log_ = tmpfile();
    server_.reset(new ContentServer(options, settings_, log_));
    std::string error;
    loaded_ = server_->LoadCatalog(&error);
    port_ = server_->Bind();
    if (port_ > 0) thread_ = std::thread([this] { server_->Listen(); });
  }
  ~RunningServer() {
    server_->Stop();
    if (thread_.joinable()) thread_.join();
    fclose(log_);
  }
  bool ok() const { return loaded_ && port_ > 0; }
  httplib::Client Client() const {
    httplib::Client client("127.0.0.1", port_);
    client.set_read_timeout(5, 0);
    return client;
  }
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
  std::unique_ptr<ContentServer> server_;
  std::thread thread_;
};

class Catalog : public ::testing::Test {
 protected:
  void SetUp() override {
    mkdir(dir_.File("tools").c_str(), 0700);
    mkdir(dir_.File("components").c_str(), 0700);
    tool_ = std::string(10000, 'T') + "tool";
    ASSERT_TRUE(testsupport::WriteFile(dir_.File("tools/Killer.exe"), tool_));
    ASSERT_TRUE(testsupport::WriteFile(dir_.File("components/Update.cab"), "MSCF cabinet"));
    std::string error;
    key_ = halvex_sign::GenerateKey(&error);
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
  auto result = server.Client().Get("/tools/Killer.exe");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 200);
  EXPECT_EQ(result->body, tool_);
  EXPECT_EQ(result->get_header_value("Server"), "TestWord");
  EXPECT_NE(server.LogText().find("GET /tools/Killer.exe 200 10004 bytes"), std::string::npos) << server.LogText();
}

TEST_F(Catalog, SignsEachFileItServesWithTheCatalogKey) {
  RunningServer server(dir_.path(), Fault::kNone);
  ASSERT_TRUE(server.ok());
  auto result = server.Client().Get("/tools/Killer.exe.sig");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 200);
  EXPECT_TRUE(halvex_sign::VerifyBytes(halvex_sign::SigningKeyText(key_), tool_, result->body));
}

TEST_F(Catalog, ASignatureFileOfTheOperatorWinsOverSigningNow) {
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
  for (const char* path : {"/signing-key.pem", "/tools/missing.exe", "/tools/missing.exe.sig", "/elsewhere"}) {
    auto result = server.Client().Get(path);
    ASSERT_TRUE(result) << path;
    EXPECT_EQ(result->status, 404) << path;
    EXPECT_EQ(result->body.find("PRIVATE"), std::string::npos) << path;
  }
}

TEST_F(Catalog, WithoutAKeyNoSignatureIsMade) {
  ASSERT_EQ(remove(dir_.File(kSigningKeyFile).c_str()), 0);
  RunningServer server(dir_.path(), Fault::kNone);
  ASSERT_TRUE(server.ok());
  auto result = server.Client().Get("/tools/Killer.exe.sig");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 404);
}

TEST_F(Catalog, AnswersAsProxyToAnAbsoluteAddress) {
  RunningServer server(dir_.path(), Fault::kNone);
  ASSERT_TRUE(server.ok());
  auto result = server.Client().Get("http://content.example:8297/tools/Killer.exe");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 200);
  EXPECT_EQ(result->body, tool_);
  EXPECT_NE(server.LogText().find("(as proxy)"), std::string::npos) << server.LogText();
}

TEST(ComponentServlet, AnswersNothingNewBehindTheBodyMarker) {
  RunningServer server("", Fault::kNone);
  ASSERT_TRUE(server.ok());
  auto result = server.Client().Post("/ZAZA_USServlet", "<Request/>", "text/plain");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 200);
  EXPECT_EQ(result->body.rfind("TestMarker012345<?xml", 0), 0u) << result->body;
  EXPECT_NE(result->body.find("<Command>6</Command>"), std::string::npos);
  EXPECT_EQ(result->body.find("<File"), std::string::npos);
}

TEST_F(Catalog, TransportFaultsAsAClientSeesThem) {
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
      {Fault::kNoServerWord, true, 200, 10004, false},
      {Fault::kDropMidBody, false, 0, 0, false},
      {Fault::kStallMidBody, false, 0, 0, false},
  };
  for (const Case& c : cases) {
    RunningServer server(dir_.path(), c.fault, 300);
    ASSERT_TRUE(server.ok());
    auto result = server.Client().Get("/tools/Killer.exe");
    ASSERT_EQ(static_cast<bool>(result), c.answered) << FaultName(c.fault);
    if (!c.answered) continue;
    EXPECT_EQ(result->status, c.status) << FaultName(c.fault);
    EXPECT_EQ(result->body.size(), c.body_bytes) << FaultName(c.fault);
    EXPECT_EQ(result->has_header("Server") && result->get_header_value("Server") == "TestWord", c.server_word)
        << FaultName(c.fault);
    EXPECT_NE(server.LogText().find(std::string("fault=") + FaultName(c.fault)), std::string::npos);
  }
}

TEST(FaultByName, KnowsEveryNameOfTheTable) {
  size_t count = 0;
  const FaultInfo* table = FaultTable(&count);
  for (size_t i = 0; i < count; ++i) {
    Fault fault = Fault::kNone;
    EXPECT_TRUE(FaultByName(table[i].name, &fault));
    EXPECT_EQ(fault, table[i].fault);
    EXPECT_STREQ(FaultName(fault), table[i].name);
  }
  Fault fault = Fault::kStatus404;
  EXPECT_FALSE(FaultByName("no-such-fault", &fault));
  EXPECT_EQ(fault, Fault::kStatus404);
}

}  // namespace
}  // namespace content_server
