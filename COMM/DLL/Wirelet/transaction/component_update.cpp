// The component update: an XML exchange with the component servlet that
// lists new program components, the user's question, their downloads into
// "HalvexComponentTemp" and then "HalvexComponent", and the installer
// started on the cabinet to install once its signature checks.
#include <memory>
#include <vector>

#include "COMM/DLL/Wirelet/boundary/local_name.h"
#include "COMM/DLL/Wirelet/component/component_request.h"
#include "COMM/DLL/Wirelet/component/component_xml.h"
#include "COMM/DLL/Wirelet/protocol/request_builder.h"
#include "COMM/DLL/Wirelet/protocol/result_codes.h"
#include "COMM/DLL/Wirelet/signature/download_signature.h"
#include "COMM/DLL/Wirelet/transaction/transaction.h"
#include "shared/info_files/info_files.h"
#include "shared/text/utf.h"

namespace wirelet {

namespace {

constexpr wchar_t kTempFolder[] = L"HalvexComponentTemp";
constexpr wchar_t kComponentFolder[] = L"HalvexComponent";
constexpr wchar_t kInstaller[] = L"\\Windows\\wceload.exe";
constexpr wchar_t kInstallerName[] = L"wceload.exe";
constexpr DWORD kInheritCallerPriority = 0x20000;
// The installer's window of an installation already running.
constexpr wchar_t kInstallDialogClass[] = L"Dialog";
constexpr wchar_t kInstallDialogTitle[] = L"安装";

bool Fetched(const component::ComponentEntry& entry) { return entry.action != component::kActionNothing; }

// A name the component may be stored under in its folders.
bool Storable(const component::ComponentEntry& entry) {
  return IsPlainFileName(entry.name, component::kNameUnits);
}

}  // namespace

int CTransaction::UpdateComponents() {
  component_mode_ = true;
  const int result = RunComponentUpdate();
  component_mode_ = false;
  return result;
}

// Each step's failure is shown once and returned; a cancel after any step
// gives 2002. A failure that has no message leaves the one message of the
// transaction to the definition check that follows.
int CTransaction::RunComponentUpdate() {
  if (notify_window() && !silent()) Status(L"正在连接服务器");
  int (CTransaction::*const steps[])() = {&CTransaction::ReadComponentDevice, &CTransaction::ExchangeComponents,
                                          &CTransaction::ComponentQuestion};
  for (auto step : steps) {
    int result = (this->*step)();
    if (!running()) result = service::kResultCancelled;
    if (result == service::kResultSuccess) continue;
    result_ = result;
    if (HasResultMessage(result)) ReportError();
    return result;
  }
  return service::kResultSuccess;
}

int CTransaction::ReadComponentDevice() {
  if (!ReadDeviceIdentity(&identity_)) return service::kResultNoDeviceInfo;
  if (identity_.imsi[0] == 0) return service::kResultNoSim;
  halvex::ReadInfoFile(ProgramFolder(), &values_.public_info, settings_.scramble_key);
  return service::kResultSuccess;
}

// The request, its exchange and the parse of the answer into components_.
int CTransaction::ExchangeComponents() {
  const std::u16string machine = AsU16(identity_.machine);
  const std::u16string imei = AsU16(identity_.imei);
  const std::u16string imsi = AsU16(identity_.imsi);
  const std::u16string mcc_mnc = AsU16(identity_.mcc_mnc);
  component::ComponentRequestInput input;
  input.machine = machine;
  input.imei = imei;
  input.imsi = imsi;
  input.mcc_mnc = mcc_mnc;
  input.client_id = values_.public_info.client_id;
  input.partner_number = service::ReadPartnerNumber(ProgramFolder());
  const std::string request = halvex::Utf16ToUtf8(component::BuildComponentRequest(input));
  std::u16string text;
  const int result = ExchangeRequest(request, &text);
  if (result != service::kResultSuccess) return result;
  return component::ParseComponentResponse(text, &components_) ? service::kResultSuccess
                                                                : service::kResultTransactionFailed;
}

int CTransaction::ComponentQuestion() {
  if (components_.command != component::kComponentCommand) return service::kResultNotComponentResponse;
  if (components_.total_length == 0) return service::kResultNoComponents;
  if (Ask(component::ComponentQuestion(components_), kAnswerYes) == kAnswerNo) {
    return service::kResultComponentsDeclined;
  }
  if (silent()) return service::kResultSilentComponent;
  return DownloadComponents();
}

int CTransaction::DownloadComponents() {
  if (notify_window()) Status(L"正在下载组件");
  total_length_ = components_.total_length;
  done_before_ = 0;
  InterlockedExchange(&mode_, static_cast<LONG>(DownloadMode::kComponents));
  const std::wstring temp = FolderPath(kTempFolder);
  CreateDirectoryW(temp.c_str(), nullptr);
  CreateDirectoryW(FolderPath(kComponentFolder).c_str(), nullptr);
  Notify(kNotifyDownloadBytes, 0);
  std::vector<const component::ComponentEntry*> fetched;
  for (size_t i = 0; i < components_.entries.size(); ++i) {
    const component::ComponentEntry& entry = components_.entries[i];
    if (!Fetched(entry)) continue;
    current_index_ = i + 1;
    // A name that is not a plain file name is never written.
    if (!Storable(entry)) continue;
    if (GetFreeStorage() <= entry.length) return service::kResultNoStorage;
    const int result = DownloadComponent(entry, temp);
    if (result != service::kResultSuccess) return result;
    if (!running()) return service::kResultCancelled;
    done_before_ += entry.length;
    fetched.push_back(&entry);
  }
  return KeepComponents(fetched);
}

// The component and its signature (its address plus ".sig"), each through
// a client of its own; the files stay in the folder when either fails.
int CTransaction::DownloadComponent(const component::ComponentEntry& entry, const std::wstring& folder) {
  const std::wstring path = folder + L"\\" + AsWide(entry.name.c_str());
  const std::wstring address = AsWide(entry.source.c_str());
  int result = DownloadToFile(address, kMethodGet, std::string(), path, true);
  if (result == service::kResultSuccess && running()) {
    result = DownloadToFile(address + kSignatureSuffix, kMethodGet, std::string(), SignaturePathFor(path.c_str()),
                            false);
  }
  return result;
}

// Moves what was fetched into "HalvexComponent", replacing older copies,
// and removes the download folder. A copy that cannot be made fails with
// 2006: an older component of the same name must not stand in for it.
int CTransaction::KeepComponents(const std::vector<const component::ComponentEntry*>& fetched) {
  const std::wstring temp = FolderPath(kTempFolder);
  const std::wstring kept = FolderPath(kComponentFolder);
  for (const component::ComponentEntry* entry : fetched) {
    const std::wstring name = AsWide(entry->name.c_str());
    for (const std::wstring& file : {name, name + kSignatureSuffix}) {
      if (!CopyFileW((temp + L"\\" + file).c_str(), (kept + L"\\" + file).c_str(), FALSE)) {
        return service::kResultFileNotCreated;
      }
    }
  }
  for (const component::ComponentEntry* entry : fetched) {
    const std::wstring path = temp + L"\\" + AsWide(entry->name.c_str());
    DeleteFileW(path.c_str());
    DeleteFileW(SignaturePathFor(path.c_str()).c_str());
  }
  RemoveDirectoryW(temp.c_str());
  return service::kResultSuccess;
}

// Starts the installer on the first downloaded cabinet to install: 2020
// when it runs, 0 when there is none, 2099 when the cabinet fails its
// signature (it is deleted with the signature) or the installer cannot
// start.
int CTransaction::InstallComponents() {
  const component::ComponentEntry* cabinet = nullptr;
  for (const component::ComponentEntry& entry : components_.entries) {
    if (entry.action == component::kActionInstall && Storable(entry)) {
      cabinet = &entry;
      break;
    }
  }
  if (!cabinet) return 0;
  const std::wstring path = FolderPath(kComponentFolder) + L"\\" + AsWide(cabinet->name.c_str());
  if (notify_window()) {
    Notify(kNotifyDownloadBytes, 0);
    NotifyText(kNotifyMessageBox, L"The next step is to exit program and install the new components!");
  }
  if (HWND installer = FindWindowW(kInstallDialogClass, kInstallDialogTitle)) PostMessageW(installer, WM_QUIT, 0, 0);
  const std::wstring signature = SignaturePathFor(path.c_str());
  if (!VerifyDownloadSignature(path.c_str(), signature.c_str(), settings_.signing_key)) {
    DeleteFileW(path.c_str());
    DeleteFileW(signature.c_str());
    return service::kResultTransactionFailed;
  }
  // The program's name leads the command line, as the C runtime of the
  // started program expects; the cabinet follows in quotes.
  std::wstring command_line = std::wstring(kInstallerName) + L" \"" + path + L"\"";
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(kInstaller, &command_line[0], nullptr, nullptr, FALSE, kInheritCallerPriority, nullptr,
                      nullptr, &startup, &process)) {
    return service::kResultTransactionFailed;
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return service::kResultInstallerStarted;
}

}  // namespace wirelet
