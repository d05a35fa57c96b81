// Keeps calls on the main program's shared store object apart.
//
// The scan thread and the incoming-message check on the UI thread both use
// the shared CVirusDB, one call at a time. A paused scan must never keep the
// UI thread waiting, so the scan thread is never paused while it holds the
// store: a pause request takes effect when the scan thread next asks for
// the store (or calls WaitWhilePaused between items), outside the lock. The
// UI thread therefore waits at most for one matcher call that is running,
// never for a paused scan.
//
//   scan thread:                     UI thread:
//     CScanStoreCall call(lock);       CStoreCall call(lock);
//     db.ScanFile(...);                db.ScanText(...);
//
// Pause() and Resume() replace suspending the scan thread from outside.
#pragma once

#include <condition_variable>
#include <mutex>

class CSharedStoreLock {
 public:
  // Scan thread: waits while a pause is requested, then takes the store.
  void EnterScanCall();
  // Other threads: wait only while a matcher call is running.
  void EnterCall();
  void Leave();

  // The scan thread parks at its next EnterScanCall or WaitWhilePaused.
  void Pause();
  void Resume();
  bool pause_requested() const;

  // Scan thread, between items: returns once no pause is requested.
  void WaitWhilePaused();

  // True while the scan thread is parked by a pause (for the UI's state).
  bool scan_parked() const;

 private:
  void ParkWhilePaused(std::unique_lock<std::mutex>& hold);

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool busy_ = false;
  bool pause_ = false;
  bool parked_ = false;
  int others_waiting_ = 0;
};

// Holds the store for one matcher call of the scan thread.
class CScanStoreCall {
 public:
  explicit CScanStoreCall(CSharedStoreLock& lock) : lock_(lock) { lock_.EnterScanCall(); }
  ~CScanStoreCall() { lock_.Leave(); }
  CScanStoreCall(const CScanStoreCall&) = delete;
  CScanStoreCall& operator=(const CScanStoreCall&) = delete;

 private:
  CSharedStoreLock& lock_;
};

// Holds the store for one call of any other thread.
class CStoreCall {
 public:
  explicit CStoreCall(CSharedStoreLock& lock) : lock_(lock) { lock_.EnterCall(); }
  ~CStoreCall() { lock_.Leave(); }
  CStoreCall(const CStoreCall&) = delete;
  CStoreCall& operator=(const CStoreCall&) = delete;

 private:
  CSharedStoreLock& lock_;
};
