/*
 * Keeps the tick in each row and the caller's count in step, and gathers the ticked rows for
 * sending. The count is trusted rather than recomputed, so ticks should change only through
 * ToggleContact.
 */
#include "app/messaging/recommend/contact_selection.h"

ToggleOutcome ToggleContact(std::vector<ContactEntry>* entries, uint32_t row, uint32_t* chosen) {
  if (!entries || !chosen || row >= entries->size()) return ToggleOutcome::kNoSuchRow;
  ContactEntry& entry = (*entries)[row];
  if (entry.selected) {
    entry.selected = 0;
    // The test keeps an unsigned count of 0 from wrapping round.
    if (*chosen) --*chosen;
    return ToggleOutcome::kUnticked;
  }
  // Checked only when ticking, so a row can still be unticked at the limit.
  if (*chosen >= kMaxChosenContacts) return ToggleOutcome::kLimitReached;
  entry.selected = 1;
  ++*chosen;
  return ToggleOutcome::kTicked;
}

// The pointers lead into entries and hold only until that vector is changed or destroyed.
std::vector<const ContactEntry*> ChosenContacts(const std::vector<ContactEntry>& entries) {
  std::vector<const ContactEntry*> chosen;
  for (const ContactEntry& entry : entries)
    if (entry.selected == 1) chosen.push_back(&entry);
  return chosen;
}
