// What the real-time monitor makes of one file-change notification, on the
// main thread: which path (if any) to check, and whether to offer a scan
// for an inserted card. It keeps the remembered temporary name and the
// card-prompt flag between notifications.
//
// Portable: the caller passes the device's tick count.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace monitor {

// Notification events the monitor acts on.
enum : uint32_t {
  kNotifyRenamed = 0x00000001,
  kNotifyCreated = 0x00000002,
  kNotifyDriveAdded = 0x00000100,
};

// A card inserted this long after the device started offers a scan.
constexpr uint32_t kCardPromptAfterMs = 100000;

// A name a writer gives a file it will rename when done: it holds "~",
// "[", "]", ".pdl" or ".tmp" (case as written).
bool LooksTemporary(std::u16string_view path);

struct FilterOutcome {
  std::u16string check;     // the file to check; empty for none
  bool offerScan = false;   // a card was inserted: ask about a whole-device scan
};

class CNotificationFilter {
 public:
  // temp_folder: the scanner's own folder (program folder + "HXTemp\"),
  // whose files are never checked.
  explicit CNotificationFilter(std::u16string temp_folder) : temp_folder_(std::move(temp_folder)) {}

  FilterOutcome Take(uint32_t event, std::u16string_view item1, std::u16string_view item2, uint32_t device_ticks);

  const std::u16string& remembered() const { return remembered_; }
  bool cardPromptArmed() const { return card_prompt_armed_; }

 private:
  bool InTempFolder(std::u16string_view path) const;

  std::u16string temp_folder_;
  std::u16string remembered_;
  bool card_prompt_armed_ = false;
};

}  // namespace monitor
