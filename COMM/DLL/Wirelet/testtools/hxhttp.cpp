// hxhttp: runs the cases of a case file through the service library's
// transport, device information and signature check, and prints one result
// line per case. The end-to-end tests write the cases, start the content
// servers they point at, and judge the lines.
//
// Case lines (tab-separated; '#' starts a comment line):
//   http NAME METHOD SINK TIMEOUT_MS URL PROXY CANCEL
//        METHOD  POST or GET
//        SINK    memory:PATH (the body is saved there) or file:PATH
//        PROXY   host:port, or - for none
//        CANCEL  none, after:MS (from another thread), or progress (at the
//                first download progress message)
//     -> NAME code=N length=N received=N
//   verify NAME FILE SIGNATURE_FILE   (SigningKey from the program's Service.ini)
//     -> NAME good or NAME bad
//   identity NAME
//     -> NAME ok=0|1 machine=... imei=... imsi=... mcc_mnc=... smsc=...
//   exchange NAME COMMAND TIMEOUT_MS URL PROXY
//        one text transaction step as the library runs it: the device
//        identity, BuildRequest, Exchange over CHttpClient through the
//        network of the device's default connection (the Internet),
//        ParseResponse
//     -> NAME code=N parsed=0|1 command=N error=N latest=VERSION files=N
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "COMM/DLL/Wirelet/testtools/case_lines.h"
#include "COMM/DLL/Wirelet/device/device_identity.h"
#include "COMM/DLL/Wirelet/device/device_services.h"
#include "COMM/DLL/Wirelet/protocol/result_codes.h"
#include "COMM/DLL/Wirelet/signature/download_signature.h"
#include "COMM/DLL/Wirelet/protocol/exchange.h"
#include "COMM/DLL/Wirelet/protocol/request_builder.h"
#include "COMM/DLL/Wirelet/protocol/response_parser.h"
#include "COMM/DLL/Wirelet/transport/http_client.h"
#include "COMM/DLL/Wirelet/transport/service_transport.h"
#include "platform/connmgr/connmgr.h"
#include "shared/service_settings/portable_file.h"
#include "shared/service_settings/service_settings.h"
#include "shared/text/utf.h"

namespace {

using testtools::SplitTabs;

std::string Utf8(const std::wstring& text) { return halvex::Utf16ToUtf8(std::u16string(AsU16(text.c_str()))); }

// Replaces an existing file. A write that stores fewer bytes than asked counts as failed.
bool SaveBytes(const std::wstring& path, const char* bytes, DWORD size) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const BOOL ok = WriteFile(file, bytes, size, &written, nullptr);
  CloseHandle(file);
  return ok && written == size;
}

// The notify window of a "progress" case lives on the exchange's own
// thread, so the client's SendMessage reaches it without a message loop.
LRESULT CALLBACK NotifyProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == wirelet::WM_SERVICE_NOTIFY && wparam == wirelet::kNotifyProgress) {
    // RunHttpCase stores the client in the window's user data after creating the window; until
    // then this is null and nothing is cancelled. Every progress message cancels again, as no
    // count is kept.
    auto* client = reinterpret_cast<wirelet::CHttpClient*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (client) client->Cancel();
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

// A window class can be registered only once per process, hence the static flag, while each
// "progress" case gets a window of its own. HWND_MESSAGE makes it a message-only window, which is
// never displayed.
HWND MakeNotifyWindow() {
  static bool registered = false;
  if (!registered) {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = NotifyProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"HxHttpNotify";
    RegisterClassW(&wc);
    registered = true;
  }
  return CreateWindowW(L"HxHttpNotify", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr), nullptr);
}

// Shared with the cancel thread but placed on the stack of RunHttpCase, so that function must not
// return before the thread has ended.
struct Canceller {
  wirelet::CHttpClient* client;
  DWORD delay_ms;
  HANDLE stop;
};

DWORD WINAPI CancelLater(void* context) {
  auto* c = static_cast<Canceller*>(context);
  // The wait doubles as the delay. A time-out means the delay has passed with the request still
  // going, so it is cancelled; a signalled event means the case is over and the client is left
  // alone.
  if (WaitForSingleObject(c->stop, c->delay_ms) == WAIT_TIMEOUT) c->client->Cancel();
  return 0;
}

