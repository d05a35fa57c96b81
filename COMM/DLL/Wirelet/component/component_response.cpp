/*
 * Reads the component answer by searching for fixed start and end keys, not by building an XML
 * tree. ParseComponentResponse checks the protocol and command elements first, and for command 6
 * hands the text after the command to ParseComponents, which walks the "<File" elements with a
 * position that only moves forward. Messages are collected last, in a separate pass over the whole
 * text. A failure in any entry discards the whole list, so callers never see part of one.
 */
#include "COMM/DLL/Wirelet/component/component_response.h"

#include <limits>

#include "COMM/DLL/Wirelet/component/component_xml.h"
#include "shared/info_files/info_files.h"
#include "shared/messages/find_field.h"
#include "shared/messages/text_cut.h"

namespace component {
namespace {

using halvex::CutToWidth;
using halvex::FindField;
using halvex::FoundField;

constexpr size_t kVersionDigits = 6;
constexpr size_t kLengthTextUnits = 32;  // a decimal byte count

// The value of key inside element, or false.
bool Attribute(std::u16string_view element, std::u16string_view start_key, std::u16string_view end_key,
               size_t width, std::u16string* out) {
  FoundField found;
  if (!FindField(element, start_key, end_key, 0, &found)) return false;
  *out = CutToWidth(found.value, width);
  return true;
}

// A count above 32 bits becomes 4294967295 instead of wrapping to a small number.
uint32_t Length(std::u16string_view digits) {
  const uint64_t value = halvex::ParseUnsignedDecimal(digits);
  return value > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max()
                                                      : static_cast<uint32_t>(value);
}

// One "<File" element from position on; position moves past its end.
bool ParseEntry(std::u16string_view text, size_t* position, ComponentEntry* entry) {
  const size_t start = text.find(key::kFile, *position);
  if (start == std::u16string_view::npos) return false;
  FoundField action;
  // The action is read first because it decides which other attributes are required and because
  // its end marks the end of the element.
  if (!FindField(text, key::kAction, key::kQuoteElementEnd, start, &action)) return false;
  entry->action = CutToWidth(action.value, kActionUnits);
  // end_position is the index of the end key's last character, so + 1 takes the ">" into the
  // slice.
  const std::u16string_view element = text.substr(start, action.end_position + 1 - start);
  *position = action.end_position + 1;

  if (!Attribute(element, key::kName, key::kQuoteBlank, kNameUnits, &entry->name)) return false;
  if (entry->action != kActionNothing) {
    std::u16string length;
    if (!Attribute(element, key::kLength, key::kQuoteBlank, kLengthTextUnits, &length)) return false;
    entry->length = Length(length);
    if (!Attribute(element, key::kSource, key::kQuoteBlank, kSourceUnits, &entry->source)) return false;
  }
  if (entry->action != kActionInstall) {
    if (!Attribute(element, key::kDestination, key::kQuoteBlank, kDestinationUnits, &entry->destination)) {
      return false;
    }
  }
  return true;
}

// Counts without moving the caller's position, so ParseEntry can start again at the first element.
size_t CountFiles(std::u16string_view text, size_t position) {
  size_t count = 0;
  FoundField found;
  while (FindField(text, key::kFile, key::kElementEnd, position, &found)) {
    ++count;
    position = found.end_position + 1;
  }
  return count;
}

void CollectMessages(std::u16string_view text, ComponentList* list) {
  if (list->command == kComponentCommand) list->wait_messages.push_back(kWaitMessage);
  size_t position = 0;
  FoundField type;
  while (FindField(text, key::kMessage, key::kQuoteTagEnd, position, &type)) {
    const size_t body = type.end_position + 1;
    const size_t end = text.find(key::kMessageEnd, body);
    // A message without its end tag stops the collecting; those gathered before it stay, and the
    // answer still counts as good.
    if (end == std::u16string_view::npos) return;
    std::u16string message = CutToWidth(text.substr(body, end - body), kMessageUnits);
    if (type.value == kWaitMessageType) {
      list->wait_messages.push_back(std::move(message));
    } else {
      list->other_messages.push_back(std::move(message));
    }
    position = end + 1;
  }
}

// Command 6: the version, the necessary flag and the entries.
bool ParseComponents(std::u16string_view text, size_t position, ComponentList* list) {
  FoundField found;
  // position lies after the command element, which keeps the version="1.0" of the XML declaration
  // in front of it from matching.
  if (FindField(text, key::kVersion, key::kQuoteElementEnd, position, &found)) {
    list->latest = CutToWidth(halvex::DottedVersion(found.value.substr(0, kVersionDigits)), kLatestUnits);
  }
  if (FindField(text, key::kNecessary, key::kQuoteTagEnd, position, &found)) {
    list->necessary = CutToWidth(found.value, kNecessaryUnits);
    position = found.end_position + 1;
  }
  const size_t count = CountFiles(text, position);
  for (size_t i = 0; i < count; ++i) {
    ComponentEntry entry;
    // The count is fixed beforehand, so a broken element fails the answer instead of quietly
    // shortening the list.
    if (!ParseEntry(text, &position, &entry)) return false;
    // The sum has 64 bits, so several lengths held at the 32-bit limit still add up without
    // wrapping.
    if (entry.action != kActionNothing) list->total_length += entry.length;
    list->entries.push_back(std::move(entry));
  }
  return true;
}

}  // namespace

bool ParseComponentResponse(std::u16string_view text, ComponentList* list) {
  *list = ComponentList();
  FoundField found;
  if (!FindField(text, key::kProtocolStart, key::kProtocolEnd, 0, &found)) return false;
  // Only the presence of the protocol element matters; its value is overwritten here without being
  // compared.
  if (!FindField(text, key::kCommandStart, key::kCommandEnd, 0, &found)) return false;
  list->command = halvex::ParseDecimal32(found.value);
  if (list->command == kComponentCommand && !ParseComponents(text, found.end_position + 1, list)) {
    *list = ComponentList();
    return false;
  }
  CollectMessages(text, list);
  return true;
}

std::u16string ComponentQuestion(const ComponentList& list) {
  const std::string count = std::to_string(list.entries.size());
  return u"Latest Components is " + list.latest + u", need to download " +
         std::u16string(count.begin(), count.end()) + u" files, this update is necessary. continue?";
}

}  // namespace component
