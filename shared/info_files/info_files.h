// "Public.ini" and "Update.ini" in the folder "HalvexConfig" of the program
// folder: what the service keeps between runs.
//
// A file is lines "Key: value\r\n" in a fixed order, encoded as UTF-8 with
// the text's terminating zero, every byte (the zero too) scrambled with the
// service's scrambling key (ScrambleBytes). Readers take at most 512 bytes,
// find each key anywhere in the text (the first occurrence counts), cut each
// value to its field's width and take a field's default when its key is
// missing. Missing files are normal: every field has its default.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace halvex {

enum class InfoFileKind { kPublic = 1, kUpdate = 2 };

// Field widths in UTF-16 units, terminator included: a value holds at most
// one unit less.
constexpr size_t kClientIdUnits = 32;
constexpr size_t kVersionUnits = 16;
constexpr size_t kLastUpdateUnits = 32;
constexpr size_t kComponentFlagUnits = 4;

constexpr size_t kInfoFileReadLimit = 512;

constexpr char16_t kDefaultClientId[] = u"0";
constexpr char16_t kDefaultDefinitionVersion[] = u"2007121201";
constexpr char16_t kDefaultModuleVersion[] = u"2400200000";
constexpr char16_t kDefaultLastUpdate[] = u"0000-00-00";
constexpr char16_t kDefaultComponentFlag[] = u"0";

// The definition version of the shipped definition script ("script.txt"),
// which the installed "Update.ini" names.
constexpr char16_t kShippedDefinitionVersion[] = u"2007121201";

// The record of "Public.ini".
struct PublicInfo {
  std::u16string client_id = kDefaultClientId;  // "UID: "
};

// The record of "Update.ini".
struct UpdateInfo {
  std::u16string local_definition_version = kDefaultDefinitionVersion;  // "Locale-VirusDb-Version: "
  std::u16string target_definition_version;  // not read; written as "Locale-VirusDb-Version: "
  std::u16string local_module_version = kDefaultModuleVersion;  // "Module-Version: "
  std::u16string ad_version = kDefaultDefinitionVersion;        // "AD-Version: "
  std::u16string partner_version = kDefaultDefinitionVersion;   // "Partner-Version: "
  std::u16string subscribe_info_version = kDefaultDefinitionVersion;  // "Subscribe-Info-Version: "
  std::u16string last_update = kDefaultLastUpdate;              // "Last-Update: "
  std::u16string component_flag = kDefaultComponentFlag;        // "Need-Component: "
};

// ---- the file contents ------------------------------------------------------

// The scrambled bytes of a file. "Update.ini" carries the target definition
// version (the version the last download brought) as its definition version.
std::string EncodeInfoFile(const PublicInfo& info, uint8_t key);
std::string EncodeInfoFile(const UpdateInfo& info, uint8_t key);

// Fills every field from the scrambled bytes (at most the first 512 are
// looked at); fields whose key is missing get their defaults. The target
// definition version is left alone.
void DecodeInfoFile(std::string_view bytes, uint8_t key, PublicInfo* info);
void DecodeInfoFile(std::string_view bytes, uint8_t key, UpdateInfo* info);

// ---- the files ----------------------------------------------------------------

// program_folder ends with its separator; gives program_folder +
// "HalvexConfig" + separator + "Public.ini" or "Update.ini" (the separator
// is "\" on Windows and "/" in the native tools and tests).
std::u16string InfoFolderPath(std::u16string_view program_folder);
std::u16string InfoFilePath(std::u16string_view program_folder, InfoFileKind kind);

// A file that does not exist or cannot be opened gives the defaults and
// success. A read error gives the defaults and failure for "Update.ini"
// (whose component flag then keeps its value) and success for
// "Public.ini".
bool ReadInfoFile(std::u16string_view program_folder, PublicInfo* info, uint8_t key);
bool ReadInfoFile(std::u16string_view program_folder, UpdateInfo* info, uint8_t key);

// Creates the folder "HalvexConfig" when needed and replaces the file.
// Failure when the file cannot be created or written.
bool WriteInfoFile(std::u16string_view program_folder, const PublicInfo& info, uint8_t key);
bool WriteInfoFile(std::u16string_view program_folder, const UpdateInfo& info, uint8_t key);

#ifdef _WIN32
// The files of the running program's folder (GetProgramFolder), scrambled
// with the key of its "Service.ini".
bool ReadProgramInfoFile(PublicInfo* info);
bool ReadProgramInfoFile(UpdateInfo* info);
bool WriteProgramInfoFile(const PublicInfo& info);
bool WriteProgramInfoFile(const UpdateInfo& info);
#endif

// The program version shown for a module version: its first six characters
// with a "." after the first, second and fourth ("2400200000" gives
// "2.4.00.20"); a shorter version gives what there is, without a trailing
// point.
std::u16string DottedVersion(std::u16string_view module_version);

}  // namespace halvex
