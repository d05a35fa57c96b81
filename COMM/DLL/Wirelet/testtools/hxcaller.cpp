// hxcaller: a caller of WIRELET.dll that binds to it only by its exports
// and the parameter block, as Communication does, and prints every
// notification of each transaction. The end-to-end tests write the cases,
// start the content servers and judge the lines.
//
// Case lines (tab-separated; '#' starts a comment line):
//   NAME COMMAND URL TIMEOUT_MS SILENT ANSWERS CANCEL [NAME_TEXT TEL MAIL MESSAGE]
//     URL      the transaction servlet's address
//     ANSWERS  answers to the questions in turn, comma-separated (6 or 7;
//              the last one repeats); "-" leaves every preset answer
//     CANCEL   none, after:MS (a timer of the window thread), or progress
//              (at the first progress message with bytes)
//   registry NAME VERSION   an installed removal tool: the subkey NAME of
//                           HKCU "Software\Halvex\Anti-Virus" with "version"
// Output, one line per event:
//   NAME notify CODE TEXT          codes with a text (line ends as \r \n)
//   NAME question TEXT -> ANSWER
//   NAME progress BYTES PERCENT
//   NAME import PATH FOLDER added=N  (the file appended to the store)
//   NAME result RESULT COMMAND      (code 205)
//   NAME ended                      (code 202, after which the object is gone)
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "COMM/DLL/Wirelet/testtools/case_lines.h"
#include "COMM/DLL/Wirelet/boundary/wirelet.h"
#include "shared/program_folder/program_folder.h"
#include "shared/service_settings/service_settings.h"
#include "shared/text/utf.h"
#include "shared/virusdb/definition_import.h"

