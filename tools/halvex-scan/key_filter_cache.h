// The key filter of a store kept in a file for the next run, so that a scan
// of an unchanged store has its filter before the first file (reading the
// 2 MiB costs about a millisecond; building it from a million keys costs
// a hundred or more, during which every key is looked up in the store).
//
// The file is derived from the store and never trusted beyond it: it holds
// the store's identity (store_identity.h) as it was when the keys were read,
// and is used only while the store's files still show exactly that
// identity. A file that is short or long, of another layout, or whose
// checksum does not match is ignored; the filter is then built from the
// store beside the scan, as without a file, and written anew. It is written
// to a temporary file and renamed over the old one, so a reader sees a
// whole file or none.
//
// Where it lives: beside the store (VOLUME.keys), or, when the store's
// folder cannot be written, in a folder of the user's own under the name
// of a hash of the store's full path.
//
// Layout (little-endian): "HxKeyFlt", u32 layout version, u32 filter bits,
// u64 filter fingerprint (the bit of two fixed keys), u64 key count, the
// store identity (three files of six u64), u64 checksum of everything
// before it and of the bits; then the filter's 2**24 bits as u64 words in
// the machine's own order (a file of a machine of the other order fails
// its checksum).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "tools/halvex-scan/key_filter.h"
#include "tools/halvex-scan/store_identity.h"

class CKeyFilterCache {
 public:
  static constexpr size_t kHeaderBytes = 8 + 4 + 4 + 8 + 8 + StoreIdentity::kFiles * 6 * 8 + 8;
  static constexpr size_t kFileBytes = kHeaderBytes + CKeyFilter::kWords * 8;

  // volume: the store's path. folder: where the file goes when the store's
  // folder cannot be written (empty: nowhere else).
  CKeyFilterCache(const std::string& volume, const std::string& folder);

  // $XDG_CACHE_HOME/halvex-scan, or ~/.cache/halvex-scan; empty when
  // neither is set.
  static std::string UserFolder();

  // Fills the filter (which must not be built or filled yet) from a file
  // that matches the store as it is now: it is ready at once and keys is
  // its key count. False, with the filter left as new, when there is no
  // such file.
  bool Load(CKeyFilter* filter, uint64_t* keys) const;

  // Builds the filter from the store, as CKeyFilter::Build does, and then
  // keeps it in a file for the next run, unless the store changed during
  // the build or too shortly before it for a later change to be told from
  // it. False when the store cannot be read.
  bool BuildAndKeep(CKeyFilter* filter, uint64_t* keys) const;

  // Writes the file for a filter read from the store while it had this
  // identity: beside the store, or else in the folder. False when neither
  // could be written.
  bool Save(const CKeyFilter& filter, uint64_t keys, const StoreIdentity& identity) const;

  const std::string& beside_path() const { return beside_; }
  // The file's path in the folder (empty when there is no folder).
  const std::string& folder_path() const { return in_folder_; }

 private:
  static uint64_t Fingerprint();

  std::string volume_;
  std::string folder_;
  std::string beside_;
  std::string in_folder_;
};
