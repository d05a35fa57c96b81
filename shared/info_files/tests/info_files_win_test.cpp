// The running program's information files: in its folder, scrambled with
// the key of its Service.ini (the test runs from a device's program folder).
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "shared/info_files/info_files.h"
#include "shared/messages/scramble.h"
#include "shared/program_folder/program_folder.h"
#include "shared/service_settings/service_settings.h"
#include "shared/text/utf.h"
#include "testsupport/test_support.h"

namespace {

std::string ProgramFolderUtf8() {
  wchar_t folder[kProgramPathMax] = {};
  GetProgramFolder(folder);
  return halvex::Utf16ToUtf8(AsU16(folder));
}

// Removes what the test wrote into the program folder.
struct ProgramFiles {
  // Ends with its separator, since file names are appended directly.
  const std::string folder = ProgramFolderUtf8();
  // Runs also when a failed ASSERT leaves the test early. The files go before the folder because
  // RemoveDirectoryA removes only an empty one; deleting a file that was never made just fails,
  // and the result is ignored.
  ~ProgramFiles() {
    DeleteFileA((folder + "Service.ini").c_str());
    DeleteFileA((folder + "HalvexConfig\\Public.ini").c_str());
    DeleteFileA((folder + "HalvexConfig\\Update.ini").c_str());
    RemoveDirectoryA((folder + "HalvexConfig").c_str());
  }
};

TEST(ProgramInfoFiles, LiveInTheProgramFolderWithTheServiceKey) {
  ProgramFiles files;
  // Has to exist before the first write, which takes its key from this file.
  ASSERT_TRUE(testsupport::WriteFile(files.folder + "Service.ini", "ScrambleKey=0x21\r\n"));
  halvex::PublicInfo info;
  info.client_id = u"7";
  ASSERT_TRUE(halvex::WriteProgramInfoFile(info));
  std::string bytes;
  ASSERT_TRUE(testsupport::ReadFile(files.folder + "HalvexConfig\\Public.ini", &bytes));
  // Built from a literal, the string stops before the zero, so the terminator is added by hand and
  // scrambled with the rest.
  std::string expected = std::string("UID: 7\r\n") + '\0';
  halvex::ScrambleBytes(&expected, 0x21);
  EXPECT_EQ(bytes, expected);

  halvex::UpdateInfo update;
  // Written as the file's definition version, so it is expected back in local_definition_version.
  update.target_definition_version = u"2008013101";
  ASSERT_TRUE(halvex::WriteProgramInfoFile(update));
  halvex::PublicInfo read;
  halvex::UpdateInfo read_update;
  ASSERT_TRUE(halvex::ReadProgramInfoFile(&read));
  ASSERT_TRUE(halvex::ReadProgramInfoFile(&read_update));
  EXPECT_EQ(read.client_id, u"7");
  EXPECT_EQ(read_update.local_definition_version, u"2008013101");
}

}  // namespace
