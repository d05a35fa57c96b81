// halvex-defs: signatures of sample files and texts, scrambled definition
// scripts, and listings of definition stores.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "shared/service_settings/portable_file.h"
#include "shared/text/utf.h"
#include "shared/virusdb/definition_script.h"
#include "shared/virusdb/signature_rules.h"
#include "shared/virusdb/store_listing.h"
#include "tools/halvex-defs/defs_lines.h"
#include "tools/halvex-defs/store_build.h"
#include "tools/halvex-defs/tool_settings.h"

namespace {

constexpr int kOk = 0;
// Shared by every failure, from a wrong option to a file that cannot be written.
constexpr int kBadInput = 2;

const char kUsage[] =
    "usage: halvex-defs [--service-ini FILE] COMMAND ...\n"
    "  sign --name NAME FILE...        signature line of each file (at least 2,048 bytes)\n"
    "  sign-text --name NAME TEXT      signature line of a text (1 to 1,023 UTF-16 units)\n"
    "  write-script --out FILE         scrambled definition script from signature lines on stdin\n"
    "  read-script FILE                signature lines of a definition script\n"
    "  list STORE                      signature lines of a definition store, in sort order\n"
    "  build-store SCRIPT STORE        a new definition store from a script\n"
    "Service.ini gives the scrambling byte (ScrambleKey); without it the built-in default is used.\n";

// One set of fields for all commands; each command checks only those it uses, so --out given to
// sign has no effect.
struct Arguments {
  std::string name;
  std::string out;
  std::string service_ini;
  std::vector<std::string> rest;
};

// Returns the exit status so that callers can report and return in one statement. Messages go to
// stderr, which keeps stdout to signature lines.
int Fail(const std::string& message) {
  fprintf(stderr, "halvex-defs: %s\n", message.c_str());
  return kBadInput;
}

// Splits the options (which take a value) from the other arguments.
bool ParseArguments(int argc, char** argv, int first, Arguments* args, std::string* error) {
  for (int i = first; i < argc; ++i) {
    const std::string a = argv[i];
    std::string* target = a == "--name" ? &args->name : a == "--out" ? &args->out
                          : a == "--service-ini" ? &args->service_ini : nullptr;
    if (target) {
      // The next word is taken as the value whatever it looks like: "--name --out" sets the name
      // to "--out". A repeated option keeps its last value.
      if (i + 1 >= argc) {
        *error = a + " needs a value";
        return false;
      }
      *target = argv[++i];
    } else if (a.size() > 2 && a.compare(0, 2, "--") == 0) {
      *error = "unknown option " + a;
      return false;
    } else {
      // A lone "--" and words with a single dash, such as "-x", also land here.
      args->rest.push_back(a);
    }
  }
  return true;
}

// On false the message is already printed and status holds the exit code; on true status is left
// as it was. NeedName works the same way.
bool LoadMask(const Arguments& args, uint8_t* mask, int* status) {
  std::string error;
  if (LoadScrambleKey(args.service_ini, mask, &error)) return true;
  *status = Fail(error);
  return false;
}

bool NeedName(const Arguments& args, std::u16string* name, int* status) {
  std::string error;
  *name = halvex::Utf8ToUtf16(args.name);
  // A missing option gets its own message; the test of error below keeps CheckName from replacing
  // it with the one for an empty name.
  if (args.name.empty()) error = "--name NAME is required";
  if (error.empty() && CheckName(*name, &error)) return true;
  *status = Fail(error);
  return false;
}

// A bad file does not stop the run: the remaining files are still signed, and status keeps the
// failure for the end.
int Sign(const Arguments& args) {
  int status = kOk;
  std::u16string name;
  if (!NeedName(args, &name, &status)) return status;
  if (args.rest.empty()) return Fail("sign needs at least one FILE");
  CCrc16 crc;
  uint8_t work[virusdb::kBlockBytes];
  for (const std::string& file : args.rest) {
    const std::u16string path = halvex::Utf8ToUtf16(file);
    // The size is asked first so that a missing file, a short file and a failed read each get
    // their own message.
    const long long size = halvex::FileSizeU16(path.c_str());
    virusdb::Signature s;
    if (size < 0) {
      status = Fail(file + ": cannot open the file");
    } else if (size < static_cast<long long>(virusdb::kBlockBytes)) {
      status = Fail(file + ": " + std::to_string(size) + " bytes; signatures need at least 2048 bytes");
    } else if (!virusdb::FileSignature(crc, path.c_str(), work, &s)) {
      status = Fail(file + ": cannot read the file");
    } else {
      printf("%s\n", FormatSignatureLine({s.key, s.check, name}).c_str());
    }
  }
  return status;
}

// The length counts UTF-16 units after conversion, so a character outside the basic plane counts
// as two. A text with blanks must arrive as one argument.
int SignText(const Arguments& args) {
  int status = kOk;
  std::u16string name;
  if (!NeedName(args, &name, &status)) return status;
  if (args.rest.size() != 1) return Fail("sign-text needs exactly one TEXT");
  const std::u16string text = halvex::Utf8ToUtf16(args.rest[0]);
  CCrc16 crc;
  virusdb::Signature s;
  if (!virusdb::TextSignature(crc, text.data(), text.size(), &s)) {
    return Fail("the text has " + std::to_string(text.size()) + " UTF-16 units; texts of 1 to 1023 are matched");
  }
  printf("%s\n", FormatSignatureLine({s.key, s.check, name}).c_str());
  return kOk;
}

// Parses all of stdin before the output file is touched, so a bad line leaves an existing script
// as it was.
int WriteScript(const Arguments& args) {
  int status = kOk;
  uint8_t mask = 0;
  if (!LoadMask(args, &mask, &status)) return status;
  if (args.out.empty() || !args.rest.empty()) return Fail("write-script needs --out FILE and reads stdin");
  std::vector<virusdb::DefinitionRecord> records;
  std::string line, error;
  // The counter sits in the loop header so that skipped blank lines count too, and the number in a
  // message matches the line in the input.
  for (size_t number = 1; std::getline(std::cin, line); ++number) {
    if (line.empty() || line == "\r") continue;
    virusdb::DefinitionRecord record;
    if (!ParseSignatureLine(line, &record, &error)) return Fail("stdin line " + std::to_string(number) + ": " + error);
    records.push_back(record);
  }
  std::u16string text;
  if (!virusdb::FormatScript(records, &text)) return Fail("a detection name cannot be written to a script");
  if (!halvex::WriteWholeFile(halvex::Utf8ToUtf16(args.out).c_str(), virusdb::ScrambleScript(text, mask))) {
    return Fail(args.out + ": cannot write the script");
  }
  return kOk;
}

// Prints records while reading. A script that announces 5 records and holds 3 prints three lines
// and then fails, so callers must look at the exit status and not just the output.
int ReadScript(const Arguments& args) {
  int status = kOk;
  uint8_t mask = 0;
  if (!LoadMask(args, &mask, &status)) return status;
  if (args.rest.size() != 1) return Fail("read-script needs exactly one FILE");
  std::u16string text;
  if (!virusdb::ReadScriptFile(halvex::Utf8ToUtf16(args.rest[0]).c_str(), mask, &text)) {
    return Fail(args.rest[0] + ": cannot read the script");
  }
  virusdb::CDefinitionScriptReader reader(text);
  virusdb::DefinitionRecord record;
  uint32_t read = 0;
  while (reader.Next(&record)) {
    printf("%s\n", FormatSignatureLine(record).c_str());
    ++read;
  }
  if (read < reader.count()) {
    return Fail(args.rest[0] + ": announces " + std::to_string(reader.count()) + " records, holds " +
                std::to_string(read) + " complete ones");
  }
  return kOk;
}

// Lines are printed as the store is walked, in the order ForEachSignature delivers them.
int List(const Arguments& args) {
  if (args.rest.size() != 1) return Fail("list needs exactly one STORE");
  const bool ok = virusdb::ForEachSignature(halvex::Utf8ToUtf16(args.rest[0]), [](const virusdb::DefinitionRecord& r) {
    printf("%s\n", FormatSignatureLine(r).c_str());
  });
  return ok ? kOk : Fail(args.rest[0] + ": not a definition store");
}

int BuildStore(const Arguments& args) {
  int status = kOk;
  uint8_t mask = 0;
  if (!LoadMask(args, &mask, &status)) return status;
  if (args.rest.size() != 2) return Fail("build-store needs SCRIPT and STORE");
  if (halvex::FileSizeU16(halvex::Utf8ToUtf16(args.rest[0]).c_str()) < 0) {
    return Fail(args.rest[0] + ": cannot open the script");
  }
  std::string error;
  return BuildStoreFile(args.rest[0], args.rest[1], mask, &error) ? kOk : Fail(error);
}

// The name is compared as a whole word, and the value run returns becomes the exit status unless
// writing the output fails.
struct Command {
  const char* name;
  int (*run)(const Arguments&);
};

// A new command needs a row here and its own line in kUsage.
const Command kCommands[] = {
    {"sign", Sign},       {"sign-text", SignText}, {"write-script", WriteScript},
    {"read-script", ReadScript}, {"list", List},   {"build-store", BuildStore},
};

}  // namespace

