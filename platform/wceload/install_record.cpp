#include "platform/wceload/install_record.h"

#include <string_view>

#include "shared/text/utf.h"

namespace halvex::wceload {
namespace {

constexpr DWORD kMaxRecordBytes = 1 << 20;

std::string Utf8(const std::wstring& text) { return Utf16ToUtf8(std::u16string_view(AsU16(text.c_str()), text.size())); }

std::wstring Wide(std::string_view text) {
  const std::u16string units = Utf8ToUtf16(text);
  return std::wstring(AsWide(units.c_str()), units.size());
}

std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t start = 0;
  for (;;) {
    const size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
    if (tab == std::string_view::npos) return fields;
    start = tab + 1;
  }
}

bool ReadWholeFile(const std::wstring& path, std::string* bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size;
  bool ok = GetFileSizeEx(file, &size) && size.QuadPart <= kMaxRecordBytes;
  if (ok) {
    bytes->resize(static_cast<size_t>(size.QuadPart));
    DWORD read = 0;
    ok = bytes->empty() || (ReadFile(file, &(*bytes)[0], static_cast<DWORD>(bytes->size()), &read, nullptr) &&
                            read == bytes->size());
  }
  CloseHandle(file);
  return ok;
}

bool ReadLine(std::string_view line, InstallRecord* record) {
  const std::vector<std::string_view> f = Fields(line);
  const std::string_view kind = f[0];
  if (kind == "app" && f.size() == 2) {
    record->app_name = Wide(f[1]);
  } else if (kind == "installdir" && f.size() == 2) {
    record->install_dir = Wide(f[1]);
  } else if (kind == "ownsdir" && f.size() == 1) {
    record->owns_install_dir = true;
  } else if (kind == "setup" && f.size() == 1) {
    record->has_setup_library = true;
  } else if (kind == "dir" && f.size() == 2) {
    record->folders.push_back(Wide(f[1]));
  } else if (kind == "file" && f.size() == 2) {
    record->files.push_back(Wide(f[1]));
  } else if (kind == "selfreg" && f.size() == 2) {
    record->registered.push_back(Wide(f[1]));
  } else if ((kind == "key" && f.size() == 3) || (kind == "value" && f.size() == 4)) {
    HKEY root = RootByName(Wide(f[1]));
    if (!root) return false;
    record->registry.push_back({root, Wide(f[2]), kind == "value" ? Wide(f[3]) : std::wstring()});
  } else {
    return false;
  }
  return true;
}

}  // namespace

const wchar_t* RootName(HKEY root) {
  if (root == HKEY_CURRENT_USER) return L"HKCU";
  if (root == HKEY_LOCAL_MACHINE) return L"HKLM";
  if (root == HKEY_CLASSES_ROOT) return L"HKCR";
  return L"";
}

HKEY RootByName(const std::wstring& name) {
  if (name == L"HKCU") return HKEY_CURRENT_USER;
  if (name == L"HKLM") return HKEY_LOCAL_MACHINE;
  if (name == L"HKCR") return HKEY_CLASSES_ROOT;
  return nullptr;
}

std::wstring RecordFolder(const std::wstring& app_name) { return L"\\Windows\\AppMgr\\" + app_name; }

bool WriteRecord(const InstallRecord& r) {
  std::string text = "app\t" + Utf8(r.app_name) + "\ninstalldir\t" + Utf8(r.install_dir) + "\n";
  if (r.owns_install_dir) text += "ownsdir\n";
  if (r.has_setup_library) text += "setup\n";
  for (const auto& folder : r.folders) text += "dir\t" + Utf8(folder) + "\n";
  for (const auto& file : r.files) text += "file\t" + Utf8(file) + "\n";
  for (const auto& server : r.registered) text += "selfreg\t" + Utf8(server) + "\n";
  for (const auto& key : r.registry) {
    const std::string root = Utf8(RootName(key.root));
    if (key.value.empty())
      text += "key\t" + root + "\t" + Utf8(key.path) + "\n";
    else
      text += "value\t" + root + "\t" + Utf8(key.path) + "\t" + Utf8(key.value) + "\n";
  }
  const std::wstring path = RecordFolder(r.app_name) + L"\\install.txt";
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
                  written == text.size();
  return CloseHandle(file) && ok;
}

bool ReadRecord(const std::wstring& app_name, InstallRecord* record) {
  *record = InstallRecord();
  std::string bytes;
  if (!ReadWholeFile(RecordFolder(app_name) + L"\\install.txt", &bytes)) return false;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    if (end > start && !ReadLine(std::string_view(bytes).substr(start, end - start), record)) return false;
    start = end + 1;
  }
  return record->app_name == app_name && !record->install_dir.empty();
}

}  // namespace halvex::wceload
