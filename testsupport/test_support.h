// Helpers for tests of both trees: temporary folders, files, and running
// this test program again as a child process.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// A fresh folder that is removed with everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const;  // path + separator + name

 private:
  std::string path_;
};

std::u16string ToU16(const std::string& utf8);
bool WriteFile(const std::string& path, const std::string& bytes);
// Writes path + ".new" and renames it over path, so that a program reading
// path never sees it half written.
bool ReplaceFileWhole(const std::string& path, const std::string& bytes);
bool ReadFile(const std::string& path, std::string* bytes);
long long FileSize(const std::string& path);  // -1 when missing
// True while this process holds the file open (on Windows: while anyone
// does, since an open for exclusive use then fails).
bool FileIsOpen(const std::string& path);

// The path of the running test program (argv[0] resolved).
std::string SelfPath();
void SetSelfPath(const char* argv0);

// Runs this program with args; returns its exit code (or -1).
int RunSelf(const std::vector<std::string>& args);

// A child that runs on while the test goes on; Kill ends it hard.
class Child {
 public:
  explicit Child(const std::vector<std::string>& args);
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  bool started() const;
  void Kill();      // like a crash: no clean-up runs in the child
  int Wait();       // exit code, or -1

 private:
  intptr_t handle_ = 0;
};

void SleepMs(int ms);

}  // namespace testsupport