int main(int argc, char** argv) {
  // Options may stand before the command as well as after it.
  int first = 1;
  std::string early_ini;
  // The bound makes sure a value follows. A final "--service-ini" without one ends the loop and is
  // reported as an unknown command.
  while (first + 1 < argc && strcmp(argv[first], "--service-ini") == 0) {
    early_ini = argv[first + 1];
    first += 2;
  }
  // Help that was asked for goes to stdout with status 0; a missing command prints the same text
  // to stderr and counts as bad input.
  if (first >= argc || strcmp(argv[first], "--help") == 0 || strcmp(argv[first], "-h") == 0) {
    fputs(kUsage, first >= argc ? stderr : stdout);
    return first >= argc ? kBadInput : kOk;
  }
  for (const Command& command : kCommands) {
    if (strcmp(argv[first], command.name) != 0) continue;
    Arguments args;
    // Set before parsing, so a --service-ini after the command overrides one before it.
    args.service_ini = early_ini;
    std::string error;
    if (!ParseArguments(argc, argv, first + 1, &args, &error)) {
      Fail(error);
      fputs(kUsage, stderr);
      return kBadInput;
    }
    const int status = command.run(args);
    // Output that did not reach its file (a full disk, a closed pipe) is a failure too.
    if (fflush(stdout) != 0 || ferror(stdout)) return Fail("cannot write the output");
    return status;
  }
  Fail(std::string("unknown command ") + argv[first]);
  fputs(kUsage, stderr);
  return kBadInput;
}
