// The item text of a detection row as the list shows it: what the row names
// first, so a narrow screen still tells rows apart, then where it is.
//   file:            "Sample.exe (\My Documents)"
//   cabinet member:  "payload.exe in Tools.cab (\My Documents)"
//   text message:    "+8613800138000: Win a prize… (Inbox)"
// A recorded outcome comes before it: "Deleted: Sample.exe (\My Documents)".
#pragma once

#include <cstdint>
#include <string>

class DetectionList;

// The text of row, at most units - 1 characters; empty past the end.
std::u16string DetectionItemText(const DetectionList& list, uint32_t row, size_t units);
