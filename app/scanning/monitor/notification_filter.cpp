/*
 * Reduces each notification to at most one path to check and perhaps a scan offer. A created file
 * with a temporary-looking name is held back until a rename from exactly that name arrives, and
 * the new name is then checked. The remembered name and the card flag carry over between calls
 * without a lock, so notifications must come in order and from one thread.
 */
#include "app/scanning/monitor/notification_filter.h"

namespace monitor {

namespace {

// Folds A to Z alone; other letters must agree in case.
char16_t Lower(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c; }

// The device's file names are not case-sensitive: "D:\program files\..."
// is the scanner's folder too.
bool ContainsIgnoringCase(std::u16string_view text, std::u16string_view part) {
  // An empty part matches nothing; otherwise an empty temporary folder would seem to hold every
  // path.
  if (part.empty() || part.size() > text.size()) return false;
  for (size_t start = 0; start + part.size() <= text.size(); ++start) {
    size_t i = 0;
    while (i < part.size() && Lower(text[start + i]) == Lower(part[i])) ++i;
    if (i == part.size()) return true;
  }
  return false;
}

}  // namespace

bool LooksTemporary(std::u16string_view path) {
  for (std::u16string_view marker : {u"~", u"[", u"]", u".pdl", u".tmp"})
    if (path.find(marker) != std::u16string_view::npos) return true;
  return false;
}

bool CNotificationFilter::InTempFolder(std::u16string_view path) const {
  return ContainsIgnoringCase(path, temp_folder_);
}

FilterOutcome CNotificationFilter::Take(uint32_t event, std::u16string_view item1, std::u16string_view item2,
                                        uint32_t device_ticks) {
  FilterOutcome outcome;
  if (event == kNotifyRenamed) {
    if (!remembered_.empty() && item1 == remembered_) {
      outcome.check = std::u16string(item2);
      remembered_.clear();
    }
  } else if (event == kNotifyCreated) {
    if (InTempFolder(item1)) {
      // the scanner's own extracted members
    } else if (LooksTemporary(item1)) {
      // There is one slot, so a second temporary name replaces the first.
      remembered_ = std::u16string(item1);  // checked when it gets its final name
    } else {
      outcome.check = std::u16string(item1);
    }
  } else if (event == kNotifyDriveAdded) {
    // Once armed, the prompt stays armed even if a later tick count is lower. 100000 does not arm
    // it, 100001 does.
    if (!card_prompt_armed_ && device_ticks > kCardPromptAfterMs) card_prompt_armed_ = true;
    outcome.offerScan = card_prompt_armed_;
  }
  return outcome;
}

}  // namespace monitor
