// halvex-make-samples OUTDIR: writes the harmless sample "infected" files,
// the sample text-message body (sms-sample.txt) and samples.list, one line
// per file: the file name, a tab, its detection name.
#include <cstdio>
#include <string>

#include "samples/sample_files.h"

namespace {

// detection goes into the file's bytes as well as the list, so renaming one changes the sample's
// contents. size is a request that SampleExecutable raises to 2048 if smaller.
struct Sample {
  const char* file;
  const char* detection;
  size_t size;
};

const Sample kSamples[] = {
    {"sample-dropper.exe", "Halvex.Sample.Dropper", 5000},
    {"sample-worm.dll", "Halvex.Sample.Worm", 2048},
    {"sample-spy.exe", "Halvex.Sample.Spy", 12288},
    {"sample-ringtone-installer.exe", "Halvex.Sample.Dialer", 3001},
};

// Replaces an existing file but creates no directories, so OUTDIR must already exist.
bool Write(const std::string& path, const std::string& bytes) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: halvex-make-samples OUTDIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  std::string list;
  // Stops at the first failure, leaving the samples already written in place.
  for (const Sample& s : kSamples) {
    if (!Write(dir + "/" + s.file, halvexsamples::SampleExecutable(s.detection, s.size))) {
      fprintf(stderr, "halvex-make-samples: cannot write %s/%s\n", dir.c_str(), s.file);
      return 2;
    }
    list += std::string(s.file) + "\t" + s.detection + "\n";
  }
  // The list is written last, and only if the message body succeeded, so a failure before it
  // leaves no new samples.list.
  if (!Write(dir + "/sms-sample.txt", halvexsamples::kSampleSmsBody) || !Write(dir + "/samples.list", list)) {
    fprintf(stderr, "halvex-make-samples: cannot write into %s\n", dir.c_str());
    return 2;
  }
  return 0;
}
