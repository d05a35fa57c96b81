/*
 * Turns the provisioning XML of a package into a checked PackageDescription.
 * ParsePackageDescription checks the location, has the XML parsed into an element tree and hands
 * the tree to Reader, which fills the caller's description as it walks. The Install part is read
 * in a pass of its own, because folders, shortcut targets and registry texts may refer to the
 * install folder. Folder names go through macro expansion and then the device path check, while
 * file and member names must each be a single plain name. The first problem ends the walk, and the
 * caller gets an empty description.
 */
#include "platform/wceload/package_description.h"

#include <algorithm>

#include "platform/wceload/xml_reader.h"
#include "shared/text/utf.h"

namespace halvex::wceload {
namespace {

// Counted in UTF-16 units after macro expansion. Expand applies it to shortcut targets and
// registry texts too, not just to paths.
constexpr size_t kMaxPathUnits = 250;
// Files and shortcuts share one such limit and registry values have another. Both are tested after
// adding, so 1000 entries pass and the 1001st fails.
constexpr size_t kMaxEntries = 1000;

// The backslash is not in this list; IsSafeFileName rejects it separately.
bool IsForbiddenUnit(char16_t c) {
  return c < 0x20 || c == u':' || c == u'*' || c == u'?' || c == u'"' || c == u'<' || c == u'>' || c == u'|' ||
         c == u'/';
}

// A missing attribute arrives as null and equals nothing, so callers need no null check of their
// own.
bool Equals(const std::string* value, std::string_view expected) { return value && *value == expected; }

// Folds ASCII letters only; other bytes must match exactly. Used for macro names, so %installdir%
// works like %InstallDir%.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// Writes straight into the caller's description, which must start out empty: the checks for a
// missing AppName or InstallDir and the %InstallDir% macro take an empty string to mean "not read
// yet".
class Reader {
 public:
  Reader(std::u16string_view location, PackageDescription* out, std::string* error)
      : location_(location), out_(out), error_(error) {}

  bool Read(const XmlElement& root) {
    if (root.name != "wap-provisioningdoc") return Fail("the root element is not wap-provisioningdoc");
    // The Install characteristic first: the other parts use %InstallDir%.
    for (const XmlElement& part : root.children)
      if (IsCharacteristic(part, "Install") && !ReadInstall(part)) return false;
    // Both are checked between the two passes, so the second pass can rely on a known install
    // folder.
    if (out_->app_name.empty()) return Fail("no AppName");
    if (out_->install_dir.empty()) return Fail("no InstallDir");
    for (const XmlElement& part : root.children) {
      if (part.name != "characteristic") return Fail("an element other than characteristic");
      const std::string* type = part.Attribute("type");
      // Already read by the first pass.
      if (Equals(type, "Install")) continue;
      if (Equals(type, "FileOperation")) {
        if (!ReadFileOperation(part)) return false;
      } else if (Equals(type, "Registry")) {
        if (!ReadRegistry(part)) return false;
      } else {
        return Fail("an unknown characteristic: " + (type ? *type : std::string("(no type)")));
      }
    }
    return true;
  }

 private:
  // Keeps the first message: text already in the error string is not replaced. Returns false so
  // that a caller can report and leave in one statement.
  bool Fail(const std::string& why) {
    if (error_ && error_->empty()) *error_ = why;
    return false;
  }

  static bool IsCharacteristic(const XmlElement& element, std::string_view type) {
    return element.name == "characteristic" && Equals(element.Attribute("type"), type);
  }

  // Copies plain text and replaces each %...% macro. With the location "\Storage Card",
  // "%CE1%\App" becomes "\Storage Card\Program Files\App"; with an empty location it becomes
  // "\Program Files\App". There is no escape for a literal percent sign: "100%" fails as
  // unterminated and "%%" as unknown.
  bool Expand(const std::string& text, std::u16string* out) {
    static const struct {
      std::string_view macro;
      const char16_t* path;
      bool on_location;
    } kMacros[] = {
        {"%CE1%", u"\\Program Files", true},
        {"%CE2%", u"\\Windows", false},
        {"%CE4%", u"\\Windows\\StartUp", false},
        {"%CE11%", u"\\Windows\\Start Menu\\Programs", false},
        {"%CE17%", u"\\Windows\\Start Menu", false},
    };
    out->clear();
    size_t pos = 0;
    while (pos < text.size()) {
      if (text[pos] != '%') {
        // When no further percent sign follows, find returns npos, the largest size_t, and min
        // turns it into the end of the text.
        const size_t next = std::min(text.find('%', pos), text.size());
        *out += Utf8ToUtf16(std::string_view(text).substr(pos, next - pos));
        pos = next;
        continue;
      }
      const size_t end = text.find('%', pos + 1);
      if (end == std::string::npos) return Fail("an unterminated macro in \"" + text + "\"");
      // The macro keeps both percent signs, as the names in the table do.
      const std::string_view macro = std::string_view(text).substr(pos, end - pos + 1);
      bool known = false;
      if (EqualsIgnoringCase(macro, "%InstallDir%")) {
        if (out_->install_dir.empty()) return Fail("%InstallDir% before the install folder is known");
        *out += out_->install_dir;
        known = true;
      }
      for (const auto& entry : kMacros) {
        if (known || !EqualsIgnoringCase(macro, entry.macro)) continue;
        // Only an entry marked on_location follows the package to a storage card; the others stay
        // in main memory.
        if (entry.on_location) *out += location_;
        *out += entry.path;
        known = true;
      }
      if (!known) return Fail("an unknown macro " + std::string(macro));
      pos = end + 1;
    }
    if (out->size() > kMaxPathUnits) return Fail("a path is too long: " + text);
    return true;
  }

