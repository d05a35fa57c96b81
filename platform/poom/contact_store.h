// The device's contacts: "\Windows\Contacts.db", a SQLite file that
// `tools/device contact add` fills and the Pocket Outlook layer
// (platform/poom/poom.h) reads.
//
//   contacts(id INTEGER PRIMARY KEY, first_name TEXT, last_name TEXT,
//            mobile TEXT)          UTF-8 texts, empty when not set
#pragma once

#include <string>
#include <vector>

namespace poom {

struct ContactRecord {
  std::u16string first_name;
  std::u16string last_name;
  std::u16string mobile;
};

// Every contact in the order added. An absent file is an empty contacts
// folder; false when the file is there but cannot be read as contacts.
bool ReadContacts(const std::u16string& path, std::vector<ContactRecord>* contacts);

// Adds one contact (making the file when needed); false when it cannot.
bool AddContact(const std::u16string& path, const ContactRecord& contact);

}  // namespace poom
