// Handles of the CE database that release themselves, so that no path out of
// a function leaks a session, a database or a mount: a handle closed with
// CeCloseHandle, a mounted volume unmounted with CeUnmountDBVol, and a record
// buffer freed with CeFreeRecordBuffer. Declare a volume before the handles
// opened on it: members and locals go in reverse order, handles first.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/cedb/cedb.h"
#include "shared/scoped/scoped_resource.h"

struct CeHandleTraits {
  static CEHANDLE None() { return CE_INVALID_HANDLE; }
  static bool Valid(CEHANDLE handle) { return handle != CE_INVALID_HANDLE; }
  static void Close(CEHANDLE handle) { CeCloseHandle(handle); }
};
using ScopedCeHandle = ScopedResource<CeHandleTraits>;

// One mount of a volume file.
class ScopedCeVolume {
 public:
  ScopedCeVolume() = default;
  ~ScopedCeVolume() { Unmount(); }
  ScopedCeVolume(const ScopedCeVolume&) = delete;
  ScopedCeVolume& operator=(const ScopedCeVolume&) = delete;

  // Mounts path with CeMountDBVolEx's flags, after unmounting what this
  // object held; false when the mount fails.
  bool Mount(const char16_t* path, uint32_t flags) {
    Unmount();
    mounted_ = CeMountDBVolEx(&volume_, path, nullptr, flags);
    return mounted_;
  }
  void Unmount() {
    if (mounted_) CeUnmountDBVol(&volume_);
    mounted_ = false;
    volume_ = CEGUID{};
  }

  bool mounted() const { return mounted_; }
  CEGUID* get() { return &volume_; }

 private:
  CEGUID volume_ = {};
  bool mounted_ = false;
};

// A record buffer of CeReadRecordPropsEx.
struct CeRecordBufferFree {
  void operator()(uint8_t* buffer) const { CeFreeRecordBuffer(buffer); }
};
using ScopedCeRecordBuffer = std::unique_ptr<uint8_t, CeRecordBufferFree>;
