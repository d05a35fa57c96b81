// "\Windows\Handset.ini": what the emulated handset's radio and memory
// report (tools/device identity and tools/device memory write it).
//
// UTF-8 text of sections and Key=Value lines; blank lines and lines
// starting with ';' or '#' are ignored; section names and keys compare
// without regard to case; values are trimmed. Sections:
//
//   [Line]      one per line device, in device index order
//     Name=Cellular Line
//     Manufacturer=HTC          general information of the line
//     Model=Touch Diamond
//     Revision=1.93.00
//     SerialNumber=354136020511234      the IMEI
//     SubscriberNumber=460001234567890  the SIM's IMSI; absent: no SIM
//     Operator=46000            the network's MCC and MNC; absent: none
//   [SMS]
//     ServiceCenter=+8613800100500
//   [Memory]                    absent keys: the machine's own figures
//     FreeStorage=12000000      free bytes of the object store
//     FreeMemory=20000000       free program memory in bytes
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace handset {

struct Section {
  std::string name;
  std::vector<std::pair<std::string, std::string>> values;
  // The value of the first line with this key, or null.
  const std::string* Find(std::string_view key) const;
};

// Lines before the first section belong to a section with an empty name.
std::vector<Section> ParseHandsetFile(std::string_view text);

// The sections with that name, in file order.
std::vector<const Section*> SectionsNamed(const std::vector<Section>& sections, std::string_view name);

constexpr char16_t kHandsetFilePath[] = u"\\Windows\\Handset.ini";
constexpr size_t kHandsetFileMaxBytes = 64 * 1024;

// The device's file (by its handset path); no sections when it is missing,
// unreadable or too large.
std::vector<Section> ReadHandsetFile();

}  // namespace handset
