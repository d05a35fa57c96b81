/*
 * Reads the catalog folder afresh on every call and turns it into sorted lists of scripts, tools
 * and components, or into the path of one file. Nothing is cached, so files added while the server
 * runs show up in the next answer. Listings go through ListNames, which drops names that are not
 * plain, and names taken from a request pass the same check before they become part of a path.
 * File system errors are not thrown by these checks but read as absent entries or size 0.
 */
#include "tools/halvex-content-server/responder/catalog.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <system_error>

#include "shared/text/utf.h"

namespace content {
namespace fs = std::filesystem;
namespace {

constexpr char kDefinitions[] = "definitions";
constexpr char kTools[] = "tools";
constexpr char kComponents[] = "components";
constexpr char kModuleVersionFile[] = "module-version.txt";
constexpr char kFeedbackFile[] = "feedback.txt";
// Has no dot, so any name ending in these four letters counts as a script.
constexpr char kScriptEnding[] = "scrt";
constexpr char kSignatureEnding[] = ".sig";

bool EndsWith(std::string_view text, std::string_view ending) {
  return text.size() >= ending.size() && text.substr(text.size() - ending.size()) == ending;
}

bool IsDecimal(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Names of the entries of folder that pass keep, ascending; nothing for a
// folder that cannot be listed.
template <typename Keep>
std::vector<std::string> ListNames(const fs::path& folder, Keep keep) {
  std::vector<std::string> names;
  std::error_code ec;
  // The error_code overloads make a missing folder an empty list instead of an exception; an error
  // midway ends the loop with the names found so far.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (IsPlainName(name) && keep(*it)) names.push_back(name);
  }
  // Directory order is unspecified, and callers rely on ascending names.
  std::sort(names.begin(), names.end());
  return names;
}

bool IsFolder(const fs::directory_entry& entry) {
  std::error_code ec;
  return entry.is_directory(ec);
}

bool IsFile(const fs::directory_entry& entry) {
  std::error_code ec;
  return entry.is_regular_file(ec);
}

uint64_t SizeOf(const fs::path& path) {
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  // A file that vanished since it was listed reports size 0, the same as an empty one.
  return ec ? 0 : size;
}

// Splits a path on "/" into its parts; false for an empty part.
bool SplitPath(std::string_view path, std::vector<std::string_view>* parts) {
  // "a/b" gives "a" and "b". "a//b" fails on the empty middle part, and "a/" fails at the check
  // after the prefix is removed. The parts are views into the caller's text, which must outlive
  // them.
  while (!path.empty()) {
    const size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    if (part.empty()) return false;
    parts->push_back(part);
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
    if (path.empty()) return false;
  }
  return true;
}

}  // namespace

bool IsPlainName(std::string_view name) {
  // Refusing a leading dot also covers "." and "..", so a plain name cannot climb out of its
  // folder.
  if (name.empty() || name.front() == '.') return false;
  for (char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || byte < 0x20 || byte == 0x7F) return false;
  }
  return true;
}

// The fixed length makes text order equal to numeric order, which lets LatestDefinitionVersion
// take the last sorted name.
bool IsDefinitionVersion(std::string_view text) { return text.size() == 10 && IsDecimal(text); }

int CompareVersions(std::string_view a, std::string_view b) {
  const bool a_ok = IsDecimal(a);
  const bool b_ok = IsDecimal(b);
  // Two non-decimal texts compare as equal, and one alone is the smaller. An empty local version
  // is thus older than every release.
  if (!a_ok || !b_ok) return a_ok == b_ok ? 0 : (a_ok ? 1 : -1);
  while (a.size() > 1 && a.front() == '0') a.remove_prefix(1);
  while (b.size() > 1 && b.front() == '0') b.remove_prefix(1);
  // With leading zeros gone, the longer number is the larger, and equal lengths compare as text:
  // "007" against "10" becomes "7" against "10" and gives -1. No conversion to an integer means no
  // overflow.
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return a < b ? -1 : (a > b ? 1 : 0);
}

CCatalog::CCatalog(fs::path root) : root_(std::move(root)) {}

std::vector<std::string> CCatalog::DefinitionVersions() const {
  return ListNames(root_ / kDefinitions,
                   [](const fs::directory_entry& e) { return IsFolder(e) && IsDefinitionVersion(e.path().filename().string()); });
}

std::string CCatalog::LatestDefinitionVersion() const {
  const std::vector<std::string> versions = DefinitionVersions();
  return versions.empty() ? std::string() : versions.back();
}

std::vector<CatalogScript> CCatalog::ScriptsBetween(std::string_view local, std::string_view upper) const {
  std::vector<CatalogScript> scripts;
  for (const std::string& version : DefinitionVersions()) {
    // The range leaves out local and includes upper. With releases 2008010101, 2008013101 and
    // 2008020101, local 2008010101 and upper 2008013101 select only 2008013101.
    if (CompareVersions(version, local) <= 0 || CompareVersions(version, upper) > 0) continue;
    const fs::path folder = root_ / kDefinitions / version;
    for (const std::string& name : ListNames(folder, [](const fs::directory_entry& e) {
           return IsFile(e) && EndsWith(e.path().filename().string(), kScriptEnding);
         })) {
      scripts.push_back({version, name, folder / name, SizeOf(folder / name)});
    }
  }
  return scripts;
}

