// The files of a catalog folder that GET requests may fetch: removal tools
// under "tools/" and component cabinets under "components/", each with its
// signature at the same address plus ".sig". Nothing else of the catalog
// (its signing key, the feedback file, the definition releases) is served.
#pragma once

#include <string>

namespace content_server {

constexpr char kSigningKeyFile[] = "signing-key.pem";
constexpr char kSignatureSuffix[] = ".sig";

// The catalog-relative file a request path names: "tools/Killer.exe" for
// "/tools/Killer.exe". False for any other folder, an empty, hidden ("."
// first) or parent ("..") path segment, a backslash, or a control byte.
bool CatalogFileForPath(const std::string& request_path, std::string* relative);

// Splits "tools/Killer.exe.sig" into the signed file and true; a path
// without the suffix gives itself and false.
bool SplitSignaturePath(const std::string& relative, std::string* signed_file);

}  // namespace content_server