// Runs one request and prints one line for it, whatever the outcome. The eight fields include the
// leading keyword "http", so the case name is f[1].
void RunHttpCase(const std::vector<std::wstring>& f) {
  if (f.size() != 8) {
    printf("%s error=fields\n", f.size() > 1 ? Utf8(f[1]).c_str() : "?");
    return;
  }
  const std::wstring& name = f[1];
  const bool file_sink = f[3].compare(0, 5, L"file:") == 0;
  // Cuts at the first colon only, so "file:C:\a" keeps its drive as "C:\a". Without any colon,
  // npos + 1 wraps to 0 and the whole field is the path.
  const std::wstring sink_path = f[3].substr(f[3].find(L':') + 1);
  const DWORD timeout = static_cast<DWORD>(_wtoi(f[4].c_str()));
  const std::wstring& cancel = f[7];
  HWND notify = cancel == L"progress" ? MakeNotifyWindow() : nullptr;

  wirelet::CHttpClient client(notify);
  // The window has to exist before the client, which takes it as an argument, so the way back from
  // window to client is set afterwards.
  if (notify) SetWindowLongPtrW(notify, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&client));
  // A manual-reset event that starts unsignalled; it stays set once the request is over, even if
  // the thread begins to wait only later.
  Canceller canceller = {&client, 0, CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  HANDLE cancel_thread = nullptr;
  if (cancel.compare(0, 6, L"after:") == 0) {
    // Set before the thread is created, because the thread reads it as soon as it runs.
    canceller.delay_ms = static_cast<DWORD>(_wtoi(cancel.c_str() + 6));
    cancel_thread = CreateThread(nullptr, 0, CancelLater, &canceller, 0, nullptr);
  }

  const char kBody[] = "Protocol-Version: AV/2.4.00\r\nCommand: 11\r\n";
  // The minus 1 leaves out the terminator of the literal: the array has 43 bytes and the body sent
  // has 42.
  const std::u16string headers = service::BuildHeaders(sizeof kBody - 1);
  // The description is filled from f, headers, sink_path and kBody, all of which stay alive until
  // both calls below have returned.
  wirelet::HttpRequestDesc request;
  request.url = f[5].c_str();
  // Anything other than GET runs as POST, and only a POST carries headers and a body.
  request.method = f[2] == L"GET" ? wirelet::kMethodGet : wirelet::kMethodPost;
  request.sink = file_sink ? wirelet::kSinkFile : wirelet::kSinkMemory;
  request.file_path = file_sink ? sink_path.c_str() : nullptr;
  if (request.method == wirelet::kMethodPost) {
    request.headers = AsWide(headers.c_str());
    request.headers_length = static_cast<DWORD>(headers.size());
    request.body = kBody;
    request.body_length = static_cast<DWORD>(sizeof kBody - 1);
  }
  request.proxy = f[6] == L"-" ? L"" : f[6].c_str();
  wirelet::HttpResponse response;
  int code = client.Execute(request, timeout);
  // An answer is read only after a successful Execute; otherwise its failure code is the one
  // printed. ReadResponse can still replace a success with a failure of its own.
  if (code == service::kResultSuccess) {
    code = client.ReadResponse(request, &response);
    if (code == service::kResultSuccess && !file_sink) {
      // With the memory sink the body exists only in the response, so it is saved here for
      // comparison, with the headers beside it under the same path plus ".headers".
      SaveBytes(sink_path, response.body, response.content_length);
      const std::string headers = Utf8(response.headers ? response.headers : L"");
      SaveBytes(sink_path + L".headers", headers.data(), static_cast<DWORD>(headers.size()));
    }
  }
  // The order matters: signal the event, wait for the thread, then close the handles. Otherwise
  // the thread could wait on a closed event or cancel a client that is already gone.
  SetEvent(canceller.stop);
  if (cancel_thread) {
    WaitForSingleObject(cancel_thread, INFINITE);
    CloseHandle(cancel_thread);
  }
  CloseHandle(canceller.stop);
  printf("%s code=%d length=%lu received=%lu\n", Utf8(name).c_str(), code,
         static_cast<unsigned long>(response.content_length), static_cast<unsigned long>(client.bytes_received()));
  // Comes after the print, which still reads the length from the response. It also runs when the
  // request failed and nothing was read.
  wirelet::FreeHttpResponse(&response);
  // Done while the client still exists, so the window never holds a pointer to a destroyed one.
  if (notify) DestroyWindow(notify);
}

// The key is passed in because it is read once for the whole run; a case names only the file and
// its signature file.
void RunVerifyCase(const std::vector<std::wstring>& f, const std::string& signing_key) {
  if (f.size() != 4) {
    printf("%s error=fields\n", f.size() > 1 ? Utf8(f[1]).c_str() : "?");
    return;
  }
  const bool good = wirelet::VerifyDownloadSignature(f[2].c_str(), f[3].c_str(), signing_key);
  printf("%s %s\n", Utf8(f[1]).c_str(), good ? "good" : "bad");
}

