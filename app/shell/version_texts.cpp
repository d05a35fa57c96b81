/*
 * Fills three fixed-size texts of g_shell from two records; the type of the record passed to
 * ReadProgramInfoFile selects what is read, and the buffer length goes with each copy.
 */
#include "app/shell/version_texts.h"

#include "app/shell/shell_state.h"
#include "shared/info_files/info_files.h"
#include "shared/text/utf.h"

void ReadVersionTexts() {
  halvex::UpdateInfo update;
  halvex::ReadProgramInfoFile(&update);
  halvex::PublicInfo identity;
  halvex::ReadProgramInfoFile(&identity);
  CopyText(g_shell.version, kVersionTextUnits, AsWide(update.local_definition_version.c_str()));
  CopyText(g_shell.programVersion, kVersionTextUnits,
           AsWide(halvex::DottedVersion(update.local_module_version).c_str()));
  CopyText(g_shell.clientId, kClientIdUnits, AsWide(identity.client_id.c_str()));
}
