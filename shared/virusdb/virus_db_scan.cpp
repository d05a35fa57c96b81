// The signature matcher: two-stage matching of files and texts against the
// store (key from the first block with one seek, then the check value).
#include "shared/virusdb/signature_rules.h"
#include "shared/virusdb/virus_db.h"

using virusdb::kBlockUnits;

// The caller has opened current_file_ and closes it afterwards. The buffer work holds the first
// block when the key is computed, and FileCheckValue is then handed the same buffer along with the
// open file.
bool CVirusDB::ScanCurrentFile(uint8_t* work, char16_t* name) {
  // A short read ends the match here, so the key never takes in leftover bytes of work.
  if (current_file_.ReadUnits(work, kBlockUnits) < kBlockUnits) return false;
  const uint32_t key = virusdb::SignatureKey(crc_, work, kBlockUnits);
  // Seeking before FileCheckValue spares a file with an absent key that computation.
  if (!KeyExists(key)) return false;
  const uint16_t check = virusdb::FileCheckValue(crc_, current_file_, work);
  return LookUp(key, check, name);
}

bool CVirusDB::ScanFile(const char16_t* path, void* work, char16_t* name) {
  if (!path || !work || !name || !is_open()) return false;
  bool found = false;
  if (current_file_.Open(path)) found = ScanCurrentFile(static_cast<uint8_t*>(work), name);
  // Runs after a failed Open too, so no file stays attached between scans.
  current_file_.Close();
  return found;
}

#ifndef _WIN32
bool CVirusDB::ScanFileNative(const char* path, void* work, char16_t* name) {
  if (!path || !work || !name || !is_open()) return false;
  bool found = false;
  if (current_file_.OpenNative(path)) found = ScanCurrentFile(static_cast<uint8_t*>(work), name);
  current_file_.Close();
  return found;
}
#endif

bool CVirusDB::ScanText(size_t length, const char16_t* text, char16_t* name) {
  // A length of 0 or above kMaxTextUnits ends here, before any signature is computed.
  if (!text || !name || length == 0 || length > virusdb::kMaxTextUnits) return false;
  virusdb::Signature signature;
  if (!virusdb::TextSignature(crc_, text, length, &signature)) return false;
  if (!KeyExists(signature.key)) return false;
  return LookUp(signature.key, signature.check, name);
}

