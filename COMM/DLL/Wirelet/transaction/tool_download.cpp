// The removal tools ("SpecialKiller"): what is installed (25), the
// question (26) and the downloads of the offered tools (27). A tool is
// named to the caller for running only when its signature checks.
#include "COMM/DLL/Wirelet/boundary/local_name.h"
#include "COMM/DLL/Wirelet/protocol/result_codes.h"
#include "COMM/DLL/Wirelet/protocol/service_protocol.h"
#include "COMM/DLL/Wirelet/signature/download_signature.h"
#include "COMM/DLL/Wirelet/transaction/transaction.h"
#include "shared/text/utf.h"

namespace wirelet {

namespace {

constexpr wchar_t kToolFolder[] = L"SpecialKillerDir";
constexpr wchar_t kProductKey[] = L"Software\\Halvex\\Anti-Virus";
constexpr DWORD kToolKeyUnits = 64;
// Counted in bytes: 64 bytes are 32 two-byte units, so the version buffer below has 33 elements,
// the last for a terminator.
constexpr DWORD kToolVersionBytes = 64;

}  // namespace

// Follows the tool offer response. The list is read before the nested run because BaseRequest
// hands out a pointer to it. The public info is saved whatever that run returned, and a failed
// save replaces its result.
int CTransaction::ReportInstalledTools() {
  if (!running()) return service::kResultCancelled;
  ReadInstalledTools();
  const int result = RunCommand(service::kCommandInstalledTools);
  if (!SavePublicInfo()) return service::kResultInfoNotWritten;
  return running() ? result : service::kResultCancelled;
}

// One InstalledTool per subkey of the product key, with its "version".
void CTransaction::ReadInstalledTools() {
  installed_tools_.clear();
  CRegHandler product;
  // A missing product key leaves the list empty; the command is still sent.
  if (!product.Open(HKEY_CURRENT_USER, kProductKey)) return;
  for (DWORD index = 0;; ++index) {
    wchar_t name[kToolKeyUnits + 1] = {};
    // Set anew on each pass, since EnumKey receives it by address and may change it.
    DWORD units = kToolKeyUnits;
    if (!product.EnumKey(index, name, &units)) break;
    name[kToolKeyUnits] = 0;
    service::InstalledTool tool;
    // Cut one unit short of the field size to leave room for a terminator. The key path below uses
    // the full name, since the shortened one might not exist.
    tool.name = std::u16string(AsU16(name)).substr(0, service::kInstalledToolNameUnits - 1);
    CRegHandler key;
    const std::wstring path = std::wstring(kProductKey) + L"\\" + name;
    wchar_t version[kToolVersionBytes / sizeof(wchar_t) + 1] = {};
    DWORD bytes = kToolVersionBytes;
    // A tool whose version cannot be read is still listed, with an empty version.
    if (key.Open(HKEY_CURRENT_USER, path.c_str()) && key.QueryValue(L"version", version, &bytes)) {
      version[kToolVersionBytes / sizeof(wchar_t)] = 0;
      tool.version = std::u16string(AsU16(version)).substr(0, service::kInstalledToolVersionUnits - 1);
    }
    installed_tools_.push_back(tool);
  }
}

int CTransaction::ToolQuestion() {
  if (!response_.prompt.empty() && notify_window()) {
    if (Ask(response_.prompt, 0) == kAnswerNo) {
      ShowBroadcasts();
      return service::kResultToolsDeclined;
    }
  }
  // After a cancel this returns success, which ResultOfStep in RunTransaction turns into the
  // cancelled result.
  return running() ? RunCommand(service::kCommandToolList) : service::kResultSuccess;
}

// One tool's failure does not fail the transaction: it is left out of the names and the loop goes
// on.
int CTransaction::DownloadTools() {
  tools_.clear();
  for (const service::ToolOffer& offer : response_.tools) {
    tools_.push_back({offer.size, AsWide(offer.file_name.c_str()), AsWide(offer.address.c_str())});
  }
  total_length_ = response_.total_length;
  // Free storage equal to the total is refused too; it has to be larger.
  if (GetFreeStorage() <= total_length_) return service::kResultNoStorage;
  if (tools_.empty()) return service::kResultTransactionFailed;
  done_before_ = 0;
  // Switched after the total and the finished bytes are set, since GetProgress computes from all
  // three. The exchange is atomic because that call can come from another thread.
  InterlockedExchange(&mode_, static_cast<LONG>(DownloadMode::kFiles));
  if (!silent()) Status(L"Downloading...");
  const std::wstring folder = FolderPath(kToolFolder);
  std::wstring names;
  for (size_t i = 0; i < tools_.size() && running(); ++i) {
    current_index_ = i + 1;
    const ToolDownload& tool = tools_[i];
    // The name comes from the server and becomes part of a path, so it is checked before anything
    // is fetched.
    if (IsPlainFileName(AsU16(tool.file_name.c_str()), service::kToolFileNameUnits) &&
        DownloadOneTool(tool, folder)) {
      names += L"#" + tool.file_name;
    }
    // Counted for a skipped or failed tool as well. With sizes 100 and 300, the second starts at
    // 100 even if the first failed.
    done_before_ += tool.size;
  }
  Status(L"");
  Notify(kNotifyDownloadBytes, 0);
  Notify(kNotifyToolsDone, 0);
  ShowBroadcasts();
  // Closes the list: two accepted tools a.exe and b.exe give "#a.exe#b.exe#", and none gives "#".
  names += L"#";
  NotifyText(kNotifyToolNames, names.c_str());
  return service::kResultSuccess;
}

// Downloads the tool and its signature (its address plus ".sig"); true
// only when the signature checks against the SigningKey. A tool that does
// not check is deleted with its signature, so nothing can run it.
bool CTransaction::DownloadOneTool(const ToolDownload& tool, const std::wstring& folder) {
  CreateDirectoryW(folder.c_str(), nullptr);
  NotifyText(kNotifyToolFolder, folder.c_str());
  const std::wstring path = folder + L"\\" + tool.file_name;
  const std::wstring signature = SignaturePathFor(path.c_str());
  // Stops at the first failure or cancel, so the signature is fetched only once the tool itself is
  // there. The signature download reports no progress.
  const bool downloaded =
      DownloadToFile(tool.address, kMethodGet, std::string(), path, true) == service::kResultSuccess &&
      running() &&
      DownloadToFile(tool.address + kSignatureSuffix, kMethodGet, std::string(), signature, false) ==
          service::kResultSuccess;
  if (downloaded && VerifyDownloadSignature(path.c_str(), signature.c_str(), settings_.signing_key)) return true;
  // Reached also after a failed or cancelled download, so partial files go as well.
  DeleteFileW(path.c_str());
  DeleteFileW(signature.c_str());
  return false;
}

}  // namespace wirelet