namespace {

using wirelet::CWIRELET;

// One parsed case line. An empty answers list means that the preset answer of every question
// stays, and feedback holds the optional last four fields in the order name, telephone, mail,
// message.
struct Case {
  std::wstring name;
  int command = 0;
  std::wstring url;
  DWORD timeout = 30000;
  int silent = 0;
  std::vector<int> answers;
  std::wstring cancel;
  std::wstring feedback[4];
};

// The state of the transaction in progress. The case is borrowed from the caller and must outlive
// the run; the library and the object are released when code 202 arrives.
struct Run {
  const Case* c = nullptr;
  HMODULE library = nullptr;
  CWIRELET* object = nullptr;
  size_t questions = 0;
  bool cancelled = false;
  bool ended = false;
};

// Global because the window procedure gets no context of its own. RunCase resets it at the start,
// so only one case can run at a time.
Run g_run;

std::string Utf8(const std::wstring& text) { return halvex::Utf16ToUtf8(std::u16string(AsU16(text.c_str()))); }

// Keeps an event on one output line by writing line ends as visible escapes; null counts as empty
// text. Going byte by byte is sound because no byte of a multi-byte UTF-8 character equals \r or
// \n.
std::string Escaped(const wchar_t* text) {
  std::string out;
  for (char c : Utf8(text ? text : L"")) {
    if (c == '\r') out += "\\r";
    else if (c == '\n') out += "\\n";
    else out += c;
  }
  return out;
}

// Flushed at once, so a process reading the output through a pipe sees each event as it happens.
void Line(const std::string& text) {
  std::printf("%s %s\n", Utf8(g_run.c->name).c_str(), text.c_str());
  std::fflush(stdout);
}

void CancelNow() {
  if (g_run.cancelled || !g_run.object) return;
  // Set before the call, so that a progress message arriving while Cancel runs, or any later one,
  // does not cancel a second time.
  g_run.cancelled = true;
  Line("cancel");
  g_run.object->Cancel();
}

void Import(const wirelet::ImportRequest* request) {
  std::wstring folder(AsWide(request->folder));
  std::wstring path(AsWide(request->path));
  wchar_t program[kProgramPathMax] = {};
  GetProgramFolder(program);
  const uint8_t mask = halvex::ReadProgramServiceSettings().scramble_key;
  // Taken before the append, so "existed" tells whether the file was there when the notification
  // came, whatever the append does with it.
  const DWORD attributes = GetFileAttributesW(path.c_str());
  const long added = virusdb::AppendDefinitionsAt(std::u16string(AsU16(program)) + u"HalvexDB.cdb",
                                                  std::u16string(AsU16(path.c_str())), mask);
  Line("import " + Escaped(path.c_str()) + " " + Escaped(folder.c_str()) + " existed=" +
       (attributes != INVALID_FILE_ATTRIBUTES ? "1" : "0") + " added=" + std::to_string(added));
}

// The code decides what lparam is: a text, a byte count or a pointer to a record. For a code not
// listed, only the number is printed and lparam is never read as a pointer.
LRESULT OnNotify(WPARAM code, LPARAM lparam) {
  switch (code) {
    case wirelet::kNotifyStatus:
    case wirelet::kNotifyDefinitionVersion:
    case wirelet::kNotifyModuleVersion:
    case wirelet::kNotifyUpdateTime:
    case wirelet::kNotifyMessageBox:
    case wirelet::kNotifyToolFolder:
    case wirelet::kNotifyToolNames:
      Line("notify " + std::to_string(code) + " " + Escaped(reinterpret_cast<const wchar_t*>(lparam)));
      return 0;
    case wirelet::kNotifyDownloadBytes: {
      const uint32_t bytes = static_cast<uint32_t>(lparam);
      // The percentage comes from the object itself, asked from inside its own notification; it is
      // 0 when there is no object.
      const uint32_t percent = g_run.object ? g_run.object->GetProgress(bytes) : 0;
      Line("progress " + std::to_string(bytes) + " " + std::to_string(percent));
      if (bytes > 0 && g_run.c->cancel == L"progress") CancelNow();
      return 0;
    }
    case wirelet::kNotifyQuestion: {
      auto* question = reinterpret_cast<wirelet::QuestionRecord*>(lparam);
      const std::vector<int>& answers = g_run.c->answers;
      if (!answers.empty()) {
        // With answers 6,7 the first question gets 6, the second 7 and each later one 7 again,
        // since the index stops at the last entry.
        const size_t i = g_run.questions < answers.size() ? g_run.questions : answers.size() - 1;
        // The reply travels back in the record that came with the message; without scripted
        // answers the preset value is left and printed.
        question->answer = answers[i];
      }
      ++g_run.questions;
      Line("question " + Escaped(AsWide(question->text)) + " -> " + std::to_string(question->answer));
      return 0;
    }
    case wirelet::kNotifyImport:
      Import(reinterpret_cast<const wirelet::ImportRequest*>(lparam));
      return 0;
    case wirelet::kNotifyResult: {
      auto* result = reinterpret_cast<const wirelet::TransactionResult*>(lparam);
      Line("result " + std::to_string(result->result) + " " + std::to_string(result->command));
      return 0;
    }
    case wirelet::kNotifyThreadEnded: {
      // As Communication lets go: the delete export, then the library.
      auto destroy = reinterpret_cast<wirelet::DeleteNewCommunicationClassFn>(
          GetProcAddress(g_run.library, wirelet::kDeleteNewCommunicationClass));
      // The delete export gets the address of the pointer, and "deleted=1" is printed only if the
      // pointer is null afterwards. This must come before FreeLibrary, because the code of the
      // object and of the export lies in the library.
      if (destroy && g_run.object) destroy(&g_run.object);
      Line(std::string("ended deleted=") + (g_run.object ? "0" : "1"));
      FreeLibrary(g_run.library);
      g_run.library = nullptr;
      // Ends the message loop in RunCase.
      g_run.ended = true;
      return 0;
    }
    default:
      Line("notify " + std::to_string(code));
      return 0;
  }
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == wirelet::kServiceNotifyMessage) return OnNotify(wparam, lparam);
  if (message == WM_TIMER) {
    // A window timer repeats until it is killed, so this makes the cancel timer fire once.
    KillTimer(window, wparam);
    CancelNow();
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

// The window is never shown; it exists so that notifications and the cancel timer have a window
// procedure to go to.
HWND MakeWindow() {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"HxCallerWindow";
  RegisterClassW(&wc);
  return CreateWindowW(wc.lpszClassName, L"hxcaller", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                       wc.hInstance, nullptr);
}

// Cuts the text to the field and always terminates it: a field of 4 units takes "abcdef" as "abc".
// The byte copy relies on wchar_t being as wide as char16_t, which holds on Windows.
template <size_t N>
void CopyText(char16_t (&field)[N], const std::wstring& text) {
  const size_t units = text.size() < N - 1 ? text.size() : N - 1;
  std::memcpy(field, text.data(), units * sizeof(char16_t));
  field[units] = 0;
}

// Runs one transaction from loading the library to its end notification. It returns early only
// when the library or the object cannot be had; otherwise it dispatches messages until OnNotify
// has handled code 202 and let go of both.
void RunCase(HWND window, const Case& c) {
  g_run = Run();
  g_run.c = &c;
  wchar_t program[kProgramPathMax] = {};
  GetProgramFolder(program);
  // The file name is appended directly, so the folder text must already end in a backslash. The
  // full path keeps the loader from searching other folders for the library.
  g_run.library = LoadLibraryW((std::wstring(program) + L"WIRELET.dll").c_str());
  if (!g_run.library) {
    Line("no-library");
    return;
  }
  auto create = reinterpret_cast<wirelet::GetNewCommunicationClassFn>(
      GetProcAddress(g_run.library, wirelet::kGetNewCommunicationClass));
  if (!create || create(&g_run.object) != 0 || !g_run.object) {
    Line("no-object");
    FreeLibrary(g_run.library);
    return;
  }
  wirelet::TransactionParams params = {};
  CopyText(params.primary_address, c.url);
  std::wstring component = c.url;
  const size_t path = component.find(L"/ZAZA_CS_AV/");
  if (path != std::wstring::npos) component = component.substr(0, path) + L"/ZAZA_USServlet";
  CopyText(params.component_address, component);
  // The parameter block holds the window as 32 bits. Window handles keep their meaning in that
  // width, in 64-bit processes too.
  params.notify_window = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(window));
  params.client_version = 307;
  params.reserved = 1;
  params.timeout_ms = c.timeout;
  params.command = c.command;
  params.silent = c.silent;
  CopyText(params.name, c.feedback[0]);
  CopyText(params.telephone, c.feedback[1]);
  CopyText(params.mail, c.feedback[2]);
  CopyText(params.message, c.feedback[3]);
  g_run.object->SetParams(params);
  const int started = g_run.object->Start();
  Line("start " + std::to_string(started));
  // rfind from position 0 is a test for the prefix, and the 6 skips "after:". The timer message is
  // delivered by the loop below, on this same thread.
  if (c.cancel.rfind(L"after:", 0) == 0) SetTimer(window, 1, _wtoi(c.cancel.c_str() + 6), nullptr);
  MSG message;
  while (!g_run.ended && GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
}

using testtools::SplitTabs;

// Needs the seven fixed fields and returns false with fewer; feedback fields that are absent stay
// empty.
bool ParseCase(const std::wstring& line, Case* c) {
  const std::vector<std::wstring> f = SplitTabs(line);
  if (f.size() < 7) return false;
  c->name = f[0];
  c->command = _wtoi(f[1].c_str());
  c->url = f[2];
  c->timeout = static_cast<DWORD>(_wtoi(f[3].c_str()));
  c->silent = _wtoi(f[4].c_str());
  if (f[5] != L"-") {
    // For "6,7" the first pass takes 6 and moves start to 2, the second takes 7 and moves it to 4,
    // past the size of 3, which ends the loop.
    for (size_t start = 0; start <= f[5].size();) {
      size_t comma = f[5].find(L',', start);
      if (comma == std::wstring::npos) comma = f[5].size();
      c->answers.push_back(_wtoi(f[5].substr(start, comma - start).c_str()));
      start = comma + 1;
    }
  }
  c->cancel = f[6];
  for (size_t i = 0; i < 4 && 7 + i < f.size(); ++i) c->feedback[i] = f[7 + i];
  return true;
}

bool RegisterTool(const std::wstring& name, const std::wstring& version) {
  const std::wstring path = L"Software\\Halvex\\Anti-Virus\\" + name;
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
      ERROR_SUCCESS) {
    return false;
  }
  // The size counts bytes and includes the terminator, as REG_SZ data should: "1.0" is written as
  // 8 bytes.
  const LONG written = RegSetValueExW(key, L"version", 0, REG_SZ, reinterpret_cast<const BYTE*>(version.c_str()),
                                      static_cast<DWORD>((version.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
  return written == ERROR_SUCCESS;
}

// Reads the file as raw bytes and decodes it in one piece, since a UTF-8 character can lie across
// two 4096-byte reads. \r is dropped wherever it stands.
std::vector<std::wstring> ReadLines(const wchar_t* path) {
  std::vector<std::wstring> lines;
  FILE* file = _wfopen(path, L"rb");
  if (!file) return lines;
  std::string bytes;
  char buffer[4096];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, got);
  std::fclose(file);
  const std::u16string text = halvex::Utf8ToUtf16(bytes);
  std::wstring line;
  for (char16_t ch : text) {
    if (ch == u'\n') {
      lines.push_back(line);
      line.clear();
    } else if (ch != u'\r') {
      line += static_cast<wchar_t>(ch);
    }
  }
  // Keeps a last line that has no line end.
  if (!line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace

// Works through the file in order with one window for all cases. Exit code 2 means wrong usage, a
// bad line or a failed registry write; a transaction that fails still ends in 0, and its outcome
// is in the printed lines.
int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: hxcaller CASEFILE\n");
    return 2;
  }
  BuildDefinitionStore();
  HWND window = MakeWindow();
  for (const std::wstring& line : ReadLines(argv[1])) {
    if (line.empty() || line[0] == L'#') continue;
    const std::vector<std::wstring> fields = SplitTabs(line);
    // Takes effect at once, so a registry line has to stand before the case that relies on it.
    if (fields.size() == 3 && fields[0] == L"registry") {
      if (!RegisterTool(fields[1], fields[2])) {
        std::fprintf(stderr, "registry write failed\n");
        return 2;
      }
      continue;
    }
    Case c;
    if (!ParseCase(line, &c)) {
      std::fprintf(stderr, "bad case line\n");
      return 2;
    }
    RunCase(window, c);
  }
  return 0;
}
