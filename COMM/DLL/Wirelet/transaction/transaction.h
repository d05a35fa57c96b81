// CTransaction: one run of the service library. The caller's window thread
// calls the four operations; the worker thread runs the commands, one
// after another as the server's responses direct, and keeps the caller's
// window informed with the notify message.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "COMM/DLL/Wirelet/boundary/download_progress.h"
#include "COMM/DLL/Wirelet/boundary/wirelet.h"
#include "COMM/DLL/Wirelet/component/component_response.h"
#include "COMM/DLL/Wirelet/device/device_identity.h"
#include "COMM/DLL/Wirelet/device/device_services.h"
#include "COMM/DLL/Wirelet/protocol/request_builder.h"
#include "COMM/DLL/Wirelet/protocol/response_parser.h"
#include "COMM/DLL/Wirelet/transport/http_client.h"
#include "COMM/DLL/Wirelet/transport/service_transport.h"
#include "shared/service_settings/service_settings.h"

namespace wirelet {

// One tool of response 27 kept for its download.
struct ToolDownload {
  uint32_t size = 0;
  std::wstring file_name;
  std::wstring address;
};

// True when ReportError shows a message for result.
bool HasResultMessage(int result);

class CTransaction final : public CWIRELET {
 public:
  CTransaction();
  ~CTransaction();
  CTransaction(const CTransaction&) = delete;
  CTransaction& operator=(const CTransaction&) = delete;

  int Start() override;
  void SetParams(TransactionParams params) override;
  uint32_t GetProgress(uint32_t current_bytes) override;
  void Cancel() override;

  // What DeleteNewCommunicationClass does before freeing the object.
  void Release();

 private:
  static DWORD WINAPI WorkerThread(void* self);

  // The driver and its steps (run_transaction.cpp).
  int RunTransaction();
  int RunCommand(int32_t command);
  int CheckDevice();
  void CollectRequestTexts();
  service::RequestInput BaseRequest(int32_t command) const;
  int ExchangeCurrentCommand(std::u16string* text);
  int ExchangeRequest(const std::string& request, std::u16string* text);
  int FollowUp();
  int Declined();
  int VersionDecision();
  int NothingMore();
  int FeedbackSent();
  int SaveClientId();
  int ReasonSent();
  int Resume();
  bool SavePublicInfo();
  bool SaveUpdateInfo();
  int ResultOfStep(int result);
  // Sets the result and shows its message once (report_error.cpp).
  void ReportError();
  void ShowBroadcasts();

  // Definition and tool downloads (definition_download.cpp, tool_download.cpp).
  int DownloadDefinitions();
  int DownloadDefinitionFile(size_t index);
  void FinishDefinitions();
  int ReportInstalledTools();
  int ToolQuestion();
  int DownloadTools();
  bool DownloadOneTool(const ToolDownload& tool, const std::wstring& folder);
  int DownloadToFile(const std::wstring& url, int method, const std::string& body, const std::wstring& path,
                     bool report_progress);
  void ReadInstalledTools();

  // The component update (component_update.cpp).
  int UpdateComponents();
  int RunComponentUpdate();
  int ReadComponentDevice();
  int ExchangeComponents();
  int ComponentQuestion();
  int DownloadComponents();
  int DownloadComponent(const component::ComponentEntry& entry, const std::wstring& folder);
  int KeepComponents(const std::vector<const component::ComponentEntry*>& fetched);
  int InstallComponents();

  // The caller's window (notify.cpp).
  HWND notify_window() const;
  bool silent() const { return params_.silent != 0; }
  bool running() const { return running_ != 0; }
  LRESULT Notify(NotifyCode code, LPARAM lparam) const;
  void NotifyText(NotifyCode code, const wchar_t* text) const;
  void Status(const wchar_t* text) const;
  int32_t Ask(const std::u16string& prompt, int32_t preset) const;

  // The client whose waits Cancel ends; null between exchanges. A client
  // set after a cancel is cancelled at once.
  void SetCurrentClient(CHttpClient* client);
  void SetCurrentTransport(CHttpServiceTransport* transport);

  std::wstring FolderPath(const wchar_t* name) const;
  std::u16string ProgramFolder() const;

  TransactionParams params_ = {};
  wchar_t program_folder_[MAX_PATH] = {};
  halvex::ServiceSettings settings_;
  DeviceIdentity identity_ = {};
  wchar_t sms_center_[kSmsCenterUnits] = {};

  struct RequestTexts {
    std::u16string machine, imei, imsi, sms_center, connection_kind;
    std::u16string name, mail, telephone, message;
    uint64_t partner_number = 0;
  } texts_;
  service::ServiceValues values_;
  service::ServiceResponse response_;
  std::vector<service::DefinitionFile> definitions_;
  std::vector<ToolDownload> tools_;
  std::vector<service::InstalledTool> installed_tools_;
  component::ComponentList components_;

  HANDLE thread_ = nullptr;
  HMODULE module_ = nullptr;  // the worker's reference to the library
  volatile LONG running_ = 1;
  int32_t command_ = 0;       // the command the next run sends
  int32_t started_command_ = 0;
  int result_ = 0;
  bool reported_ = false;
  bool first_component_check_ = true;
  bool component_mode_ = false;  // the component exchange: its address, no scrambling
  TransactionResult final_ = {};

  // Download state read by GetProgress on the caller's thread.
  volatile LONG mode_ = 0;
  uint64_t done_before_ = 0;
  uint64_t total_length_ = 0;
  size_t current_index_ = 0;

  CRITICAL_SECTION client_lock_;
  CHttpClient* client_ = nullptr;
  CHttpServiceTransport* transport_ = nullptr;
};

}  // namespace wirelet