  // Trailing backslashes are cut before the check, because IsSafeDevicePath would see an empty
  // last part: "\Windows\" is stored as "\Windows". A lone "\" is kept by the cut and then refused
  // as too short.
  bool ExpandPath(const std::string* text, std::u16string* out) {
    if (!text) return Fail("a folder without a name");
    if (!Expand(*text, out)) return false;
    while (out->size() > 1 && out->back() == u'\\') out->pop_back();
    if (!IsSafeDevicePath(*out)) return Fail("not a safe device path: " + *text);
    return true;
  }

  // A repeated parm replaces the earlier one. Leaving out SetupDLL means no setup library, but
  // giving it an empty value fails, since an empty string is not a file name.
  bool ReadInstall(const XmlElement& install) {
    for (const XmlElement& parm : install.children) {
      if (parm.name != "parm") return Fail("an Install entry that is not a parm");
      const std::string* name = parm.Attribute("name");
      const std::string* value = parm.Attribute("value");
      if (!name || !value) return Fail("an Install parm without name or value");
      if (*name == "AppName") {
        out_->app_name = Utf8ToUtf16(*value);
        if (!IsSafeFileName(out_->app_name)) return Fail("the AppName cannot name a folder");
      } else if (*name == "InstallDir") {
        if (!ExpandPath(value, &out_->install_dir)) return false;
      } else if (*name == "SetupDLL") {
        out_->setup_dll = Utf8ToUtf16(*value);
        if (!IsSafeFileName(out_->setup_dll)) return Fail("the SetupDLL is not a member name");
      }
      // Other Install parms (InstallPhase, counts) carry nothing we need.
    }
    return true;
  }

  // Keeps the order of first appearance and drops exact repeats. The comparison is case-sensitive,
  // so two spellings of a folder remain two entries.
  void AddFolder(const std::u16string& folder) {
    if (std::find(out_->folders.begin(), out_->folders.end(), folder) == out_->folders.end())
      out_->folders.push_back(folder);
  }

  bool ReadFileOperation(const XmlElement& operation) {
    for (const XmlElement& folder_element : operation.children) {
      if (folder_element.name != "characteristic") return Fail("a FileOperation entry that is not a characteristic");
      std::u16string folder;
      if (!ExpandPath(folder_element.Attribute("type"), &folder)) return false;
      AddFolder(folder);
      for (const XmlElement& entry : folder_element.children) {
        // Nothing to record: the folder was added before its entries were looked at.
        if (IsCharacteristic(entry, "MakeDir")) continue;
        // The single child is the action, Extract or Shortcut, that ReadFileEntry interprets.
        if (entry.name != "characteristic" || entry.children.size() != 1) return Fail("a malformed file entry");
        const std::string* name_text = entry.Attribute("type");
        if (!name_text) return Fail("a file without a name");
        const std::u16string name = Utf8ToUtf16(*name_text);
        if (!IsSafeFileName(name)) return Fail("not a plain file name: " + *name_text);
        if (!ReadFileEntry(folder, name, entry.children[0])) return false;
        if (out_->files.size() + out_->shortcuts.size() > kMaxEntries) return Fail("too many files");
      }
    }
    return true;
  }

  // Reads the parms before looking at the kind of action, so both kinds need a non-empty Source.
  // Parms with other names are ignored, and the last of a repeated name wins.
  bool ReadFileEntry(const std::u16string& folder, const std::u16string& name, const XmlElement& action) {
    std::string source, self_register;
    for (const XmlElement& parm : action.children) {
      const std::string* parm_name = parm.Attribute("name");
      const std::string* value = parm.Attribute("value");
      if (parm.name != "parm" || !parm_name || !value) return Fail("a malformed parm of a file");
      if (*parm_name == "Source") source = *value;
      if (*parm_name == "SelfRegister") self_register = *value;
    }
    if (source.empty()) return Fail("a file without a Source");
    if (IsCharacteristic(action, "Extract")) {
      // Only the exact text "1" asks for registration; any other value counts as no.
      PackageFile file{folder, name, Utf8ToUtf16(source), self_register == "1"};
      if (!IsSafeFileName(file.source)) return Fail("not a member name: " + source);
      out_->files.push_back(std::move(file));
      return true;
    }
    if (IsCharacteristic(action, "Shortcut")) {
      // The target is a command line that may hold quotes and arguments, so it is expanded but not
      // held to the form of a device path.
      PackageShortcut shortcut{folder, name, u""};
      if (!Expand(source, &shortcut.target)) return false;
      out_->shortcuts.push_back(std::move(shortcut));
      return true;
    }
    return Fail("a file entry that is neither Extract nor Shortcut");
  }

