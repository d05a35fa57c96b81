// A walk whose files are handed to workers on threads of their own, with
// what they report written in walk order: the output is the same whatever
// the number of threads. With one worker the files are done on the walking
// thread, one by one, with nothing handed over.
//
// The walker fills batches of paths; each batch goes to the first free
// worker and is written once it and every batch before it are done. At
// most a few batches per worker are in flight, so memory does not grow
// with the number of files.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tools/halvex-scan/path_walk.h"
#include "tools/halvex-scan/scan_report.h"

// Does one file; owned by one thread at a time.
class CPathWorker {
 public:
  virtual ~CPathWorker() = default;
  virtual void Visit(const char* path, CScanReport& report, ScanCounts& counts) = 0;
};

class COrderedPool : public CPathVisitor {
 public:
  // out: where the lines go, in walk order. Threads start here.
  COrderedPool(std::vector<std::unique_ptr<CPathWorker>> workers, CScanReport& out);
  ~COrderedPool() override;
  COrderedPool(const COrderedPool&) = delete;
  COrderedPool& operator=(const COrderedPool&) = delete;

  void VisitFile(const std::string& path) override;
  // A walk error is written in its place among the files' lines.
  void ReportError(const std::string& path, const std::string& what) override;

  // Waits for every file, writes what is left and gives the counts.
  ScanCounts Finish();

 private:
  struct Batch;

  void Hand(Batch* batch);
  void WriteReady(bool wait_for_oldest);
  void WorkerLoop(CPathWorker* worker);
  Batch* FreeBatch();

  std::vector<std::unique_ptr<CPathWorker>> workers_;
  CScanReport& out_;
  ScanCounts counts_;

  std::vector<std::thread> threads_;
  std::mutex lock_;
  std::condition_variable work_ready_;
  std::condition_variable batch_done_;
  std::deque<Batch*> queue_;    // handed to the workers, not yet taken
  std::deque<Batch*> pending_;  // handed, in walk order, not yet written
  std::vector<std::unique_ptr<Batch>> batches_;
  std::vector<Batch*> free_;
  Batch* filling_ = nullptr;
  bool closing_ = false;
};
