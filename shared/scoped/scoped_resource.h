// One owner for a value of a C interface that must be given back (a kernel
// handle, a database handle, a WinINet handle), so that no path out of a
// function leaks it. Traits say what "none" is, which values are held, and
// how one is given back:
//   struct Traits {
//     static Value None();
//     static bool Valid(Value value);
//     static void Close(Value value);
//   };
#pragma once

#include <utility>

template <typename Traits>
class ScopedResource {
 public:
  using Value = decltype(Traits::None());

  ScopedResource() = default;
  explicit ScopedResource(Value value) : value_(value) {}
  ~ScopedResource() { Reset(); }
  ScopedResource(ScopedResource&& other) noexcept : value_(std::exchange(other.value_, Traits::None())) {}
  ScopedResource& operator=(ScopedResource&& other) noexcept {
    if (this != &other) {
      Reset();
      value_ = std::exchange(other.value_, Traits::None());
    }
    return *this;
  }
  ScopedResource(const ScopedResource&) = delete;
  ScopedResource& operator=(const ScopedResource&) = delete;

  Value get() const { return value_; }
  bool valid() const { return Traits::Valid(value_); }
  explicit operator bool() const { return valid(); }
  // Hands the value over; the caller gives it back.
  Value Release() { return std::exchange(value_, Traits::None()); }
  // Gives back what is held, then holds value.
  void Reset(Value value = Traits::None()) {
    if (valid()) Traits::Close(value_);
    value_ = value;
  }

 private:
  Value value_ = Traits::None();
};
