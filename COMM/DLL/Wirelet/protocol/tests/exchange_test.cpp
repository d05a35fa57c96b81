/*
 * Checks the exchange and the decoding of response bodies against a scripted transport, so no
 * network is involved. Settings supplies the key, marker and server word, and Good builds a reply
 * that has both word and marker; single cases then spoil one or both. The Exchange tests fill
 * answers before the call and afterwards look at the recorded posts, which show how often and with
 * which bytes the request went out.
 */
#include "COMM/DLL/Wirelet/protocol/exchange.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "COMM/DLL/Wirelet/protocol/result_codes.h"
#include "shared/messages/scramble.h"
#include "shared/text/utf.h"

namespace {

using service::ExchangeOptions;
using service::TransportReply;

// Answers each post with the next prepared reply and keeps what was posted.
class ScriptedTransport : public service::CServiceTransport {
 public:
  struct Answer {
    int result;
    TransportReply reply;
  };
  std::vector<Answer> answers;
  std::vector<std::string> posted;
  std::vector<std::u16string> headers;

  int Post(std::u16string_view head, std::string_view body, TransportReply* reply) override {
    // Recorded before the result is chosen, so failed posts are counted as well.
    posted.emplace_back(body);
    headers.emplace_back(head);
    // A post beyond the script fails instead of reading past the end of answers. posted has
    // already grown, so the first post uses answers[0].
    if (posted.size() > answers.size()) return service::kResultNoConnection;
    const Answer& answer = answers[posted.size() - 1];
    // On failure the reply is left as the caller passed it.
    if (answer.result == service::kResultSuccess) *reply = answer.reply;
    return answer.result;
  }
};

halvex::ServiceSettings Settings() {
  halvex::ServiceSettings settings;
  settings.scramble_key = 0x3C;
  settings.body_marker = "MARKER0123456789";
  settings.server_word = "TestWord";
  return settings;
}

std::string Scrambled(const std::string& text) {
  std::string bytes = text;
  halvex::ScrambleBytes(&bytes, Settings().scramble_key);
  return bytes;
}

// The marker stands in plain bytes in front; only the text behind it is scrambled.
ScriptedTransport::Answer Good(const std::string& text) {
  return {service::kResultSuccess,
          {u"HTTP/1.1 200 OK\r\nServer: TestWord/1\r\n\r\n", Settings().body_marker + Scrambled(text)}};
}

TEST(Exchange, ScramblesTheRequestAndDecodesTheResponse) {
  ScriptedTransport transport;
  // The three escaped bytes are U+4E2D in UTF-8 and must arrive as a single UTF-16 unit.
  transport.answers = {Good("Command: 11\r\nUID: \xe4\xb8\xad\r\n")};
  std::u16string text;
  ASSERT_EQ(service::Exchange(transport, "Command: 11\r\n", Settings(), ExchangeOptions(), &text), 2000);
  EXPECT_EQ(text, u"Command: 11\r\nUID: \u4e2d\r\n");
  ASSERT_EQ(transport.posted.size(), 1u);
  EXPECT_EQ(transport.posted[0], Scrambled("Command: 11\r\n"));
  // 13 is the 11 characters of "Command: 11" plus CR LF.
  EXPECT_NE(transport.headers[0].find(u"Content-Length: 13\r\n"), std::u16string::npos);
}

// A missing word or marker leads to one resend, and the second reply is then used whatever it
// looks like. A transport failure is returned as it is, without a resend.
TEST(Exchange, ResendsOnceWithoutTheServerWordOrTheMarker) {
  const auto no_word = [] {
    ScriptedTransport::Answer answer = Good("first");
    answer.reply.headers = u"HTTP/1.1 200 OK\r\nServer: other\r\n\r\n";
    return answer;
  }();
  const auto no_marker = [] {
    ScriptedTransport::Answer answer = Good("first");
    answer.reply.body = Scrambled("first");
    return answer;
  }();
  // Two bytes stand before the marker, so this reply passes without a resend only if the marker is
  // searched for in the whole body.
  const auto marker_later = [] {
    ScriptedTransport::Answer answer = Good("");
    answer.reply.body = "xx" + Settings().body_marker + Scrambled("first");
    return answer;
  }();
  struct Case {
    const char* name;
    std::vector<ScriptedTransport::Answer> answers;
    int result;
    size_t posts;
    std::u16string text;
  };
  const Case cases[] = {
      {"word missing, second good", {no_word, Good("second")}, 2000, 2, u"second"},
      {"marker missing, second good", {no_marker, Good("second")}, 2000, 2, u"second"},
      {"both missing: one resend only", {{service::kResultSuccess, {u"", Scrambled("x")}}, Good("second")}, 2000, 2,
       u"second"},
      {"second also bad is used as it is", {no_word, no_word}, 2000, 2, u"first"},
      {"second fails", {no_marker, {service::kResultTimeOut, {}}}, 2003, 2, u""},
      {"first fails: no resend", {{service::kResultCancelled, {}}, Good("second")}, 2002, 1, u""},
      {"marker anywhere counts", {marker_later}, 2000, 1, std::u16string()},
  };
  for (const Case& c : cases) {
    ScriptedTransport transport;
    transport.answers = c.answers;
    // The old content shows that Exchange clears the text when it fails: those cases expect an
    // empty string.
    std::u16string text = u"stale";
    EXPECT_EQ(service::Exchange(transport, "req", Settings(), ExchangeOptions(), &text), c.result) << c.name;
    EXPECT_EQ(transport.posted.size(), c.posts) << c.name;
    if (c.posts == 2) {
      // Both posts must be the same bytes; a request scrambled a second time for the resend would
      // differ.
      EXPECT_EQ(transport.posted[0], transport.posted[1]) << c.name;
    }
    // For the shifted marker only the result and the number of posts are checked, not the decoded
    // text.
    if (std::string(c.name) != "marker anywhere counts") {
      EXPECT_EQ(text, c.text) << c.name;
    }
  }
}

TEST(DecodeResponseBody, MarkerScramblingAndComponentMode) {
  const halvex::ServiceSettings settings = Settings();
  ExchangeOptions text_mode;
  EXPECT_EQ(service::DecodeResponseBody(settings.body_marker + Scrambled("abc"), settings, text_mode), u"abc");
  // A body shorter than the 16-byte marker, or one that is just the marker, decodes to an empty
  // text.
  EXPECT_EQ(service::DecodeResponseBody("short", settings, text_mode), u"");
  EXPECT_EQ(service::DecodeResponseBody(settings.body_marker, settings, text_mode), u"");
  // A zero byte ends the text.
  EXPECT_EQ(service::DecodeResponseBody(settings.body_marker + Scrambled(std::string("ab\0cd", 5)), settings, text_mode),
            u"ab");
  // With these options the body is taken as it came: the marker stays in the text and nothing is
  // unscrambled.
  ExchangeOptions component;
  component.scramble = false;
  component.component_mode = true;
  EXPECT_EQ(service::DecodeResponseBody(settings.body_marker + "<xml/>", settings, component),
            u"MARKER0123456789<xml/>");
}

TEST(Exchange, ComponentModeSendsPlainBytes) {
  ScriptedTransport transport;
  // Good supplies the headers with the server word; its scrambled body is replaced by a plain one.
  ScriptedTransport::Answer answer = Good("");
  answer.reply.body = Settings().body_marker + "<r/>";
  transport.answers = {answer};
  ExchangeOptions component;
  component.scramble = false;
  component.component_mode = true;
  std::u16string text;
  ASSERT_EQ(service::Exchange(transport, "<q/>", Settings(), component, &text), 2000);
  EXPECT_EQ(transport.posted[0], "<q/>");
  EXPECT_EQ(text, u"MARKER0123456789<r/>");
}

}  // namespace