  // Splits "HKCU\Software\App" into the root and "Software\App". The prefix must match in case and
  // include its backslash.
  bool SplitKey(const std::string& text, PackageRegistryKey* key) {
    static const struct {
      std::string_view prefix;
      RegistryRoot root;
    } kRoots[] = {{"HKCU\\", RegistryRoot::kCurrentUser},
                  {"HKLM\\", RegistryRoot::kLocalMachine},
                  {"HKCR\\", RegistryRoot::kClassesRoot}};
    for (const auto& root : kRoots) {
      if (text.compare(0, root.prefix.size(), root.prefix) != 0) continue;
      key->root = root.root;
      key->key = Utf8ToUtf16(std::string_view(text).substr(root.prefix.size()));
      // The leading backslash lets the device path check serve for keys as well: it rejects empty
      // parts, "." and "..", and limits the lengths.
      const std::u16string with_separator = u"\\" + key->key;
      if (key->key.empty() || !IsSafeDevicePath(with_separator)) return Fail("a malformed registry key: " + text);
      return true;
    }
    return Fail("a registry key outside HKCU, HKLM and HKCR: " + text);
  }

  bool ReadRegistry(const XmlElement& registry) {
    for (const XmlElement& key_element : registry.children) {
      const std::string* key_text = key_element.Attribute("type");
      if (key_element.name != "characteristic" || !key_text) return Fail("a malformed registry key");
      PackageRegistryKey key;
      if (!SplitKey(*key_text, &key)) return false;
      // Recorded before its values are read, so a key without any values is still in the
      // description.
      out_->keys.push_back(key);
      for (const XmlElement& parm : key_element.children) {
        const std::string* name = parm.Attribute("name");
        const std::string* value = parm.Attribute("value");
        const std::string* type = parm.Attribute("datatype");
        if (parm.name != "parm" || !name || !value) return Fail("a malformed registry value");
        PackageRegistryValue entry;
        entry.root = key.root;
        entry.key = key.key;
        entry.name = Utf8ToUtf16(*name);
        // A parm without a datatype is a string, and its macros are expanded.
        if (!type || *type == "string") {
          if (!Expand(*value, &entry.text)) return false;
        } else if (*type == "integer") {
          // Ten digits are enough for 4294967295, the largest 32-bit number, and few enough that
          // stoull cannot overflow and throw. Signs and spaces fail here.
          if (value->empty() || value->size() > 10 ||
              !std::all_of(value->begin(), value->end(), [](char c) { return c >= '0' && c <= '9'; }))
            return Fail("not an integer: " + *value);
          const unsigned long long number = std::stoull(*value);
          // Ten digits can still be too many: 4294967296 passes the length test and is stopped
          // here.
          if (number > 0xFFFFFFFFull) return Fail("an integer out of range: " + *value);
          entry.is_number = true;
          entry.number = static_cast<uint32_t>(number);
        } else {
          return Fail("an unknown registry datatype: " + *type);
        }
        out_->values.push_back(std::move(entry));
        if (out_->values.size() > kMaxEntries) return Fail("too many registry values");
      }
    }
    return true;
  }

  // A copy of the location; the two pointers below belong to the caller, and error_ may be null.
  std::u16string location_;
  PackageDescription* out_;
  std::string* error_;
};

}  // namespace

bool IsSafeFileName(std::u16string_view name) {
  if (name.empty() || name.size() > 128 || name == u"." || name == u"..") return false;
  for (char16_t c : name)
    if (c == u'\\' || IsForbiddenUnit(c)) return false;
  // Win32 path handling drops trailing spaces and dots, so "a.txt." would end up naming "a.txt".
  return name.back() != u' ' && name.back() != u'.';
}

bool IsSafeDevicePath(std::u16string_view path) {
  if (path.size() < 2 || path[0] != u'\\' || path.size() > kMaxPathUnits) return false;
  size_t start = 1;
  // The bound includes path.size() so that a trailing separator gets one more round: for "\A\"
  // start reaches 3, the part is empty and the path fails. Without a trailing separator, start
  // ends at size + 1.
  while (start <= path.size()) {
    size_t end = path.find(u'\\', start);
    if (end == std::u16string_view::npos) end = path.size();
    if (!IsSafeFileName(path.substr(start, end - start))) return false;
    start = end + 1;
  }
  return true;
}

bool ParsePackageDescription(std::string_view xml, std::u16string_view location, PackageDescription* out,
                             std::string* error) {
  *out = PackageDescription();
  // The location is put in front of expanded paths, so it must itself be a device path. Empty
  // stands for main memory and skips the check.
  if (!location.empty() && !IsSafeDevicePath(location)) {
    if (error) *error = "not a storage card path";
    return false;
  }
  XmlElement root;
  if (!ParseXml(xml, &root, error)) return false;
  Reader reader(location, out, error);
  if (!reader.Read(root)) {
    *out = PackageDescription();
    return false;
  }
  return true;
}

}  // namespace halvex::wceload
