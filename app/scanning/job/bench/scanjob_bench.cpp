// The scan job's throughput on a device: runs one job over a folder with
// every file selected, against a given definition store, and prints the
// files scanned and the time taken.
//   scanjob_bench.exe FOLDER STORE
#include <windows.h>

#include <cstdio>

#include "app/scanning/job/scan_job.h"
#include "shared/text/utf.h"
#include "shared/virusdb/shared_store_lock.h"
#include "shared/virusdb/virus_db.h"

namespace {

// A host that logs, draws and stores nothing: the job alone is measured.
class QuietHost : public ScanJobHost {
 public:
  void Log(int, const std::wstring&) override { ++detections; }
  std::wstring String(UINT) override { return L"%s %s"; }
  void ProgressChanged() override {}
  void ListMessages(std::vector<StoredMessage>*) override {}
  void ReleaseMessage(uintptr_t) override {}
  void StoreLastScan(const std::wstring&) override {}
  void Completed(ScanSummary* summary) override {
    files = _wtoi(summary->filesScanned);
    delete summary;
  }
  int files = 0;
  int detections = 0;
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) {
    fwprintf(stderr, L"usage: scanjob_bench FOLDER STORE\n");
    return 2;
  }
  CVirusDB store;
  if (store.Open(AsU16(argv[2])) != kVirusDBOpened) {
    fwprintf(stderr, L"scanjob_bench: cannot open %ls\n", argv[2]);
    return 2;
  }
  QuietHost host;
  CSharedStoreLock lock;
  DetectionList detections;
  CScanJob job(host, store, lock, detections);
  ScanJobSetup setup;
  setup.target = argv[1];
  setup.fileTypes = 201;
  setup.archives = 300;
  setup.tempFolder = L"\\Temp\\HXTemp\\";
  LARGE_INTEGER frequency, start, end;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  if (!job.Start(setup)) return 1;
  job.Join();
  QueryPerformanceCounter(&end);
  const double seconds = static_cast<double>(end.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
  printf("files %d detections %d seconds %.3f\n", host.files, host.detections, seconds);
  return 0;
}
