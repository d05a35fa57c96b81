// The responder answers what the handset's own request builder, exchange
// and parser make of it: every text command against a temporary catalog.
#include "tools/halvex-content-server/responder/responder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "COMM/DLL/Wirelet/protocol/exchange.h"
#include "COMM/DLL/Wirelet/protocol/request_builder.h"
#include "COMM/DLL/Wirelet/protocol/response_parser.h"
#include "COMM/DLL/Wirelet/protocol/result_codes.h"
#include "shared/text/utf.h"
#include "tools/halvex-content-server/responder/tests/catalog_fixture.h"

namespace {

using content::CContentResponder;
using content::ResponderOptions;
using content::ServerReply;

// Both sides use these values: Start gives them to the responder, and Run gives them to the
// handset's Exchange. If the two differed, the handset could not read the answers.
halvex::ServiceSettings Settings() {
  halvex::ServiceSettings settings;
  settings.scramble_key = 0x77;
  settings.body_marker = "0123456789ABCDEF";
  settings.server_word = "CatalogServer";
  return settings;
}

// Posts straight into the responder, as the server program does.
class ResponderTransport : public service::CServiceTransport {
 public:
  // Keeps a plain pointer, so the responder has to live as long as anything is posted through this
  // transport.
  explicit ResponderTransport(CContentResponder* responder) : responder_(responder) {}
  int posts = 0;
  ServerReply last;
  // The address is ignored. posts counts each attempt, so a test can see a resend, and last keeps
  // the full reply. A status other than 200 becomes kResultNoConnection and leaves *reply
  // untouched.
  int Post(std::u16string_view, std::string_view body, service::TransportReply* reply) override {
    ++posts;
    last = responder_->Respond(body);
    if (last.status != 200) return service::kResultNoConnection;
    std::string headers = "HTTP/1.1 200 OK\r\n";
    // The name and value pairs become a raw header block, closed by an empty line further down, as
    // it would arrive over HTTP.
    for (const auto& [name, value] : last.headers) headers += name + ": " + value + "\r\n";
    reply->headers = halvex::Utf8ToUtf16(headers + "\r\n");
    reply->body = last.body;
    return service::kResultSuccess;
  }

 private:
  CContentResponder* responder_;
};

// A handset: its stored values and the request fields.
struct Handset {
  // ParseResponse writes into these values, so what one answer sets, such as the client id, goes
  // out with the next request.
  service::ServiceValues values;
  std::vector<service::InstalledTool> tools;
  std::u16string name = u"Li Lei", mail = u"li@example.com", tel = u"13800000000", message = u"Fine.";
  std::u16string file_name;
  bool last_file = false;

  // The input points into this Handset for the stored values and the tool list, so it must be used
  // while the handset is alive and unchanged.
  service::RequestInput Input(int32_t command) const {
    service::RequestInput input;
    input.command = command;
    input.machine = u"HTC Touch";
    input.imei = u"356938035643809";
    input.imsi = u"460001234567890";
    input.public_info = &values.public_info;
    input.update_info = &values.update_info;
    input.name = name;
    input.mail = mail;
    input.telephone = tel;
    input.message = message;
    input.file_name = file_name;
    input.last_file = last_file;
    input.installed_tools = &tools;
    return input;
  }
};

// Members are destroyed in reverse order: the transport goes before the responder it points to,
// and the catalog folder goes last.
struct Server {
  TempCatalog catalog;
  ResponderOptions options;
  std::unique_ptr<CContentResponder> responder;
  std::unique_ptr<ResponderTransport> transport;

  Server() {
    catalog.Put("definitions/2008010101/first.scrt", "first script");
    catalog.Put("definitions/2008020202/a.scrt", "script a");
    catalog.Put("definitions/2008020202/b.scrt", "script bb");
    Start();
  }
  // Has to be called again after options change, because the running responder was built with the
  // earlier ones. The old transport points at the old responder until the last line here replaces
  // it, so nothing may be posted in between. The fixed clock makes the times in feedback records
  // predictable.
  void Start() {
    responder = std::make_unique<CContentResponder>(content::CCatalog(catalog.root), Settings(), options);
    responder->SetClock([] { return std::string("2008-01-31 14:05:09"); });
    transport = std::make_unique<ResponderTransport>(responder.get());
  }

