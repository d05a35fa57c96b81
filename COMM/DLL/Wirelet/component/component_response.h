// The component servlet's answer: the protocol and command elements, the
// latest components' version, and one "<File" element per component. Every
// value is copied out of the text and cut to its field's width; nothing of
// it is ever used as a format.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace component {

struct ComponentEntry {
  std::u16string action;       // "3" nothing to fetch, "2" the cabinet to install, else keep
  std::u16string name;         // not checked here: callers keep only plain file names
  uint32_t length = 0;         // announced bytes (not read for action "3")
  std::u16string source;       // the download address (not read for action "3")
  std::u16string destination;  // read, not used (not read for action "2")
};

struct ComponentList {
  int32_t command = 0;
  std::u16string latest;     // the latest components' version, dotted ("2.4.01.20")
  std::u16string necessary;  // read, not used
  std::vector<ComponentEntry> entries;
  uint64_t total_length = 0;  // announced bytes of every entry whose action is not "3"
  // The "<Message type=...>" texts: those of the wait type (for command 6
  // after the built-in wait text) and the others, in order. Nothing shows
  // them.
  std::vector<std::u16string> wait_messages;
  std::vector<std::u16string> other_messages;
};

// False when "<Protocol>" or "<Command>" is missing, or (command 6) a
// "<File" element lacks an attribute that its action asks for. list is
// reset first.
//
// Each element's action value runs to the first quote followed by "/>",
// which ends the element; its other attributes are searched inside it (name
// up to a quote and a blank, so the name is never the last attribute).
bool ParseComponentResponse(std::u16string_view text, ComponentList* list);

// The question put to the user before the downloads.
std::u16string ComponentQuestion(const ComponentList& list);

}  // namespace component