std::optional<CatalogScript> CCatalog::FindScript(std::u16string_view file_name) const {
  const std::string name = halvex::Utf16ToUtf8(file_name);
  const size_t slash = name.find('\\');
  if (slash == std::string::npos) return std::nullopt;
  const std::string version = name.substr(0, slash);
  const std::string file = name.substr(slash + 1);
  // Reverses ScriptFileName for text that comes from a request, so both halves are checked before
  // a path is built. The split is at the first backslash; a further one fails IsPlainName.
  if (!IsDefinitionVersion(version) || !IsPlainName(file) || !EndsWith(file, kScriptEnding)) return std::nullopt;
  const fs::path path = root_ / kDefinitions / version / file;
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return std::nullopt;
  return CatalogScript{version, file, path, SizeOf(path)};
}

std::u16string CCatalog::ScriptFileName(const CatalogScript& script) {
  return halvex::Utf8ToUtf16(script.version + "\\" + script.name);
}

std::vector<CatalogTool> CCatalog::Tools() const {
  std::vector<CatalogTool> tools;
  const fs::path folder = root_ / kTools;
  for (const std::string& name : ListNames(folder, IsFolder)) {
    std::vector<std::string> versions = ListNames(folder / name, [](const fs::directory_entry& e) {
      return IsFolder(e) && IsDecimal(e.path().filename().string());
    });
    // ListNames sorts as text, which puts "10" before "9"; sorting again by value makes back() the
    // newest version.
    std::sort(versions.begin(), versions.end(),
              [](const std::string& a, const std::string& b) { return CompareVersions(a, b) < 0; });
    if (versions.empty()) continue;
    const fs::path version_folder = folder / name / versions.back();
    const std::vector<std::string> files = ListNames(version_folder, [](const fs::directory_entry& e) {
      return IsFile(e) && !EndsWith(e.path().filename().string(), kSignatureEnding);
    });
    if (files.size() != 1) continue;  // one program per version, or the entry is not offered
    // "#" separates the parts of a tool's line in the tool list.
    if ((name + files[0]).find('#') != std::string::npos) continue;
    tools.push_back({name, versions.back(), files[0], version_folder / files[0], SizeOf(version_folder / files[0])});
  }
  return tools;
}

std::vector<CatalogComponent> CCatalog::Components() const {
  constexpr size_t kLongestName = 63;  // what the handset keeps of a name
  constexpr char kCabinetEnding[] = ".cab";
  std::vector<CatalogComponent> components;
  const fs::path folder = root_ / kComponents;
  for (const std::string& name : ListNames(folder, IsFile)) {
    if (EndsWith(name, kSignatureEnding) || name.size() > kLongestName) continue;
    if (name.find_first_of(" \"'&<>%#?") != std::string::npos) continue;
    std::string lower(name);
    // Only the copy is lowered, so "A.CAB" counts as a cabinet while the listed name keeps its
    // case. The unsigned parameter matters because tolower is undefined for negative values.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    components.push_back({name, EndsWith(lower, kCabinetEnding), SizeOf(folder / name)});
  }
  return components;
}

std::optional<fs::path> CCatalog::ResolveDownload(std::string_view url_path) const {
  // A query or fragment is cut first: "/components/a.cab?x=1" is looked up as "/components/a.cab".
  const size_t query = url_path.find_first_of("?#");
  if (query != std::string_view::npos) url_path = url_path.substr(0, query);
  if (url_path.empty() || url_path.front() != '/') return std::nullopt;
  std::vector<std::string_view> parts;
  if (!SplitPath(url_path.substr(1), &parts)) return std::nullopt;
  for (std::string_view part : parts) {
    if (!IsPlainName(part)) return std::nullopt;
  }
  // A tool address has exactly four parts with a decimal version third, as in
  // "/tools/Killer/12/k.exe". Signatures fit the same shapes because ".sig" belongs to the last
  // part.
  const bool tool = parts.size() == 4 && parts[0] == kTools && IsDecimal(parts[2]);
  const bool component = parts.size() == 2 && parts[0] == kComponents;
  if (!tool && !component) return std::nullopt;
  fs::path path = root_;
  for (std::string_view part : parts) path /= std::string(part);
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return std::nullopt;
  return path;
}

std::string CCatalog::ModuleVersion() const {
  std::ifstream in(root_ / kModuleVersionFile);
  std::string line;
  if (!in || !std::getline(in, line)) return std::string();
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
  // Only the first line counts, with trailing blanks and carriage returns removed; if anything but
  // digits remains, no version is announced.
  return IsDecimal(line) ? line : std::string();
}

bool CCatalog::AppendFeedback(std::string_view record) const {
  std::ofstream out(FeedbackPath(), std::ios::app | std::ios::binary);
  if (!out) return false;
  out.write(record.data(), static_cast<std::streamsize>(record.size()));
  // Flushing before the state is tested lets a failed write, such as on a full disk, show in the
  // result.
  out.flush();
  return static_cast<bool>(out);
}

fs::path CCatalog::FeedbackPath() const { return root_ / kFeedbackFile; }

}  // namespace content