  // One exchange: 2000 and the parse's outcome in *parsed.
  int Run(Handset* handset, int32_t command, service::ServiceResponse* response, bool* parsed) {
    std::string request;
    EXPECT_TRUE(service::BuildRequest(handset->Input(command), &request));
    std::u16string text;
    // The result covers only the exchange. An answer that arrives but cannot be parsed still
    // returns success with *parsed false, which the protocol fault cases rely on. Exchange may
    // post more than once.
    const int result = service::Exchange(*transport, request, Settings(), service::ExchangeOptions(), &text);
    *parsed = result == service::kResultSuccess && service::ParseResponse(text, &handset->values, response);
    return result;
  }
  // For exchanges that must succeed. A failure is reported with the command's number, but the
  // response is returned all the same and the test goes on.
  service::ServiceResponse Expect(Handset* handset, int32_t command) {
    service::ServiceResponse response;
    bool parsed = false;
    EXPECT_EQ(Run(handset, command, &response, &parsed), service::kResultSuccess) << command;
    EXPECT_TRUE(parsed) << command;
    return response;
  }
};

TEST(Responder, AnUpdateFromVersionCheckToTheLastFile) {
  Server server;
  Handset handset;
  // Without a stored id the server has to assign one, and the parse has to store it in the
  // handset's values.
  handset.values.public_info.client_id.clear();

  service::ServiceResponse r11 = server.Expect(&handset, 11);
  EXPECT_EQ(r11.command, 11);
  EXPECT_EQ(handset.values.latest_definition_version, u"2008020202");
  EXPECT_NE(r11.prompt.find(u"2008020202"), std::u16string::npos);
  const std::u16string assigned = handset.values.public_info.client_id;
  EXPECT_FALSE(assigned.empty());
  EXPECT_NE(assigned, u"0");

  // Command 12 asks for the scripts after the local release up to this target, so the version
  // learned from command 11 is copied here first.
  handset.values.update_info.target_definition_version = handset.values.latest_definition_version;
  service::ServiceResponse r12 = server.Expect(&handset, 12);
  EXPECT_EQ(r12.command, 12);
  ASSERT_EQ(r12.files.size(), 3u);
  EXPECT_EQ(r12.files[0].name, u"2008010101\\first.scrt");
  EXPECT_EQ(r12.files[0].local_name, u"first.scrt");
  EXPECT_EQ(r12.files[2].name, u"2008020202\\b.scrt");
  // The lengths of "first script", "script a" and "script bb", 29 in all.
  EXPECT_EQ(r12.total_length, 12u + 8u + 9u);
  EXPECT_EQ(handset.values.update_info.target_definition_version, u"2008020202");
  EXPECT_EQ(handset.values.server_module_version, u"2400200000");  // the handset's own: nothing new
  EXPECT_EQ(handset.values.public_info.client_id, assigned);       // the same id every time

  // Each file comes as it is stored, outside the text format.
  for (const auto& file : r12.files) {
    handset.file_name = file.name;
    std::string request;
    ASSERT_TRUE(service::BuildRequest(handset.Input(13), &request));
    halvex::ServiceSettings settings = Settings();
    std::string scrambled = request;
    // Command 13 is answered with the file's bytes and not with a text response, so Run cannot be
    // used. The request is scrambled by hand instead, with an XOR over each byte.
    for (char& c : scrambled) c = static_cast<char>(c ^ settings.scramble_key);
    const ServerReply reply = server.responder->Respond(scrambled);
    EXPECT_EQ(reply.status, 200);
    // The release takes up indexes 0 to 9, so the backslash is at index 10. Replacing it turns
    // 2008010101\first.scrt into the path below definitions.
    EXPECT_EQ(reply.body, server.catalog.Read("definitions/" + halvex::Utf16ToUtf8(file.name).replace(10, 1, "/")));
  }
}

TEST(Responder, AClientIdNoResponseCouldCarryIsReplaced) {
  Server server;
  Handset handset;
  handset.values.public_info.client_id = u"12";
  server.Expect(&handset, 16);
  EXPECT_EQ(handset.values.public_info.client_id, u"12");  // kept as it is
  // The length 3 is given because a string built from the bare literal would end at the null. A
  // carriage return would break the UID line, and "0" and the empty string count as having no id.
  for (const std::u16string& id : {std::u16string(u"a\0b", 3), std::u16string(u"x\ry"), std::u16string(u"0"),
                                  std::u16string()}) {
    handset.values.public_info.client_id = id;
    server.Expect(&handset, 16);
    const std::u16string assigned = handset.values.public_info.client_id;
    EXPECT_FALSE(assigned.empty());
    // The replacement consists of decimal digits only, so it fits on a response line.
    EXPECT_EQ(assigned.find_first_not_of(u"0123456789"), std::u16string::npos);
  }
}

TEST(Responder, FileDownloadsOfNamesOutsideTheCatalogAre404) {
  Server server;
  // This file exists, and two of the names below would reach it if ".." were followed. Their 404
  // therefore shows that the name was refused, not that nothing was there.
  server.catalog.Put("feedback.txt", "private");
  Handset handset;
  for (const char16_t* name : {u"2008020202\\missing.scrt", u"..\\feedback.txt", u"2008020202\\..\\..\\feedback.txt",
                               u"feedback.txt", u""}) {
    handset.file_name = name;
    std::string request;
    ASSERT_TRUE(service::BuildRequest(handset.Input(13), &request));
    for (char& c : request) c = static_cast<char>(c ^ Settings().scramble_key);
    const ServerReply reply = server.responder->Respond(request);
    EXPECT_EQ(reply.status, 404);
    EXPECT_TRUE(reply.body.empty());
  }
}

TEST(Responder, UpToDateOrNothingBetweenTheVersionsIsErrorCodeOne) {
  Server server;
  Handset handset;
  // The handset already has the newest release in the catalog, so the version check has nothing to
  // offer. The answer then carries command 1, not 11.
  handset.values.update_info.local_definition_version = u"2008020202";
  service::ServiceResponse r = server.Expect(&handset, 11);
  EXPECT_EQ(r.command, 1);
  EXPECT_TRUE(r.has_error_code);
  EXPECT_EQ(r.error_code, 1);
  ASSERT_EQ(r.broadcasts.size(), 1u);

  // Local and target are now the same release. The lower bound is excluded, so no script lies
  // between them.
  handset.values.update_info.target_definition_version = u"2008020202";
  r = server.Expect(&handset, 12);
  EXPECT_EQ(r.error_code, 1);

  // From the middle release only the newer one is listed.
  handset.values.update_info.local_definition_version = u"2008010101";
  r = server.Expect(&handset, 12);
  // 2008010101 is excluded as the local release, which drops first.scrt and leaves a.scrt and
  // b.scrt.
  ASSERT_EQ(r.files.size(), 2u);
  EXPECT_EQ(r.files[0].name, u"2008020202\\a.scrt");

  TempCatalog empty;
  CContentResponder nothing(content::CCatalog(empty.root), Settings(), ResponderOptions());
  // From here on the server's transport posts to a responder that is local to this test and is
  // destroyed before server is, so nothing may be posted after the test's last check.
  server.transport = std::make_unique<ResponderTransport>(&nothing);
  // The handset is older than both releases used above, yet an empty catalog still counts as
  // nothing new.
  handset.values.update_info.local_definition_version = u"2007121201";
  r = server.Expect(&handset, 11);
  EXPECT_EQ(r.error_code, 1);
}

TEST(Responder, FeedbackAndUninstallReasonsAreAppendedAsRecords) {
  Server server;
  Handset handset;
  handset.values.public_info.client_id = u"815";
  // The second line imitates the start of a record. In the file, message lines are indented by two
  // spaces, so it cannot be taken for one; line breaks become "\n" and the tab becomes "?".
  handset.message = u"Line one\r\nFeedback 2000-01-01 forged\r\n\tend";
  service::ServiceResponse r = server.Expect(&handset, 14);
  EXPECT_EQ(r.command, 14);
  ASSERT_EQ(r.broadcasts.size(), 1u);
  // Command 18 sends the uninstall reason in the name field, and the record shows it as Reason.
  handset.name = u"Too slow";
  r = server.Expect(&handset, 18);
  EXPECT_EQ(r.command, 18);
  // Comparing the whole file shows that the second record was appended behind the first, each
  // closed by an empty line.
  EXPECT_EQ(server.catalog.Read("feedback.txt"),
            "Feedback 2008-01-31 14:05:09\nUID: 815\nIMEI: 356938035643809\nIMSI: 460001234567890\n"
            "Machine: HTC Touch\nName: Li Lei\nMail: li@example.com\nTel: 13800000000\nMessage:\n"
            "  Line one\n  Feedback 2000-01-01 forged\n  ?end\n\n"
            "Uninstall 2008-01-31 14:05:09\nUID: 815\nIMEI: 356938035643809\nIMSI: 460001234567890\n"
            "Machine: HTC Touch\nReason: Too slow\n\n");

  // A catalog where the file cannot be written declines with a message.
  std::filesystem::create_directories(server.catalog.root / "feedback.txt.d");
  // The file has to go first, since a folder cannot be renamed onto it. With a folder standing
  // under that name, opening it for writing fails.
  std::filesystem::remove(server.catalog.root / "feedback.txt");
  std::filesystem::rename(server.catalog.root / "feedback.txt.d", server.catalog.root / "feedback.txt");
  r = server.Expect(&handset, 14);
  EXPECT_EQ(r.command, 1);
  // Error code 3 stands for the record that could not be written, apart from 1 for nothing new and
  // 2 for a declined request.
  EXPECT_EQ(r.error_code, 3);
}

TEST(Responder, ToolCommandsOfferWhatTheHandsetLacks) {
  Server server;
  Handset handset;
  // With nothing to offer, the tool commands are answered with command 15 instead of their own
  // number.
  EXPECT_EQ(server.Expect(&handset, 25).command, 15);  // no tools at all
  EXPECT_EQ(server.Expect(&handset, 26).command, 15);
  EXPECT_EQ(server.Expect(&handset, 27).command, 15);

  // Start is not called again: the running responder has to notice files added after it was built.
  server.catalog.Put("tools/KillA/10/KillA.exe", "0123456789");
  server.catalog.Put("tools/KillA/10/KillA.exe.sig", std::string(256, 's'));
  server.catalog.Put("tools/KillB/2/KillB.exe", "bbb");
  EXPECT_EQ(server.Expect(&handset, 25).command, 25);

  // KillA is as new as the catalog's version, and Other is not in the catalog, so only KillB is
  // left to offer.
  handset.tools = {{u"KillA", u"10"}, {u"Other", u"1"}};
  service::ServiceResponse r = server.Expect(&handset, 26);
  EXPECT_EQ(r.command, 26);
  EXPECT_NE(r.prompt.find(u"KillB"), std::u16string::npos);
  EXPECT_EQ(r.prompt.find(u"KillA"), std::u16string::npos);

  // 9 is older than 10 as a number, though not as text, so KillA is offered again. KillB is
  // missing from the handset and is offered as well.
  handset.tools = {{u"KillA", u"9"}};
  r = server.Expect(&handset, 27);
  EXPECT_EQ(r.command, 27);
  ASSERT_EQ(r.tools.size(), 2u);
  EXPECT_EQ(r.tools[0].file_name, u"KillA.exe");
  EXPECT_EQ(r.tools[0].size, 10u);
  EXPECT_EQ(r.tools[0].address, u"http://127.0.0.1:8297/tools/KillA/10/KillA.exe");
  EXPECT_EQ(r.tools[1].address, u"http://127.0.0.1:8297/tools/KillB/2/KillB.exe");
  // 10 bytes of KillA.exe and 3 of KillB.exe; the signature is not counted.
  EXPECT_EQ(r.total_length, 13u);
  // Every offered address resolves to the catalog's file.
  const content::CCatalog catalog(server.catalog.root);
  EXPECT_EQ(catalog.ResolveDownload("/tools/KillA/10/KillA.exe"), server.catalog.root / "tools/KillA/10/KillA.exe");

  handset.tools = {{u"KillA", u"10"}, {u"KillB", u"2"}};
  // Both tools are current, so there is nothing to offer although the catalog is not empty.
  EXPECT_EQ(server.Expect(&handset, 27).command, 15);
  EXPECT_EQ(server.Expect(&handset, 16).command, 16);
}

TEST(Responder, UnknownCommandsAndForeignProtocolsAreDeclined) {
  Server server;
  // An empty body, one without any header line, a foreign protocol with a known command, and the
  // known protocol with an unknown command. All four get status 200 and a readable refusal, not an
  // HTTP error.
  for (const std::string& body : {std::string(), std::string("garbage"),
                                  std::string("Protocol-Version: AV/9\r\nCommand: 11\r\n"),
                                  std::string("Protocol-Version: AV/2.4.00\r\nCommand: 99\r\n")}) {
    std::string posted = body;
    for (char& c : posted) c = static_cast<char>(c ^ Settings().scramble_key);
    const ServerReply reply = server.responder->Respond(posted);
    EXPECT_EQ(reply.status, 200);
    service::ServiceValues values;
    service::ServiceResponse response;
    // The body was posted without Exchange, so the reply's marker and scrambling are undone here
    // before the parse.
    const std::u16string text = service::DecodeResponseBody(reply.body, Settings(), service::ExchangeOptions());
    ASSERT_TRUE(service::ParseResponse(text, &values, &response)) << body;
    EXPECT_EQ(response.command, 1);
    EXPECT_EQ(response.error_code, 2);
  }
}

TEST(Responder, ProtocolFaultsMakeTheHandsetFailOrResend) {
  // posts is how many times the handset must have posted by the end, and parsed is whether the
  // last answer could be read.
  struct Case {
    const char* fault;
    int posts;
    bool parsed;
  };
  // A bad marker or server word is noticed by Exchange, which posts once more. A wrong version or
  // missing lines pass Exchange and fail only in the parse, so they are not resent, and even the
  // "-once" form leaves that single answer unreadable.
  const Case cases[] = {
      {"wrong-protocol-version", 1, false},
      {"missing-lines", 1, false},
      {"missing-marker", 2, false},       // resent, and the second is just as bad
      {"missing-server-word", 2, true},   // resent; the second is used as it is and parses
      {"missing-marker-once", 2, true},
      {"missing-server-word-once", 2, true},
      {"wrong-protocol-version-once", 1, false},
  };
  for (const Case& c : cases) {
    // Each case gets a new server and handset, so a "-once" fault is not already used up and the
    // post count starts at zero.
    Server server;
    ASSERT_TRUE(content::ParseProtocolFault(c.fault, &server.options)) << c.fault;
    // The constructor has already started a responder without the fault; this one replaces it.
    server.Start();
    Handset handset;
    service::ServiceResponse response;
    // Starts as true, so the rows that expect false pass only if Run really writes it.
    bool parsed = true;
    // Even the rows that end unparsed count as a successful exchange.
    EXPECT_EQ(server.Run(&handset, 11, &response, &parsed), service::kResultSuccess) << c.fault;
    EXPECT_EQ(server.transport->posts, c.posts) << c.fault;
    EXPECT_EQ(parsed, c.parsed) << c.fault;
  }

  Server server;
  // The number after the equals sign is the error code that the responses will carry.
  ASSERT_TRUE(content::ParseProtocolFault("error-code=2007", &server.options));
  server.Start();
  Handset handset;
  service::ServiceResponse response = server.Expect(&handset, 11);
  EXPECT_TRUE(response.has_error_code);
  EXPECT_EQ(response.error_code, 2007);
  EXPECT_EQ(server.Expect(&handset, 11).error_code, 2007);  // every response, not only the first

  ResponderOptions options;
  // Unknown names, an error code without a number or with a letter, a suffix other than "-once",
  // and the suffix alone are refused.
  for (const char* name : {"dropped", "404", "error-code=", "error-code=x", "missing-marker-twice", "-once", ""}) {
    EXPECT_FALSE(content::ParseProtocolFault(name, &options)) << name;
  }
  // A refused name must leave the options as they were, so the fault is still kNone after the
  // whole loop.
  EXPECT_EQ(options.fault, content::ProtocolFault::kNone);
}

TEST(Responder, ResumeAnswersTheFirstVersionCheckOnly) {
  Server server;
  // The first version check is answered with command 20, which carries this number as the command
  // to resume.
  server.options.resume_command = 25;
  server.Start();
  Handset handset;
  service::ServiceResponse r = server.Expect(&handset, 11);
  EXPECT_EQ(r.command, 20);
  EXPECT_EQ(r.resume_command, 25);
  EXPECT_EQ(r.operation_type, u"resume");
  // The same responder answers normally the second time, so it remembers that the resume has been
  // sent.
  EXPECT_EQ(server.Expect(&handset, 11).command, 11);
}

}  // namespace
