// The ticks of the recommendation view's rows: at most 60 contacts are
// chosen at a time.
#pragma once

#include <cstdint>
#include <vector>

#include "app/messaging/recommend/contact_entry.h"

constexpr uint32_t kMaxChosenContacts = 60;

enum class ToggleOutcome {
  kTicked,
  kUnticked,
  kLimitReached,  // 60 rows are ticked already: nothing changed
  kNoSuchRow,
};

// Ticks an unticked row or unticks a ticked one, keeping *chosen (the
// number of ticked rows) in step.
ToggleOutcome ToggleContact(std::vector<ContactEntry>* entries, uint32_t row, uint32_t* chosen);

// The rows that are ticked, in list order.
std::vector<const ContactEntry*> ChosenContacts(const std::vector<ContactEntry>& entries);
