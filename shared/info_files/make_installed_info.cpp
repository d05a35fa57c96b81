// Writes the information files a new installation starts with into a
// program folder: "Public.ini" with an empty client id (the server assigns
// one at the first exchange) and "Update.ini" naming the shipped definition
// script's version.
//
//   make_installed_info PROGRAM_FOLDER [SERVICE_INI]
#include <cstdio>
#include <string>

#include "shared/info_files/info_files.h"
#include "shared/service_settings/service_settings.h"
#include "shared/text/utf.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: make_installed_info PROGRAM_FOLDER [SERVICE_INI]\n");
    return 2;
  }
  std::u16string folder = halvex::Utf8ToUtf16(argv[1]);
  if (folder.empty() || folder.back() != u'/') folder.push_back(u'/');
  halvex::ServiceSettings settings;
  if (argc == 3) settings = halvex::ReadServiceSettings(halvex::Utf8ToUtf16(argv[2]));

  halvex::PublicInfo public_info;
  public_info.client_id.clear();
  halvex::UpdateInfo update_info;
  update_info.target_definition_version = halvex::kShippedDefinitionVersion;
  if (!halvex::WriteInfoFile(folder, public_info, settings.scramble_key) ||
      !halvex::WriteInfoFile(folder, update_info, settings.scramble_key)) {
    std::fprintf(stderr, "make_installed_info: cannot write into %s\n", argv[1]);
    return 1;
  }
  return 0;
}
