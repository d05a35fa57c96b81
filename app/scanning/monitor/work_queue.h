// CWorkQueue: tasks run in the background on at most a fixed number of
// threads. A task may wait for its time (not before a given tick). Threads
// start as work arrives and end after a while without work, so an idle
// queue holds none; each thread keeps one Worker for its life, which its
// tasks use (a check's private store and cabinet reader).
#pragma once

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

template <typename Worker>
class CWorkQueue {
 public:
  using Task = std::function<void(Worker&)>;

  CWorkQueue(size_t max_threads, DWORD idle_ms) : max_threads_(max_threads), idle_ms_(idle_ms) {}
  ~CWorkQueue() { Shut(); }
  CWorkQueue(const CWorkQueue&) = delete;
  CWorkQueue& operator=(const CWorkQueue&) = delete;

  // Queues a task to run once delay_ms have passed (in queue order among
  // tasks that are due).
  void Add(Task task, DWORD delay_ms = 0) {
    std::lock_guard<std::mutex> hold(lock_);
    if (shut_) return;
    tasks_.push_back({GetTickCount64() + delay_ms, std::move(task)});
    ReapEnded();
    if (idle_ == 0 && threads_.size() < max_threads_) {
      threads_.push_back(std::make_unique<Thread>());
      Thread* thread = threads_.back().get();
      thread->thread = std::thread([this, thread] { Run(*thread); });
      peak_threads_ = std::max(peak_threads_, threads_.size());
    }
    wake_.notify_all();
  }

  // Waits until every queued task has run.
  void Drain() {
    std::unique_lock<std::mutex> hold(lock_);
    drained_.wait(hold, [this] { return tasks_.empty() && busy_ == 0; });
  }

  // Drops the tasks not yet started and ends the threads (after their
  // current task).
  void Shut() {
    {
      std::lock_guard<std::mutex> hold(lock_);
      shut_ = true;
      tasks_.clear();
      wake_.notify_all();
    }
    for (auto& thread : threads_)
      if (thread->thread.joinable()) thread->thread.join();
    threads_.clear();
  }

  size_t peakThreads() const {
    std::lock_guard<std::mutex> hold(lock_);
    return peak_threads_;
  }
  size_t threads() const {
    std::lock_guard<std::mutex> hold(lock_);
    size_t live = 0;
    for (const auto& thread : threads_) live += !thread->ended;
    return live;
  }

 private:
  struct Pending {
    ULONGLONG due;
    Task task;
  };
  struct Thread {
    std::thread thread;
    bool ended = false;
  };

  void Run(Thread& self) {
    Worker worker;
    std::unique_lock<std::mutex> hold(lock_);
    ++idle_;
    for (;;) {
      if (shut_) break;
      const ULONGLONG now = GetTickCount64();
      auto due = tasks_.end();
      ULONGLONG next = UINT64_MAX;
      for (auto it = tasks_.begin(); it != tasks_.end(); ++it) {
        if (it->due <= now) {
          due = it;
          break;
        }
        next = std::min(next, it->due);
      }
      if (due == tasks_.end()) {
        const DWORD wait = next == UINT64_MAX ? idle_ms_ : static_cast<DWORD>(next - now);
        if (wake_.wait_for(hold, std::chrono::milliseconds(wait)) == std::cv_status::timeout && tasks_.empty()) break;
        continue;
      }
      Task task = std::move(due->task);
      tasks_.erase(due);
      --idle_;
      ++busy_;
      hold.unlock();
      task(worker);
      hold.lock();
      --busy_;
      ++idle_;
      if (tasks_.empty() && busy_ == 0) drained_.notify_all();
    }
    --idle_;
    self.ended = true;
  }

  // Joins the threads that ended for want of work (the lock is held; they
  // no longer take it).
  void ReapEnded() {
    for (auto it = threads_.begin(); it != threads_.end();) {
      if ((*it)->ended) {
        (*it)->thread.join();
        it = threads_.erase(it);
      } else {
        ++it;
      }
    }
  }

  const size_t max_threads_;
  const DWORD idle_ms_;
  mutable std::mutex lock_;
  std::condition_variable wake_;
  std::condition_variable drained_;
  std::deque<Pending> tasks_;
  std::vector<std::unique_ptr<Thread>> threads_;
  size_t idle_ = 0;
  size_t busy_ = 0;
  size_t peak_threads_ = 0;
  bool shut_ = false;
};
