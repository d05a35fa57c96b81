// The content server's catalog folder: what it offers, kept by hand.
//
//   CATALOG/
//     definitions/VERSION/NAME.scrt   definition releases: one folder per
//                                     ten-digit version (2008013101), each
//                                     holding the scripts that bring a device
//                                     from the previous release to it, made
//                                     with `halvex-defs write-script`; every
//                                     name ends in "scrt"
//     tools/NAME/VERSION/FILE         removal tools: one folder per tool
//                                     (NAME is what the handset reports back
//                                     as installed), one per decimal VERSION,
//                                     holding the one program FILE and its
//                                     signature FILE.sig
//     components/FILE                 program components, offered to every
//                                     component request and served by GET
//                                     with FILE.sig: a cabinet (".cab") is
//                                     installed by the handset's installer
//                                     (the first one by name), any other
//                                     file is downloaded and kept
//     module-version.txt              optional: the module version the server
//                                     announces (ten digits); absent, the
//                                     handset's own is echoed (nothing new)
//     feedback.txt                    feedback and uninstall reasons, appended
//
// Names that are not plain file names (a separator, "." or "..", a leading
// dot) are never looked at, and a download address resolves only to a file
// inside tools/ or components/.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace content {

struct CatalogScript {
  std::string version;         // the release folder
  std::string name;            // the file name
  std::filesystem::path path;
  uint64_t size = 0;
};

struct CatalogComponent {
  std::string name;            // the file in components/
  bool install = false;        // a cabinet for the handset's installer
  uint64_t size = 0;
};

struct CatalogTool {
  std::string name;            // the tool's folder
  std::string version;         // its newest version folder
  std::string file;            // the program in it
  std::filesystem::path path;
  uint64_t size = 0;
};

class CCatalog {
 public:
  explicit CCatalog(std::filesystem::path root);

  const std::filesystem::path& root() const { return root_; }

  // Release versions, ascending (folders of ten digits only).
  std::vector<std::string> DefinitionVersions() const;
  // The newest release, or empty when there is none.
  std::string LatestDefinitionVersion() const;
  // The scripts of every release newer than local and not newer than
  // upper, releases ascending, names ascending within a release.
  std::vector<CatalogScript> ScriptsBetween(std::string_view local, std::string_view upper) const;
  // The script that "VERSION\NAME" (the File-Name of response 12) names.
  std::optional<CatalogScript> FindScript(std::u16string_view file_name) const;
  // The name a script goes by in response 12 and request 13.
  static std::u16string ScriptFileName(const CatalogScript& script);

  // Every tool with its newest version, names ascending; a tool whose name
  // or program holds "#" (the separator of the tool list) is left out.
  std::vector<CatalogTool> Tools() const;

  // Every component, names ascending. Names a component answer cannot
  // carry as they are (longer than 63 characters, or holding a blank,
  // a quote, "&", "<", ">", "%", "#" or "?") are left out, as are
  // signatures.
  std::vector<CatalogComponent> Components() const;

  // The file a GET path names ("/tools/NAME/VERSION/FILE" or
  // "/components/FILE", optionally with ".sig"), or nothing.
  std::optional<std::filesystem::path> ResolveDownload(std::string_view url_path) const;

  // The module version to announce, or empty.
  std::string ModuleVersion() const;

  // Appends one record to feedback.txt (callers serialise).
  bool AppendFeedback(std::string_view record) const;
  std::filesystem::path FeedbackPath() const;

 private:
  std::filesystem::path root_;
};

// True for a name that may stand for a file of the catalog: not empty, no
// "/" or "\", no leading ".", no control characters.
bool IsPlainName(std::string_view name);

// Ten-digit release version (the only release folder names used).
bool IsDefinitionVersion(std::string_view text);

// Compares decimal digit strings by value; non-digits count as smaller.
int CompareVersions(std::string_view a, std::string_view b);

}  // namespace content
