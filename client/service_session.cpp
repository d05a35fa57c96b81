/*
 * Takes one transaction of the service library through its life. StartTransaction loads the
 * library, has it create the object, hands over the parameter block and starts the work.
 * CancelTransaction only asks for an end, while EndTransaction destroys the object and frees the
 * library, and so belongs after the worker's end or a failed start. g_comm.library and
 * g_comm.object carry the transaction between the calls, and both must be null before the next
 * one.
 */
#include "client/service_session.h"

#include <string>

#include "shared/settings/settings_store.h"
#include "client/comm_state.h"
#include "shared/program_folder/program_folder.h"
#include "shared/service_settings/service_settings.h"
#include "shared/text/utf.h"

namespace {

constexpr wchar_t kServicePort[] = L":8297";
constexpr wchar_t kTransactionPath[] = L"/ZAZA_CS_AV/ZAZA2_3_80_12Servlet";
constexpr wchar_t kComponentPath[] = L"/ZAZA_USServlet";
constexpr wchar_t kConnectionFile[] = L"HXConfig.dat";
constexpr int32_t kClientVersion = 307;
constexpr uint32_t kTimeoutMs = 30000;

// Cuts text to fit: a 20-unit field takes 19 units and the terminator. N is deduced from the
// array, so it cannot disagree with the field.
template <size_t N>
void CopyUnits(char16_t (&field)[N], const std::wstring& text) {
  const size_t units = text.size() < N - 1 ? text.size() : N - 1;
  for (size_t i = 0; i < units; ++i) field[i] = static_cast<char16_t>(text[i]);
  field[units] = 0;
}

std::wstring ProgramFolder() {
  wchar_t folder[kProgramPathMax] = {};
  GetProgramFolder(folder);
  return folder;
}

// The connection HalvexPPC chose: its kind, proxy and destination network.
// A file that cannot be read leaves the fields as they are.
void CopyConnection(const std::wstring& folder, wirelet::TransactionParams* params) {
  ConnectionEntry entry = {};
  const std::wstring path = folder + kConnectionFile;
  if (!ReadConnectionFile(AsU16(path.c_str()), &entry)) return;
  // The copies below use the sizes of entry, so a field resized on one side alone would be overrun
  // or half filled; these checks stop the build instead.
  static_assert(sizeof params->connection_kind == sizeof entry.kind, "kind fields agree");
  static_assert(sizeof params->proxy == sizeof entry.proxy, "proxy fields agree");
  static_assert(sizeof params->destination == sizeof entry.destination, "destination fields agree");
  memcpy(params->connection_kind, entry.kind, sizeof entry.kind);
  memcpy(params->proxy, entry.proxy, sizeof entry.proxy);
  memcpy(&params->destination, entry.destination, sizeof entry.destination);
}

void FillParams(HWND view, int command, const FeedbackTexts& texts, wirelet::TransactionParams* params) {
  *params = wirelet::TransactionParams();
  const std::wstring folder = ProgramFolder();
  const std::string address = halvex::ReadProgramServiceSettings().server_address;
  // Each byte becomes one wide unit, which keeps an ASCII address intact.
  const std::wstring base(address.begin(), address.end());
  CopyUnits(params->primary_address, base + kServicePort + kTransactionPath);
  CopyUnits(params->component_address, base + kServicePort + kComponentPath);
  // The field has 32 bits, which is enough: window handles have only 32 significant bits on 64-bit
  // Windows too.
  params->notify_window = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(view));
  // The block was reset above, so an unreadable connection file leaves the defaults.
  CopyConnection(folder, params);
  params->client_version = kClientVersion;
  params->reserved = 1;
  params->timeout_ms = kTimeoutMs;
  params->command = command;
  params->mandatory = 0;
  params->silent = 0;
  CopyUnits(params->name, texts.name);
  CopyUnits(params->telephone, texts.telephone);
  CopyUnits(params->mail, texts.mail);
  CopyUnits(params->message, texts.message);
}

void ReleaseLibrary() {
  if (g_comm.library) FreeLibrary(g_comm.library);
  g_comm.library = nullptr;
}

}  // namespace

bool StartTransaction(HWND view, int command, const FeedbackTexts& texts) {
  if (g_comm.library || g_comm.object) return false;  // one transaction at a time
  // The full path keeps the loader from searching other folders for the name.
  g_comm.library = LoadLibraryW((ProgramFolder() + kServiceLibrary).c_str());
  if (!g_comm.library) return false;
  auto create = reinterpret_cast<wirelet::GetNewCommunicationClassFn>(
      GetProcAddress(g_comm.library, wirelet::kGetNewCommunicationClass));
  if (!create) {
    ReleaseLibrary();
    return false;
  }
  create(&g_comm.object);
  if (!g_comm.object) {
    ReleaseLibrary();
    return false;
  }
  FillParams(view, command, texts, &g_comm.params);
  g_comm.object->SetParams(g_comm.params);
  if (g_comm.object->Start() != 2000) {
    // The object exists by now, so it has to be destroyed before the library is freed.
    EndTransaction();
    return false;
  }
  g_comm.running = true;
  return true;
}

void CancelTransaction() {
  // Object and library stay in place; they go in EndTransaction.
  if (g_comm.object) g_comm.object->Cancel();
}

void EndTransaction() {
  if (g_comm.library) {
    auto destroy = reinterpret_cast<wirelet::DeleteNewCommunicationClassFn>(
        GetProcAddress(g_comm.library, wirelet::kDeleteNewCommunicationClass));
    // Must come before ReleaseLibrary, since the object's code lies in the library.
    if (destroy && g_comm.object) destroy(&g_comm.object);
  }
  // An object whose library has no delete export cannot be destroyed from
  // here (its class has no virtual destructor); it is let go.
  g_comm.object = nullptr;
  ReleaseLibrary();
}
