#include "app/shell/version_texts.h"

#include "app/shell/shell_state.h"

namespace {

// The values "Update.ini" and "Public.ini" hold when they cannot be read.
constexpr wchar_t kDefaultDefinitionVersion[] = L"2007121201";
constexpr wchar_t kDefaultModuleVersion[] = L"2400200000";
constexpr wchar_t kDefaultClientId[] = L"0";

}  // namespace

void DottedModuleVersion(const wchar_t* module_version, wchar_t* out, size_t units) {
  size_t written = 0;
  for (size_t i = 0; i < 6 && module_version[i] && written + 1 < units; ++i) {
    out[written++] = module_version[i];
    if ((i == 0 || i == 1 || i == 3) && module_version[i + 1] && written + 1 < units) out[written++] = L'.';
  }
  if (units) out[written] = 0;
}

// The information-file readers are not part of this program yet; until
// they are, the texts are the files' documented defaults.
void ReadVersionTexts() {
  CopyText(g_shell.version, kVersionTextUnits, kDefaultDefinitionVersion);
  DottedModuleVersion(kDefaultModuleVersion, g_shell.programVersion, kVersionTextUnits);
  CopyText(g_shell.clientId, kClientIdUnits, kDefaultClientId);
}
