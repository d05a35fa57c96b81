// What a package's "_setup.xml" asks the installer to do, read from its
// provisioning document:
//
//   <wap-provisioningdoc>
//     <characteristic type="Install">
//       <parm name="AppName" value="..."/>
//       <parm name="InstallDir" value="%CE1%\..." translation="install"/>
//       <parm name="SetupDLL" value="MEMBER"/>            (optional)
//     </characteristic>
//     <characteristic type="FileOperation">
//       <characteristic type="FOLDER" translation="install">
//         <characteristic type="MakeDir"/>                 (optional)
//         <characteristic type="FILE" translation="install">
//           <characteristic type="Extract">
//             <parm name="Source" value="MEMBER"/>
//             <parm name="SelfRegister" value="1"/>          (optional: COM server)
//           </characteristic>
//         </characteristic>
//         <characteristic type="NAME.lnk" translation="install">
//           <characteristic type="Shortcut">
//             <parm name="Source" value="TARGET" translation="install"/>
//           </characteristic>
//         </characteristic>
//       </characteristic>
//     </characteristic>
//     <characteristic type="Registry">
//       <characteristic type="HKCU\KEY">                    (HKCU, HKLM or HKCR)
//         <parm name="NAME" value="..." datatype="string|integer"/>
//       </characteristic>
//     </characteristic>
//   </wap-provisioningdoc>
//
// Folder macros: %CE1% the location's "\Program Files" (main memory, or the
// chosen storage card), %CE2% "\Windows", %CE4% "\Windows\StartUp", %CE11%
// "\Windows\Start Menu\Programs", %CE17% "\Windows\Start Menu", and
// %InstallDir% the expanded install folder. Every path is checked: absolute
// device paths without "." or ".." parts, plain file and member names.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace halvex::wceload {

struct PackageFile {
  std::u16string folder;  // device path
  std::u16string name;
  std::u16string source;  // cabinet member
  bool self_register = false;
};

struct PackageShortcut {
  std::u16string folder;
  std::u16string name;
  std::u16string target;  // command line
};

enum class RegistryRoot { kCurrentUser, kLocalMachine, kClassesRoot };

struct PackageRegistryValue {
  RegistryRoot root = RegistryRoot::kCurrentUser;
  std::u16string key;   // without the root, no leading separator
  std::u16string name;  // empty: the key's default value
  bool is_number = false;
  std::u16string text;
  uint32_t number = 0;
};

struct PackageRegistryKey {
  RegistryRoot root = RegistryRoot::kCurrentUser;
  std::u16string key;
};

struct PackageDescription {
  std::u16string app_name;
  std::u16string install_dir;
  std::u16string setup_dll;           // member, empty when none
  std::vector<std::u16string> folders;  // to make, in order (MakeDir, and every file's folder)
  std::vector<PackageFile> files;
  std::vector<PackageShortcut> shortcuts;
  std::vector<PackageRegistryKey> keys;
  std::vector<PackageRegistryValue> values;
};

// location: "" for main memory, or a storage card's mount point ("\Storage Card").
bool ParsePackageDescription(std::string_view xml, std::u16string_view location, PackageDescription* out,
                             std::string* error);

// True for an absolute device path ("\A\B") without empty, ".", ".." parts,
// drive colons or characters a file name cannot hold.
bool IsSafeDevicePath(std::u16string_view path);
// True for one plain file name.
bool IsSafeFileName(std::u16string_view name);

}  // namespace halvex::wceload
