/*
 * Reads and writes two small settings files kept as scrambled "key: value" lines. Tables of field
 * rules drive both directions: reading unscrambles the bytes, cuts them at the first zero and
 * looks up each key, while writing appends the lines in table order, adds a zero and scrambles.
 * Values are cut to their field's width both ways. A field whose key is missing gets its default,
 * so a decoded record has no stale value in a listed field.
 */
#include "shared/info_files/info_files.h"

#include <cerrno>
#include <cstdio>

#include "shared/messages/find_field.h"
#include "shared/messages/scramble.h"
#include "shared/messages/text_cut.h"
#include "shared/service_settings/portable_file.h"
#include "shared/text/utf.h"

#ifdef _WIN32
#include <direct.h>
#else
#include <sys/stat.h>
#endif

namespace halvex {
namespace {

#ifdef _WIN32
constexpr char16_t kSeparator = u'\\';
#else
constexpr char16_t kSeparator = u'/';
#endif

constexpr char16_t kLineEnd[] = u"\r\n";

// One field of a record: its key, width and default.
template <typename Record>
struct FieldRule {
  // Includes the colon and the blank, since the same text is searched for when reading and written
  // out when saving.
  const char16_t* key;
  std::u16string Record::*field;
  // Counted with room for a terminating zero, so a cut value is always shorter than this.
  size_t width;
  const char16_t* fallback;
};

constexpr FieldRule<PublicInfo> kPublicFields[] = {
    {u"UID: ", &PublicInfo::client_id, kClientIdUnits, kDefaultClientId},
};

// In file order. The definition version is read into the local version and
// written from the target version.
constexpr FieldRule<UpdateInfo> kUpdateFields[] = {
    {u"Locale-VirusDb-Version: ", &UpdateInfo::local_definition_version, kVersionUnits, kDefaultDefinitionVersion},
    {u"Module-Version: ", &UpdateInfo::local_module_version, kVersionUnits, kDefaultModuleVersion},
    {u"AD-Version: ", &UpdateInfo::ad_version, kVersionUnits, kDefaultDefinitionVersion},
    {u"Partner-Version: ", &UpdateInfo::partner_version, kVersionUnits, kDefaultDefinitionVersion},
    {u"Subscribe-Info-Version: ", &UpdateInfo::subscribe_info_version, kVersionUnits, kDefaultDefinitionVersion},
    {u"Last-Update: ", &UpdateInfo::last_update, kLastUpdateUnits, kDefaultLastUpdate},
    {u"Need-Component: ", &UpdateInfo::component_flag, kComponentFlagUnits, kDefaultComponentFlag},
};

// The text of a file, NUL excluded, from its scrambled bytes.
std::u16string UnscrambledText(std::string_view bytes, uint8_t key) {
  std::string plain(bytes.substr(0, kInfoFileReadLimit));
  ScrambleBytes(&plain, key);
  // The writer ends the text with a zero before scrambling, so the zero shows up again only after
  // unscrambling. Anything behind it is ignored.
  const size_t zero = plain.find('\0');
  if (zero != std::string::npos) plain.resize(zero);
  return Utf8ToUtf16(plain);
}

template <typename Record, size_t N>
void FillFields(std::u16string_view text, const FieldRule<Record> (&rules)[N], Record* record) {
  for (const auto& rule : rules) {
    FoundField found;
    if (FindField(text, rule.key, kLineEnd, 0, &found)) {
      record->*rule.field = CutToWidth(found.value, rule.width);
    } else {
      record->*rule.field = rule.fallback;
    }
  }
}

template <typename Record, size_t N>
void FillDefaults(const FieldRule<Record> (&rules)[N], Record* record, std::u16string Record::*keep = nullptr) {
  for (const auto& rule : rules) {
    // The field named by keep is left as the caller had it. The default null pointer matches no
    // rule, so then every field is reset.
    if (rule.field != keep) record->*rule.field = rule.fallback;
  }
}

// UTF-8 with the terminating zero, scrambled.
std::string Scrambled(const std::u16string& text, uint8_t key) {
  std::string bytes = Utf16ToUtf8(text);
  // Added before scrambling so that the reader finds it again once the bytes are unscrambled.
  bytes.push_back('\0');
  ScrambleBytes(&bytes, key);
  return bytes;
}

void AppendLine(std::u16string* text, const char16_t* key, const std::u16string& value, size_t width) {
  text->append(key);
  text->append(CutToWidth(value, width));
  text->append(kLineEnd);
}

// kMissing covers any failure to open the file, and kFailed a read error after it opened. The
// Update.ini reader treats the two differently.
enum class ReadOutcome { kMissing, kFailed, kRead };

ReadOutcome ReadInfoBytes(std::u16string_view program_folder, InfoFileKind kind, std::string* bytes) {
  const std::u16string path = InfoFilePath(program_folder, kind);
  FILE* file = OpenFileU16(path.c_str(), "rb");
  if (!file) return ReadOutcome::kMissing;
  char buffer[kInfoFileReadLimit];
  // Bytes past the limit are never read. A short count is normal for a small file, so only ferror
  // tells a failure, and it has to be asked before the file is closed.
  const size_t count = fread(buffer, 1, sizeof buffer, file);
  const bool failed = ferror(file) != 0;
  fclose(file);
  if (failed) return ReadOutcome::kFailed;
  bytes->assign(buffer, count);
  return ReadOutcome::kRead;
}

bool MakeFolder(const std::u16string& path) {
#ifdef _WIN32
  // A folder that already exists counts as success. Only the last level is created, so the program
  // folder itself must exist.
  return _wmkdir(AsWide(path.c_str())) == 0 || errno == EEXIST;
#else
  return mkdir(Utf16ToUtf8(path).c_str(), 0777) == 0 || errno == EEXIST;
#endif
}

bool WriteInfoBytes(std::u16string_view program_folder, InfoFileKind kind, const std::string& bytes) {
  if (!MakeFolder(InfoFolderPath(program_folder))) return false;
  const std::u16string path = InfoFilePath(program_folder, kind);
  FILE* file = OpenFileU16(path.c_str(), "wb");
  if (!file) return false;
  const bool written = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // Closed even after a short write. The result of fclose counts too, because buffered bytes may
  // reach the disk only then.
  const bool closed = fclose(file) == 0;
  return written && closed;
}

}  // namespace

std::string EncodeInfoFile(const PublicInfo& info, uint8_t key) {
  std::u16string text;
  AppendLine(&text, kPublicFields[0].key, info.client_id, kClientIdUnits);
  return Scrambled(text, key);
}

std::string EncodeInfoFile(const UpdateInfo& info, uint8_t key) {
  std::u16string text;
  for (const auto& rule : kUpdateFields) {
    // Decoding never sets target_definition_version, so a caller that reads a record and writes it
    // back must fill it in first. The next read then returns that value as the local version.
    const bool definition = rule.field == &UpdateInfo::local_definition_version;
    AppendLine(&text, rule.key, definition ? info.target_definition_version : info.*rule.field, rule.width);
  }
  return Scrambled(text, key);
}

void DecodeInfoFile(std::string_view bytes, uint8_t key, PublicInfo* info) {
  FillFields(UnscrambledText(bytes, key), kPublicFields, info);
}

void DecodeInfoFile(std::string_view bytes, uint8_t key, UpdateInfo* info) {
  FillFields(UnscrambledText(bytes, key), kUpdateFields, info);
}

std::u16string InfoFolderPath(std::u16string_view program_folder) {
  // No separator is put in between, so program_folder has to end with one.
  return std::u16string(program_folder) + u"HalvexConfig";
}

std::u16string InfoFilePath(std::u16string_view program_folder, InfoFileKind kind) {
  std::u16string path = InfoFolderPath(program_folder);
  path.push_back(kSeparator);
  path += kind == InfoFileKind::kPublic ? u"Public.ini" : u"Update.ini";
  return path;
}

bool ReadInfoFile(std::u16string_view program_folder, PublicInfo* info, uint8_t key) {
  std::string bytes;
  // Missing and unreadable files are treated alike here: the record gets its defaults and the call
  // still returns true.
  if (ReadInfoBytes(program_folder, InfoFileKind::kPublic, &bytes) != ReadOutcome::kRead) {
    FillDefaults(kPublicFields, info);
    return true;
  }
  DecodeInfoFile(bytes, key, info);
  return true;
}

bool ReadInfoFile(std::u16string_view program_folder, UpdateInfo* info, uint8_t key) {
  std::string bytes;
  switch (ReadInfoBytes(program_folder, InfoFileKind::kUpdate, &bytes)) {
    case ReadOutcome::kMissing:
      FillDefaults(kUpdateFields, info);
      return true;
    case ReadOutcome::kFailed:
      // After a read error the component flag keeps the value the caller passed in, while the
      // other listed fields get defaults and the call returns false.
      FillDefaults(kUpdateFields, info, &UpdateInfo::component_flag);
      return false;
    case ReadOutcome::kRead:
      break;
  }
  DecodeInfoFile(bytes, key, info);
  return true;
}

bool WriteInfoFile(std::u16string_view program_folder, const PublicInfo& info, uint8_t key) {
  return WriteInfoBytes(program_folder, InfoFileKind::kPublic, EncodeInfoFile(info, key));
}

bool WriteInfoFile(std::u16string_view program_folder, const UpdateInfo& info, uint8_t key) {
  return WriteInfoBytes(program_folder, InfoFileKind::kUpdate, EncodeInfoFile(info, key));
}

std::u16string DottedVersion(std::u16string_view module_version) {
  std::u16string dotted;
  const size_t count = module_version.size() < 6 ? module_version.size() : 6;
  for (size_t i = 0; i < count; ++i) {
    if (module_version[i] == 0) break;
    if ((i == 1 || i == 2 || i == 4) && !dotted.empty()) dotted.push_back(u'.');
    dotted.push_back(module_version[i]);
  }
  return dotted;
}

}  // namespace halvex
