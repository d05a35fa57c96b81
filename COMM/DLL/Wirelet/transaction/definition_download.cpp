// DownloadDefinitions: every file of response 12 with command 13, each
// handed to the caller's window for import before the next is fetched;
// the stored versions move only after the last file.
#include <cstring>
#include <memory>

#include "COMM/DLL/Wirelet/boundary/local_name.h"
#include "COMM/DLL/Wirelet/protocol/result_codes.h"
#include "COMM/DLL/Wirelet/protocol/service_protocol.h"
#include "COMM/DLL/Wirelet/transaction/transaction.h"
#include "shared/info_files/info_files.h"
#include "shared/messages/scramble.h"
#include "shared/text/utf.h"

namespace wirelet {

namespace {

constexpr wchar_t kDefinitionFolder[] = L"HalvexVirusDb";

// The decimal value of a version text (digits up to the first other
// character).
uint64_t VersionValue(const std::u16string& version) {
  uint64_t value = 0;
  for (char16_t c : version) {
    if (c < u'0' || c > u'9') break;
    value = value * 10 + static_cast<uint64_t>(c - u'0');
  }
  return value;
}

void CopyPath(const std::wstring& path, char16_t* out) {
  const size_t units = path.size() < kPathUnits - 1 ? path.size() : kPathUnits - 1;
  std::memcpy(out, path.data(), units * sizeof(char16_t));
  out[units] = 0;
}

}  // namespace

int CTransaction::DownloadDefinitions() {
  definitions_ = response_.files;
  total_length_ = response_.total_length;
  if (GetFreeStorage() <= total_length_) return service::kResultNoStorage;
  if (definitions_.empty()) return service::kResultTransactionFailed;
  done_before_ = 0;
  InterlockedExchange(&mode_, static_cast<LONG>(DownloadMode::kFiles));
  if (!silent()) {
    Status(L"Downloading the latest virus definition");
    Notify(kNotifyDownloadBytes, 0);
  }
  for (size_t i = 0; i < definitions_.size(); ++i) {
    current_index_ = i + 1;
    const int result = DownloadDefinitionFile(i);
    if (result != service::kResultSuccess) return result;
    if (!running()) return service::kResultCancelled;
  }
  FinishDefinitions();
  if (!SavePublicInfo()) return service::kResultInfoNotWritten;
  if (!SaveUpdateInfo()) return service::kResultInfoNotWritten;
  if (!silent() && notify_window()) InvalidateRect(notify_window(), nullptr, TRUE);
  Notify(kNotifyDefinitionsDone, 0);
  ShowBroadcasts();
  if (running()) RunCommand(service::kCommandToolOffer);
  return service::kResultSuccess;
}

// After the last file: the update's time, what the caller shows of it, and
// the component flag that the server's module version sets.
void CTransaction::FinishDefinitions() {
  wchar_t time_text[kTimeTextUnits] = {};
  wchar_t date_text[kTimeTextUnits] = {};
  FormatNow(time_text, kTimeTextUnits, date_text, kTimeTextUnits);
  const std::wstring last_update = std::wstring(date_text) + L" " + time_text;
  halvex::UpdateInfo& update = values_.update_info;
  update.last_update = std::u16string(AsU16(last_update.c_str())).substr(0, halvex::kLastUpdateUnits - 1);
  if (!silent() && notify_window()) {
    NotifyText(kNotifyDefinitionVersion, AsWide(update.target_definition_version.c_str()));
    NotifyText(kNotifyModuleVersion, AsWide(update.local_module_version.c_str()));
    NotifyText(kNotifyUpdateTime, last_update.c_str());
    Status(L"");
  }
  const std::u16string& server = values_.server_module_version;
  const bool newer = !server.empty() && VersionValue(server) > VersionValue(update.local_module_version);
  update.component_flag = newer ? u"1" : u"0";
}

int CTransaction::DownloadDefinitionFile(size_t index) {
  const service::DefinitionFile& file = definitions_[index];
  std::u16string local_name;
  // A name that does not reduce to a plain file name is never written.
  if (!PlainLocalName(file.name, service::kLocalFileNameUnits, &local_name)) {
    return service::kResultTransactionFailed;
  }
  service::RequestInput input = BaseRequest(service::kCommandFileDownload);
  input.last_file = index + 1 == definitions_.size();
  input.file_name = file.name;
  std::string request;
  service::BuildRequest(input, &request);
  halvex::ScrambleBytes(&request, settings_.scramble_key);

  const std::wstring folder = FolderPath(kDefinitionFolder);
  CreateDirectoryW(folder.c_str(), nullptr);
  const std::wstring path = folder + L"\\" + AsWide(local_name.c_str());
  const std::wstring address(AsWide(params_.primary_address), halvex::U16Length(params_.primary_address, kAddressUnits));
  int result = DownloadToFile(address, kMethodPost, request, path, true);
  if (result == service::kResultSuccess && !running()) result = service::kResultCancelled;
  if (result != service::kResultSuccess) {
    DeleteFileW(path.c_str());
    RemoveDirectoryW(folder.c_str());
    return result;
  }
  WIN32_FILE_ATTRIBUTE_DATA attributes = {};
  if (GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &attributes)) done_before_ += attributes.nFileSizeLow;

  ImportRequest import = {};
  CopyPath(path, import.path);
  CopyPath(folder, import.folder);
  Notify(kNotifyImport, reinterpret_cast<LPARAM>(&import));
  // The importer deletes what it imported; a file it left is not kept
  // either, so the folder is empty between downloads.
  DeleteFileW(path.c_str());
  RemoveDirectoryW(folder.c_str());
  return service::kResultSuccess;
}

// One download into a file through a client that Cancel can reach; the
// client reports the bytes received to the caller's window when asked.
int CTransaction::DownloadToFile(const std::wstring& url, int method, const std::string& body,
                                 const std::wstring& path, bool report_progress) {
  const std::u16string headers = service::BuildHeaders(body.size());
  const std::wstring proxy(AsWide(params_.proxy), halvex::U16Length(params_.proxy, kParamsProxyUnits));
  HttpRequestDesc request;
  request.url = url.c_str();
  memcpy(&request.destination, &params_.destination, sizeof request.destination);
  request.method = method;
  request.sink = kSinkFile;
  request.file_path = path.c_str();
  request.headers = AsWide(headers.c_str());
  request.headers_length = static_cast<DWORD>(headers.size());
  request.body = body.empty() ? nullptr : body.data();
  request.body_length = static_cast<DWORD>(body.size());
  request.proxy = proxy.c_str();
  auto client = std::make_unique<CHttpClient>(report_progress ? notify_window() : nullptr);
  SetCurrentClient(client.get());
  int result = client->Execute(request, params_.timeout_ms);
  if (result == service::kResultSuccess) {
    HttpResponse response;
    result = client->ReadResponse(request, &response);
    FreeHttpResponse(&response);
  }
  SetCurrentClient(nullptr);
  return result;
}

}  // namespace wirelet
