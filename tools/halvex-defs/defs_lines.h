// The signature line of the tools: key as 8 upper-case hex digits, a blank,
// check value as 4 upper-case hex digits, a blank, the detection name.
#pragma once

#include <string>

#include "shared/virusdb/definition_script.h"

// Detection names are shown in buffers of 64 units.
constexpr size_t kMaxNameUnits = 63;

std::string FormatSignatureLine(const virusdb::DefinitionRecord& record);

// Parses one line (without its line break); on failure error says why.
bool ParseSignatureLine(const std::string& line, virusdb::DefinitionRecord* record, std::string* error);

// Checks a detection name given on the command line or in a line.
bool CheckName(const std::u16string& name, std::string* error);
