// The definition-script fuzzer's seed corpus: every seed is a script in the
// fuzzer's own scrambling, and together the seeds reach both the complete
// records and the ways a script ends early, which an unseeded fuzzer rarely
// finds by itself.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "shared/service_settings/service_settings.h"
#include "shared/virusdb/definition_script.h"
#include "testsupport/test_support.h"

namespace {

struct SeedReading {
  uint32_t announced = 0;
  uint32_t complete = 0;
};

SeedReading ReadSeed(const std::string& bytes) {
  const std::u16string text = virusdb::UnscrambleScript(bytes, halvex::kDefaultScrambleKey);
  virusdb::CDefinitionScriptReader reader(text);
  virusdb::DefinitionRecord record;
  SeedReading reading;
  reading.announced = reader.count();
  while (reader.Next(&record)) ++reading.complete;
  return reading;
}

TEST(DefinitionScriptCorpus, SeedsAreScriptsInTheFuzzersScramblingAndReachEveryEnding) {
  size_t seeds = 0, complete_scripts = 0, ended_early = 0, records = 0;
  for (const auto& entry : std::filesystem::directory_iterator(HALVEX_DEFINITION_SCRIPT_CORPUS)) {
    std::string bytes;
    ASSERT_TRUE(testsupport::ReadFile(entry.path().string(), &bytes)) << entry.path();
    const std::u16string text = virusdb::UnscrambleScript(bytes, halvex::kDefaultScrambleKey);
    EXPECT_NE(text.find(u"<F>"), std::u16string::npos) << entry.path() << " is no script in the fuzzer's scrambling";
    const SeedReading reading = ReadSeed(bytes);
    ++seeds;
    records += reading.complete;
    if (reading.announced > 0 && reading.complete == reading.announced) ++complete_scripts;
    if (reading.complete < reading.announced) ++ended_early;
  }
  EXPECT_GE(seeds, 3u);
  EXPECT_GE(complete_scripts, 2u);
  EXPECT_GE(ended_early, 2u);
  EXPECT_GE(records, 20u);
}

}  // namespace
