/*
 * Gives tests temporary folders, whole-file reads and writes, and child processes that run the
 * test program again. Paths travel as UTF-8 strings and become file system paths in U8Path. Child
 * and FileIsOpen have one version for Windows and one for POSIX, and the two differ in detail. A
 * Child holds its process in handle_, where 0 means none; Wait gives it up, and the destructor
 * kills and waits for a process still held.
 */
#include "testsupport/test_support.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "shared/text/utf.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

namespace fs = std::filesystem;

namespace testsupport {
namespace {
std::string g_self;

// Goes through UTF-16 because a narrow string would be read in the system's code page on Windows.
fs::path U8Path(const std::string& utf8) { return fs::path(halvex::Utf8ToUtf16(utf8)); }
}  // namespace

TempDir::TempDir() {
  std::random_device rd;
  std::error_code ec;
  const fs::path base = fs::temp_directory_path(ec);
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[64];
    snprintf(name, sizeof name, "halvex-test-%08x", static_cast<unsigned>(rd()));
    const fs::path candidate = base / name;
    // create_directory returns false when the name is already taken, so two tests never share a
    // folder; another random name is then tried. After 100 failures path_ stays empty and the
    // destructor removes nothing.
    if (fs::create_directory(candidate, ec)) {
      path_ = halvex::Utf16ToUtf8(candidate.u16string());
      return;
    }
  }
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code form keeps a failed removal from throwing out of the destructor.
  if (!path_.empty()) fs::remove_all(U8Path(path_), ec);
}

std::string TempDir::File(const std::string& name) const {
#ifdef _WIN32
  return path_ + "\\" + name;
#else
  return path_ + "/" + name;
#endif
}

std::u16string ToU16(const std::string& utf8) { return halvex::Utf8ToUtf16(utf8); }

bool WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(U8Path(path), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// Writes a neighbour file and renames it over the target, so a reader opening the path finds the
// old bytes or the new ones, not a half-written file. The neighbour lies in the same folder, hence
// normally on the same volume, which a rename needs.
bool ReplaceFileWhole(const std::string& path, const std::string& bytes) {
  const std::string fresh = path + ".new";
  if (!WriteFile(fresh, bytes)) return false;
#ifdef _WIN32
  // A name held open by a reader at that moment cannot be replaced; the
  // reader lets go within a moment.
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (MoveFileExW(U8Path(fresh).c_str(), U8Path(path).c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
    const DWORD error = GetLastError();
    // Only the errors that an open handle can cause are retried, up to 100 times 20 ms, about two
    // seconds. Anything else fails at once.
    if (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) return false;
    Sleep(20);
  }
  return false;
#else
  // POSIX rename replaces a name even while a reader holds the file open, so no retry is needed.
  return std::rename(fresh.c_str(), path.c_str()) == 0;
#endif
}

// When the file cannot be opened, *bytes is left as it was. An empty file gives an empty string
// and true.
bool ReadFile(const std::string& path, std::string* bytes) {
  std::ifstream in(U8Path(path), std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  *bytes = buffer.str();
  return true;
}

long long FileSize(const std::string& path) {
  std::error_code ec;
  const auto size = fs::file_size(U8Path(path), ec);
  return ec ? -1 : static_cast<long long>(size);
}

#ifdef _WIN32
bool FileIsOpen(const std::string& path) {
  const std::wstring wide = U8Path(path).wstring();
  // Asking for no sharing makes the open fail while any process, this one included, holds the
  // file. A missing file fails with another error and counts as not open.
  HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    CloseHandle(file);
    return false;
  }
  return GetLastError() == ERROR_SHARING_VIOLATION;
}
#else
// Looks only at this process's own descriptors, unlike the Windows version. The path is made
// canonical because the links in /proc/self/fd name resolved absolute paths.
bool FileIsOpen(const std::string& path) {
  std::error_code error;
  const fs::path target = fs::canonical(U8Path(path), error);
  if (error) return false;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd", error)) {
    std::error_code link_error;
    // A link that cannot be read gives an empty path, which never equals the canonical target.
    if (fs::read_symlink(entry.path(), link_error) == target) return true;
  }
  return false;
}
#endif

void SetSelfPath(const char* argv0) { g_self = argv0 ? argv0 : ""; }

std::string SelfPath() {
#ifdef _WIN32
  wchar_t buffer[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, buffer, MAX_PATH);
  return halvex::Utf16ToUtf8(std::u16string(AsU16(buffer), n));
#else
  char buffer[4096];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  // readlink writes no terminating NUL, so the length must come from n. The path from SetSelfPath
  // serves only when the link cannot be read.
  return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : g_self;
#endif
}

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

#ifdef _WIN32
namespace {
std::wstring QuoteArg(const std::string& arg) {
  std::u16string wide = halvex::Utf8ToUtf16(arg);
  std::wstring out = L"\"";
  for (char16_t c : wide) {
    // An inner quote would otherwise end the argument: a"b becomes "a\"b".
    if (c == u'"') out += L'\\';
    out += static_cast<wchar_t>(c);
  }
  return out + L"\"";
}
}  // namespace

Child::Child(const std::vector<std::string>& args) {
  std::wstring line = QuoteArg(SelfPath());
  for (const auto& a : args) line += L" " + QuoteArg(a);
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  // CreateProcessW may write into its command line, so it gets the string's own buffer and not a
  // constant. On failure handle_ is not set, which started() reports.
  if (CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    CloseHandle(pi.hThread);
    handle_ = reinterpret_cast<intptr_t>(pi.hProcess);
  }
}

Child::~Child() {
  if (handle_) {
    // Ending a process is not immediate, so Wait follows to see it gone and to release the handle.
    Kill();
    Wait();
  }
}

bool Child::started() const { return handle_ != 0; }

void Child::Kill() {
  // The 9 becomes the exit code that Wait returns for a killed child; the POSIX version returns -1
  // there.
  if (handle_) TerminateProcess(reinterpret_cast<HANDLE>(handle_), 9);
}

int Child::Wait() {
  if (!handle_) return -1;
  HANDLE process = reinterpret_cast<HANDLE>(handle_);
  WaitForSingleObject(process, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process, &code);
  CloseHandle(process);
  handle_ = 0;
  return static_cast<int>(code);
}
#else
Child::Child(const std::vector<std::string>& args) {
  const std::string self = SelfPath();
  std::vector<char*> argv;
  // The pointers refer to self and args, which both outlive the posix_spawn call. The list must
  // end with a null pointer.
  argv.push_back(const_cast<char*>(self.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv.data(), environ) == 0) handle_ = pid;
}

Child::~Child() {
  if (handle_) {
    Kill();
    Wait();
  }
}

bool Child::started() const { return handle_ != 0; }

void Child::Kill() {
  if (handle_) kill(static_cast<pid_t>(handle_), SIGKILL);
}

int Child::Wait() {
  if (!handle_) return -1;
  int status = 0;
  const pid_t pid = static_cast<pid_t>(handle_);
  // Cleared before the wait, because the system may reuse a collected pid and a later Kill would
  // then hit a stranger.
  handle_ = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  // A child ended by a signal has no exit code and gives -1, the same as one that never started.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
#endif

// Blocks until the child ends. Wait has cleared handle_ by then, so the destructor has nothing
// left to kill.
int RunSelf(const std::vector<std::string>& args) {
  Child child(args);
  return child.Wait();
}

}  // namespace testsupport
