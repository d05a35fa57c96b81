// One row of the recommendation view: a contact's name and mobile number,
// and whether the user ticked it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

constexpr size_t kContactNameUnits = 48;    // at most 47 characters
constexpr size_t kContactNumberUnits = 32;  // at most 31 characters

struct ContactEntry {
  char16_t name[kContactNameUnits];
  char16_t number[kContactNumberUnits];
  uint32_t selected;  // 1 when ticked, else 0; also the row's image index
};

// The row of a contact: its name is the two name fields joined without a
// separator, cut to 47 characters; selected is 0. False, and nothing
// written, for a contact that cannot be sent to: one without a mobile
// number, or one whose number does not fit the row (32 characters or more),
// since a cut number would reach somebody else.
bool MakeContactEntry(std::u16string_view first_name, std::u16string_view last_name, std::u16string_view mobile,
                      ContactEntry* entry);
