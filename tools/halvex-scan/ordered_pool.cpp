/*
 * Splits a walk's files into batches that worker threads run in parallel and the walking thread
 * writes in walk order. A filled batch goes on both queue_, from which a worker takes it, and
 * pending_, which keeps its place until done is set and it can be written. lock_ covers queue_,
 * closing_ and done, while filling_, free_, batches_ and counts_ belong to the walking thread
 * alone.
 */
#include "tools/halvex-scan/ordered_pool.h"

namespace {

constexpr size_t kBatchFiles = 64;
constexpr size_t kBatchesPerWorker = 4;

}  // namespace

// Paths back to back, each NUL-terminated; a walk error is its path and
// its text in two items.
struct COrderedPool::Batch {
  struct Item {
    size_t path;
    size_t what;  // offset of the error text, or npos for a file
  };
  std::string text;
  std::vector<Item> items;
  CHeldReport report;
  ScanCounts counts;
  bool done = false;

  // Gives an offset, not a pointer, since a later append may move text. The NUL is copied too:
  // "a/b" put at 0 makes the next string start at 4.
  size_t Append(const std::string& s) {
    const size_t at = text.size();
    text.append(s.c_str(), s.size() + 1);
    return at;
  }
  void Reset() {
    text.clear();
    items.clear();
    report.Clear();
    counts = ScanCounts();
    done = false;
  }
  void Run(CPathWorker& worker) {
    for (const Item& item : items) {
      if (item.what == std::string::npos) {
        worker.Visit(text.c_str() + item.path, report, counts);
      } else {
        report.Error(text.c_str() + item.path, text.c_str() + item.what);
      }
    }
  }
};

COrderedPool::COrderedPool(std::vector<std::unique_ptr<CPathWorker>> workers, CScanReport& out)
    : workers_(std::move(workers)), out_(out) {
  if (workers_.size() > 1) {
    for (auto& worker : workers_) threads_.emplace_back(&COrderedPool::WorkerLoop, this, worker.get());
  }
}

COrderedPool::~COrderedPool() { Finish(); }

COrderedPool::Batch* COrderedPool::FreeBatch() {
  if (free_.empty()) {
    batches_.push_back(std::make_unique<Batch>());
    return batches_.back().get();
  }
  Batch* batch = free_.back();
  free_.pop_back();
  batch->Reset();
  return batch;
}

void COrderedPool::VisitFile(const std::string& path) {
  if (threads_.empty()) {
    ScanCounts counts;
    workers_.front()->Visit(path.c_str(), out_, counts);
    counts_.Add(counts);
    return;
  }
  if (!filling_) filling_ = FreeBatch();
  filling_->items.push_back({filling_->Append(path), std::string::npos});
  // Not an equality test, because walk errors are items too and ReportError hands nothing over, so
  // a batch may already hold more than 64.
  if (filling_->items.size() >= kBatchFiles) {
    Hand(filling_);
    filling_ = nullptr;
  }
}

void COrderedPool::ReportError(const std::string& path, const std::string& what) {
  if (threads_.empty()) {
    out_.Error(path, what);
    return;
  }
  if (!filling_) filling_ = FreeBatch();
  const size_t at = filling_->Append(path);
  filling_->items.push_back({at, filling_->Append(what)});
}

void COrderedPool::Hand(Batch* batch) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    queue_.push_back(batch);
    pending_.push_back(batch);
  }
  work_ready_.notify_one();
  // With 4 workers the limit is 16 batches: handing over the 16th waits for the oldest and writes
  // it, leaving at most 15. pending_ is read without the lock because only the walking thread
  // changes it.
  WriteReady(pending_.size() >= kBatchesPerWorker * workers_.size());
}

// Writes the done batches at the front of the walk order; with
// wait_for_oldest, first waits until the oldest one is done.
void COrderedPool::WriteReady(bool wait_for_oldest) {
  for (;;) {
    Batch* oldest = nullptr;
    {
      std::unique_lock<std::mutex> guard(lock_);
      if (pending_.empty()) return;
      if (wait_for_oldest) batch_done_.wait(guard, [&] { return pending_.front()->done; });
      if (!pending_.front()->done) return;
      oldest = pending_.front();
      pending_.pop_front();
    }
    wait_for_oldest = false;
    oldest->report.WriteTo(out_);
    counts_.Add(oldest->counts);
    free_.push_back(oldest);
  }
}

void COrderedPool::WorkerLoop(CPathWorker* worker) {
  for (;;) {
    Batch* batch = nullptr;
    {
      std::unique_lock<std::mutex> guard(lock_);
      work_ready_.wait(guard, [&] { return closing_ || !queue_.empty(); });
      // Tested instead of closing_, so that batches still queued at closing are run first.
      if (queue_.empty()) return;
      batch = queue_.front();
      queue_.pop_front();
    }
    batch->Run(*worker);
    {
      std::lock_guard<std::mutex> guard(lock_);
      // From here the walking thread may write and reuse the batch, so the worker must not touch
      // it again.
      batch->done = true;
    }
    batch_done_.notify_one();
  }
}

ScanCounts COrderedPool::Finish() {
  if (filling_) {
    Hand(filling_);
    filling_ = nullptr;
  }
  while (true) {
    {
      std::lock_guard<std::mutex> guard(lock_);
      if (pending_.empty()) break;
    }
    WriteReady(true);
  }
  if (!threads_.empty()) {
    {
      std::lock_guard<std::mutex> guard(lock_);
      closing_ = true;
    }
    work_ready_.notify_all();
    for (std::thread& t : threads_) t.join();
    // Cleared so that the destructor's call after an explicit Finish does not join the threads
    // twice.
    threads_.clear();
  }
  return counts_;
}