// Prints all values even when ok=0, so the output shows which of them could be read.
void RunIdentityCase(const std::vector<std::wstring>& f) {
  wirelet::DeviceIdentity identity;
  const bool ok = wirelet::ReadDeviceIdentity(&identity);
  wchar_t smsc[wirelet::kSmsCenterUnits];
  wirelet::GetSmsCenter(smsc);
  printf("%s ok=%d machine=%s imei=%s imsi=%s mcc_mnc=%s smsc=%s\n", f.size() > 1 ? Utf8(f[1]).c_str() : "?", ok,
         Utf8(identity.machine).c_str(), Utf8(identity.imei).c_str(), Utf8(identity.imsi).c_str(),
         Utf8(identity.mcc_mnc).c_str(), Utf8(smsc).c_str());
}

// Takes one request through build, exchange and parse. The same values object supplies the request
// and is then updated by the parser, so BuildRequest has to run before ParseResponse.
void RunExchangeCase(const std::vector<std::wstring>& f, const halvex::ServiceSettings& settings) {
  if (f.size() != 6) {
    printf("%s error=fields\n", f.size() > 1 ? Utf8(f[1]).c_str() : "?");
    return;
  }
  wirelet::DeviceIdentity identity;
  wirelet::ReadDeviceIdentity(&identity);
  wchar_t smsc[wirelet::kSmsCenterUnits];
  wirelet::GetSmsCenter(smsc);
  service::ServiceValues values;
  service::RequestInput input;
  input.command = _wtoi(f[2].c_str());
  input.machine = AsU16(identity.machine);
  input.imei = AsU16(identity.imei);
  input.imsi = AsU16(identity.imsi);
  input.sms_center = AsU16(smsc);
  input.connection_kind = u"CMNET";
  input.public_info = &values.public_info;
  input.update_info = &values.update_info;
  std::string request;
  service::BuildRequest(input, &request);
  const wchar_t* proxy = f[5] == L"-" ? L"" : f[5].c_str();
  wirelet::CHttpServiceTransport transport(nullptr, f[4].c_str(), IID_DestNetInternet, proxy,
                                           static_cast<DWORD>(_wtoi(f[3].c_str())));
  std::u16string text;
  const int code = service::Exchange(transport, request, settings, service::ExchangeOptions(), &text);
  service::ServiceResponse response;
  // The parse is skipped unless the exchange succeeded. parsed=0 therefore covers both a failed
  // exchange and an answer that could not be parsed; the code tells them apart.
  const bool parsed = code == service::kResultSuccess && service::ParseResponse(text, &values, &response);
  printf("%s code=%d parsed=%d command=%d error=%d latest=%s files=%zu\n", Utf8(f[1]).c_str(), code, parsed,
         static_cast<int>(response.command), static_cast<int>(response.error_code),
         halvex::Utf16ToUtf8(values.latest_definition_version).c_str(), response.files.size());
}

}  // namespace

// Reads the whole file and settings once, then runs the cases in order. Exit code 2 means wrong
// usage or an unreadable case file; failed cases show only in their output lines.
int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: hxhttp CASEFILE\n");
    return 2;
  }
  std::string bytes;
  // The size argument 1 << 20 is 1,048,576 bytes, or 1 MiB.
  if (!halvex::ReadWholeFile(AsU16(argv[1]), 1 << 20, &bytes)) {
    fprintf(stderr, "hxhttp: cannot read the case file\n");
    return 2;
  }
  const halvex::ServiceSettings settings = halvex::ReadProgramServiceSettings();
  const std::string signing_key = settings.signing_key;
  const std::u16string text = halvex::Utf8ToUtf16(bytes);
  std::wstring all(AsWide(text.c_str()), text.size());
  size_t start = 0;
  while (start < all.size()) {
    size_t end = all.find(L'\n', start);
    // A last line without a line end runs to the end of the text; start then becomes size + 1,
    // which ends the loop.
    if (end == std::wstring::npos) end = all.size();
    std::wstring line = all.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == L'\r') line.pop_back();
    if (line.empty() || line[0] == L'#') continue;
    const std::vector<std::wstring> fields = SplitTabs(line);
    // The first field always exists, since SplitTabs returns at least one even for a line without
    // tabs.
    if (fields[0] == L"http") {
      RunHttpCase(fields);
    } else if (fields[0] == L"verify") {
      RunVerifyCase(fields, signing_key);
    } else if (fields[0] == L"identity") {
      RunIdentityCase(fields);
    } else if (fields[0] == L"exchange") {
      RunExchangeCase(fields, settings);
    } else {
      // An unknown keyword is reported on standard output and the remaining lines still run.
      printf("? unknown case %s\n", Utf8(fields[0]).c_str());
    }
    // Passes each result on at once, so it can be read while later cases are still running.
    fflush(stdout);
  }
  return 0;
}
