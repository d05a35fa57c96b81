// The detections of one scan job, kept for the detection view: parallel
// rows (name, path, detail, outcome, status) that grow by ten, and for
// every cabinet with infected members its summary and member table.
//
// The path is what was found: the file or cabinet (the folder name of a
// message), so the actions always reach it. The detail says which part of
// it is infected: the member of a cabinet, the sender and the start of a
// message. The outcome is empty until a delete or repair records one; the
// view shows it beside what the row names, never instead of it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "shared/cab/cab_reader.h"

// Row status: what a detection is.
enum DetectionStatus : uint32_t {
  kDetectionFile = 30,          // also the value of empty slots
  kDetectionCabinetMember = 31,
  kDetectionTextMessage = 32,
};

// One member of an infected cabinet, in extraction order: its size, the
// reader's position when its extraction began, its infected flag and
// whether it came from an MSZIP folder (what the repair is given back).
using CabinetMember = halvex::cab::CabMemberInfo;

// One cabinet with at least one infected member.
struct InfectedCabinet {
  uint32_t first_row = 0;         // its first row in the detection list
  uint32_t infected_members = 0;  // its rows follow the first one
  uint32_t members = 0;
  std::vector<CabinetMember> table;
};

class DetectionList {
 public:
  static constexpr uint32_t kGrowth = 10;
  static constexpr size_t kNameUnits = 64;   // NUL included
  static constexpr size_t kItemUnits = 256;  // NUL included
  static constexpr size_t kDetailUnits = 128;   // NUL included
  static constexpr size_t kOutcomeUnits = 64;   // NUL included

  DetectionList() { Reset(); }

  // Empties the list: room for ten rows and ten cabinets again.
  void Reset();

  // Appends a row (status 30) with no outcome; texts longer than their
  // slots are cut. Returns the new row's index.
  uint32_t Add(const std::u16string& name, const std::u16string& path, const std::u16string& detail = u"");
  void SetStatus(uint32_t row, DetectionStatus status);

  uint32_t count() const { return count_; }
  uint32_t room() const { return room_; }
  uint32_t longest_item() const { return longest_item_; }
  const char16_t* name(uint32_t row) const;     // null past the end
  const char16_t* path(uint32_t row) const;
  const char16_t* detail(uint32_t row) const;
  const char16_t* outcome(uint32_t row) const;  // empty until one is recorded
  // The row's short text: its outcome once there is one, else its path.
  const char16_t* item(uint32_t row) const;
  uint32_t status(uint32_t row) const;          // kDetectionFile past the end
  // Records what a delete or repair did to the row; path and detail stay.
  void SetOutcome(uint32_t row, const std::u16string& text);

  // Cabinets: Begin when a cabinet's first member is found infected (its
  // row is first_row), CountInfectedMember for that and every later infected
  // member, FinishCabinet with the member table once the cabinet is done.
  // Returns the cabinet's index.
  uint32_t BeginCabinet(uint32_t first_row, uint32_t members);
  void CountInfectedMember(uint32_t cabinet);
  void FinishCabinet(uint32_t cabinet, std::vector<CabinetMember> table);
  uint32_t cabinet_count() const { return static_cast<uint32_t>(cabinets_.size()); }
  uint32_t cabinet_room() const { return cabinet_room_; }
  const InfectedCabinet* cabinet(uint32_t index) const;
  // The cabinet whose rows include row (first ≤ row < first + infected), or -1.
  int CabinetOfRow(uint32_t row) const;

 private:
  void Grow();

  uint32_t room_ = 0;
  uint32_t count_ = 0;
  uint32_t longest_item_ = 0;
  std::unique_ptr<char16_t[]> names_;
  std::unique_ptr<char16_t[]> paths_;
  std::unique_ptr<char16_t[]> details_;
  std::unique_ptr<char16_t[]> outcomes_;
  std::unique_ptr<uint32_t[]> status_;

  std::vector<InfectedCabinet> cabinets_;
  uint32_t cabinet_room_ = 0;
};
