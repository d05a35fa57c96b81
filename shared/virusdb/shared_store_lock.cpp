/*
 * Hands the store to one thread at a time: busy_ marks it as held once the mutex is released, and
 * Leave clears it. The scan thread gives way to a pause and to waiting threads, while other
 * callers look at busy_ alone.
 */
#include "shared/virusdb/shared_store_lock.h"

void CSharedStoreLock::ParkWhilePaused(std::unique_lock<std::mutex>& hold) {
  parked_ = true;
  changed_.notify_all();
  // The wait releases the mutex, which lets Resume in to clear pause_.
  changed_.wait(hold, [this] { return !pause_; });
  parked_ = false;
}

void CSharedStoreLock::EnterScanCall() {
  std::unique_lock<std::mutex> hold(mutex_);
  // Another thread that waits goes first, so the scan cannot starve it.
  for (;;) {
    if (pause_) {
      ParkWhilePaused(hold);
      // The store may have been taken during the park, so the checks start over.
      continue;
    }
    if (!busy_ && others_waiting_ == 0) break;
    changed_.wait(hold);
  }
  busy_ = true;
}

void CSharedStoreLock::EnterCall() {
  std::unique_lock<std::mutex> hold(mutex_);
  ++others_waiting_;
  changed_.wait(hold, [this] { return !busy_; });
  --others_waiting_;
  busy_ = true;
}

void CSharedStoreLock::Leave() {
  std::lock_guard<std::mutex> hold(mutex_);
  busy_ = false;
  changed_.notify_all();
}

void CSharedStoreLock::Pause() {
  std::lock_guard<std::mutex> hold(mutex_);
  pause_ = true;
}

void CSharedStoreLock::Resume() {
  std::lock_guard<std::mutex> hold(mutex_);
  pause_ = false;
  changed_.notify_all();
}

bool CSharedStoreLock::pause_requested() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return pause_;
}

void CSharedStoreLock::WaitWhilePaused() {
  std::unique_lock<std::mutex> hold(mutex_);
  if (pause_) ParkWhilePaused(hold);
}

bool CSharedStoreLock::scan_parked() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return parked_;
}
