/*
 * Stores each text column as one flat array of fixed-size slots, so the text of row r starts at r
 * times the column's slot size, and appending moves nothing until the room runs out. Add fills the
 * row at count_; SetStatus and SetOutcome change it later by index. Cabinets live in a vector of
 * their own and point back at rows by first row and infected count, which works only while a
 * cabinet's rows are added one after another.
 */
#include "app/scanning/results/detection_list.h"

#include <algorithm>
#include <cstring>

namespace {

// Copies text into a slot of units (NUL included), cut to fit.
size_t CopyToSlot(char16_t* slot, size_t units, const std::u16string& text) {
  // One unit is kept for the NUL, so units must be at least 1: a 70-unit name in a 64-unit slot
  // keeps 63 units and ends at index 63.
  const size_t n = std::min(text.size(), units - 1);
  std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n), slot);
  slot[n] = 0;
  return n;
}

// Moves one column of text slots into a larger, zeroed array.
void GrowSlots(std::unique_ptr<char16_t[]>& slots, size_t units, uint32_t old_room, uint32_t room) {
  std::unique_ptr<char16_t[]> grown(new char16_t[room * units]());
  std::copy(slots.get(), slots.get() + old_room * units, grown.get());
  slots = std::move(grown);
}

}  // namespace

void DetectionList::Reset() {
  room_ = kGrowth;
  count_ = 0;
  longest_item_ = 0;
  names_.reset(new char16_t[room_ * kNameUnits]());
  paths_.reset(new char16_t[room_ * kItemUnits]());
  details_.reset(new char16_t[room_ * kDetailUnits]());
  outcomes_.reset(new char16_t[room_ * kOutcomeUnits]());
  status_.reset(new uint32_t[room_]);
  std::fill(status_.get(), status_.get() + room_, kDetectionFile);
  cabinets_.clear();
  cabinet_room_ = kGrowth;
  cabinets_.reserve(cabinet_room_);
}

void DetectionList::Grow() {
  // The copies below still need the old room_, so it changes last. Growing replaces the arrays, so
  // pointers returned earlier by name, path, detail, outcome or item no longer hold.
  const uint32_t room = room_ + kGrowth;
  GrowSlots(names_, kNameUnits, room_, room);
  GrowSlots(paths_, kItemUnits, room_, room);
  GrowSlots(details_, kDetailUnits, room_, room);
  GrowSlots(outcomes_, kOutcomeUnits, room_, room);
  std::unique_ptr<uint32_t[]> status(new uint32_t[room]);
  std::copy(status_.get(), status_.get() + room_, status.get());
  std::fill(status.get() + room_, status.get() + room, kDetectionFile);
  status_ = std::move(status);
  room_ = room;
}

uint32_t DetectionList::Add(const std::u16string& name, const std::u16string& path, const std::u16string& detail) {
  if (count_ == room_) Grow();
  const uint32_t row = count_;
  CopyToSlot(names_.get() + row * kNameUnits, kNameUnits, name);
  const size_t length = CopyToSlot(paths_.get() + row * kItemUnits, kItemUnits, path);
  CopyToSlot(details_.get() + row * kDetailUnits, kDetailUnits, detail);
  outcomes_[row * kOutcomeUnits] = 0;
  // Measured after the cut, so it never exceeds 255.
  longest_item_ = std::max<uint32_t>(longest_item_, static_cast<uint32_t>(length));
  ++count_;
  return row;
}

void DetectionList::SetStatus(uint32_t row, DetectionStatus status) {
  if (row < count_) status_[row] = status;
}

const char16_t* DetectionList::name(uint32_t row) const {
  return row < count_ ? names_.get() + row * kNameUnits : nullptr;
}

const char16_t* DetectionList::path(uint32_t row) const {
  return row < count_ ? paths_.get() + row * kItemUnits : nullptr;
}

const char16_t* DetectionList::detail(uint32_t row) const {
  return row < count_ ? details_.get() + row * kDetailUnits : nullptr;
}

const char16_t* DetectionList::outcome(uint32_t row) const {
  return row < count_ ? outcomes_.get() + row * kOutcomeUnits : nullptr;
}

const char16_t* DetectionList::item(uint32_t row) const {
  if (row >= count_) return nullptr;
  const char16_t* recorded = outcome(row);
  return recorded[0] ? recorded : path(row);
}

uint32_t DetectionList::status(uint32_t row) const { return row < count_ ? status_[row] : kDetectionFile; }

void DetectionList::SetOutcome(uint32_t row, const std::u16string& text) {
  if (row < count_) CopyToSlot(outcomes_.get() + row * kOutcomeUnits, kOutcomeUnits, text);
}

uint32_t DetectionList::BeginCabinet(uint32_t first_row, uint32_t members) {
  if (cabinets_.size() == cabinet_room_) {
    cabinet_room_ += kGrowth;
    // An index from BeginCabinet stays good across this, while a pointer from cabinet may not.
    cabinets_.reserve(cabinet_room_);
  }
  cabinets_.emplace_back();
  InfectedCabinet& cabinet = cabinets_.back();
  cabinet.first_row = first_row;
  cabinet.members = members;
  return static_cast<uint32_t>(cabinets_.size() - 1);
}

void DetectionList::CountInfectedMember(uint32_t cabinet) {
  if (cabinet < cabinets_.size()) ++cabinets_[cabinet].infected_members;
}

void DetectionList::FinishCabinet(uint32_t cabinet, std::vector<CabinetMember> table) {
  if (cabinet < cabinets_.size()) cabinets_[cabinet].table = std::move(table);
}

const InfectedCabinet* DetectionList::cabinet(uint32_t index) const {
  return index < cabinets_.size() ? &cabinets_[index] : nullptr;
}

int DetectionList::CabinetOfRow(uint32_t row) const {
  for (size_t i = 0; i < cabinets_.size(); ++i) {
    const InfectedCabinet& c = cabinets_[i];
    // The first test keeps the unsigned subtraction from wrapping. With first_row 4 and two
    // infected members, rows 4 and 5 match, row 6 gives 2 < 2 and fails, and row 3 never reaches
    // the subtraction.
    if (row >= c.first_row && row - c.first_row < c.infected_members) return static_cast<int>(i);
  }
  return -1;
}
