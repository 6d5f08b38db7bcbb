/*
 * Checks the settings store through its file: one store object writes, and a second one opened on
 * the same path reads back, which stands for a restart of the program. Around that round trip the
 * tests cover registered defaults, damaged or oversized files, text that JSON cannot hold, failed
 * writes and writing from a background thread. Where a test provokes a failure it installs a log
 * capture first, either to count the messages or to keep them out of the output. Write failures
 * are armed just before the change they should hit, so the order of the lines matters there. The
 * last test covers the Base64 coder on its own.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/base/Clock.h"
#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/base/UserDefaults.h"
#include "support/TempDir.h"

namespace {

TEST(UserDefaultsTest, EveryTypeSurvivesARestart) {
  orvtest::TempDir dir;
  std::string path = dir.file("defaults.json");
  {
    // The inner scope ends the first store before the second opens the file, so the values checked
    // below can come from the disk alone.
    base::UserDefaults d;
    d.open(path);
    d.setBool("hubSyncEnabled", true);
    d.setInteger("hubSyncMethod", 2);
    d.setInteger("big", 9007199254740993LL);  // above 2^53: must stay exact
    d.setDouble("ratio", 0.25);
    d.setString("lumlang", "de");
    d.setDate("lastmapdwnl2", 1234567.5);
    // The explicit length keeps the leading zero byte; built from the bare literal, the string
    // would end there and be empty.
    d.setData("devToken", std::string("\x00\x01\xff", 3));
    d.setObject("list", nlohmann::json::array({1, "two"}));
    d.setObject("dict", nlohmann::json{{"k", "v"}});
  }
  base::UserDefaults d;
  d.open(path);
  EXPECT_TRUE(d.boolForKey("hubSyncEnabled"));
  EXPECT_EQ(d.integerForKey("hubSyncMethod"), 2);
  // 2^53 + 1 has no double of its own: passed through one it would come back as 9007199254740992.
  EXPECT_EQ(d.integerForKey("big"), 9007199254740993LL);
  EXPECT_DOUBLE_EQ(d.doubleForKey("ratio"), 0.25);
  EXPECT_EQ(d.stringForKey("lumlang"), "de");
  EXPECT_EQ(d.dateForKey("lastmapdwnl2"), 1234567.5);
  EXPECT_EQ(d.dataForKey("devToken"), std::string("\x00\x01\xff", 3));
  EXPECT_EQ(*d.arrayForKey("list"), nlohmann::json::array({1, "two"}));
  EXPECT_EQ((*d.dictionaryForKey("dict"))["k"], "v");
  // A date is not a dictionary, data is not a string.
  EXPECT_FALSE(d.dictionaryForKey("lastmapdwnl2"));
  EXPECT_FALSE(d.stringForKey("devToken"));
}

TEST(UserDefaultsTest, AbsentKeyIsAbsentNotZero) {
  // This store is never given a file, so the test also shows that it works in memory.
  base::UserDefaults d;
  EXPECT_FALSE(d.has("showmileskey"));
  EXPECT_FALSE(d.objectForKey("showmileskey"));
  EXPECT_EQ(d.integerForKey("showmileskey"), 0);  // neutral value for callers that do not care
  // A stored 0 and a missing key give the same integerForKey() result; has() and objectForKey()
  // are what tell them apart.
  d.setInteger("showmileskey", 0);
  EXPECT_TRUE(d.has("showmileskey"));
  ASSERT_TRUE(d.objectForKey("showmileskey"));
  d.removeObjectForKey("showmileskey");
  EXPECT_FALSE(d.has("showmileskey"));
}

TEST(UserDefaultsTest, RegisteredDefaultsAnswerButAreNotStored) {
  orvtest::TempDir dir;
  base::UserDefaults d;
  d.open(dir.file("d.json"));
  d.registerDefaults({{"searchorderkey", 1}});
  EXPECT_EQ(d.integerForKey("searchorderkey"), 1);
  d.setInteger("searchorderkey", 3);
  EXPECT_EQ(d.integerForKey("searchorderkey"), 3);
  // Removing the stored 3 uncovers the registered 1 again instead of leaving the key without an
  // answer.
  d.removeObjectForKey("searchorderkey");
  EXPECT_EQ(d.integerForKey("searchorderkey"), 1);
  // This store registers no defaults, so has() sees just what the file holds: neither the removed
  // 3 nor the registered 1 may have been written.
  base::UserDefaults reread;
  reread.open(dir.file("d.json"));
  EXPECT_FALSE(reread.has("searchorderkey"));
}

TEST(UserDefaultsTest, DamagedFileIsKeptAsideAndTheStoreStartsEmpty) {
  orvtest::TempDir dir;
  std::string path = dir.file("d.json");
  {
    base::UserDefaults d;
    d.open(path);
    d.setString("a", "value");
  }
  auto text = base::files::readFile(path);
  ASSERT_TRUE(text);
  // Half of the text leaves the JSON object unclosed, so parsing has to fail.
  ASSERT_TRUE(base::files::writeFileAtomically(path, text->substr(0, text->size() / 2)));
  int errors = 0;
  // Installed before open(), because that is the call that reports the damage.
  base::LogCapture capture([&](base::LogLevel level, const std::string&, const std::string&) {
    if (level == base::LogLevel::Error) ++errors;
  });
  base::UserDefaults d;
  d.open(path);
  EXPECT_EQ(errors, 1);
  EXPECT_FALSE(d.has("a"));
  // The damaged file has been moved away, so this write creates a new one at the original path,
  // which the store opened last reads.
  d.setString("b", "works");
  bool keptAside = false;
  for (const auto& name : base::files::listDirectory(dir.path())) {
    // The name goes on with a number taken from the clock, so only its start is compared; rfind()
    // with position 0 is a starts-with test.
    if (name.rfind("d.json.damaged-", 0) == 0) keptAside = true;
  }
  EXPECT_TRUE(keptAside);
  base::UserDefaults again;
  again.open(path);
  EXPECT_EQ(again.stringForKey("b"), "works");
}

TEST(UserDefaultsTest, AFileNestedTooDeepOrTooLongIsKeptAsideAsDamaged) {
  // The first, third and fourth texts are well-formed JSON, so they must be refused for their
  // depth, their length and their top-level type. The third holds a string of 16 * 1,048,576 + 1 =
  // 16,777,217 characters, over the limit even before its quotes and braces.
  const struct {
    const char* label;
    std::string text;
  } cases[] = {
      {"nested 200,000 deep",
       "{\"a\": " + std::string(200000, '[') + std::string(200000, ']') + "}"},
      {"nested 70,000 deep, unclosed", "{\"a\": " + std::string(70000, '{')},
      {"over 16 MiB", "{\"a\": \"" + std::string((16u << 20) + 1, 'x') + "\"}"},
      {"an array", "[\"a\"]"},
  };
  for (const auto& c : cases) {
    orvtest::TempDir dir;
    const std::string path = dir.file("d.json");
    ASSERT_TRUE(base::files::writeFileAtomically(path, c.text));
    int lines = 0;
    base::LogCapture capture(
        [&](base::LogLevel, const std::string&, const std::string&) { ++lines; });
    base::UserDefaults d;
    d.open(path);
    // Lines of every level are counted, so a refused file may cause one message in all.
    EXPECT_EQ(lines, 1) << c.label;
    EXPECT_FALSE(d.has("a")) << c.label;
    EXPECT_FALSE(base::files::exists(path)) << c.label << ": kept aside";
    // Together with the check above, this shows a rename: one file is left, and it no longer has
    // the original name.
    EXPECT_EQ(base::files::listDirectory(dir.path()).size(), 1u) << c.label;
  }
}

TEST(UserDefaultsTest, DamagedFilesOfTheSameSecondAreEachKeptAside) {
  orvtest::TempDir dir;
  const std::string path = dir.file("d.json");
  // A fixed clock puts all three openings in the same second and makes the names predictable; its
  // whole seconds become the suffix.
  base::VirtualClock clock(1'700'000'000.0);
  base::ScopedClockOverride override(clock);
  base::LogCapture quiet([](base::LogLevel, const std::string&, const std::string&) {});
  // Each round puts new damaged text at the same path, and open() moves it aside. Without the
  // added -2 and -3 the later files would replace the first.
  for (const char* damaged : {"{first", "{second", "{third"}) {
    ASSERT_TRUE(base::files::writeFileAtomically(path, damaged));
    base::UserDefaults d;
    d.open(path);
  }
  EXPECT_EQ(base::files::readFile(path + ".damaged-1700000000"), "{first");
  EXPECT_EQ(base::files::readFile(path + ".damaged-1700000000-2"), "{second");
  EXPECT_EQ(base::files::readFile(path + ".damaged-1700000000-3"), "{third");
}

TEST(UserDefaultsTest, TextThatIsNotUtf8IsRefusedAndTheStoredSettingsStay) {
  orvtest::TempDir dir;
  const std::string path = dir.file("d.json");
  base::UserDefaults d;
  d.open(path);
  ASSERT_TRUE(d.setObject("AppleLanguages", nlohmann::json::array({"de"})));
  const auto stored = base::files::readFile(path);
  base::LogCapture quiet([](base::LogLevel, const std::string&, const std::string&) {});
  // The byte 0xff never occurs in UTF-8, so this string cannot be written as JSON text.
  const std::string bad = "d\xff";
  EXPECT_FALSE(d.setObject("AppleLanguages", nlohmann::json::array({bad})));
  EXPECT_FALSE(d.setString("lumlang", bad));
  // Keys end up in the JSON text as well, so a bad key is refused like a bad value.
  EXPECT_FALSE(d.setBool(bad, true));
  EXPECT_EQ(base::files::readFile(path), stored);
  EXPECT_EQ(*d.arrayForKey("AppleLanguages"), nlohmann::json::array({"de"}));
  // A refused value does not stay in memory either, unlike a value whose write to the disk failed,
  // which the store keeps.
  EXPECT_FALSE(d.has("lumlang"));
  // The store goes on working.
  EXPECT_TRUE(d.setString("lumlang", "fr"));
  base::UserDefaults reread;
  reread.open(path);
  EXPECT_EQ(reread.stringForKey("lumlang"), "fr");
}

TEST(UserDefaultsTest, FailedWriteKeepsTheValueInMemoryAndTheOldFile) {
  orvtest::TempDir dir;
  base::UserDefaults d;
  d.open(dir.file("d.json"));
  d.setString("a", "1");
  base::LogCapture quiet([](base::LogLevel, const std::string&, const std::string&) {});
  // Armed after "1" has reached the file, so the failure hits the write of "2".
  base::files::failNextWritesForTesting(1);
  d.setString("a", "2");
  EXPECT_EQ(d.stringForKey("a"), "2");
  // Opened while the first store is still alive: memory already answers "2", but the file must
  // still hold the complete older state.
  base::UserDefaults reread;
  reread.open(dir.file("d.json"));
  EXPECT_EQ(reread.stringForKey("a"), "1");
}

// Written by the store's writer thread, the last value of every change is in
// the file once flush() returns or the store has ended, also when the
// writer's own write failed (as on a full disk).
TEST(UserDefaultsTest, WrittenInTheBackgroundEveryChangeReachesTheFileByFlushOrTheStoresEnd) {
  const struct {
    const char* label;
    bool flush;
    int failingWrites;
  } cases[] = {
      {"flush", true, 0},
      {"the store's end", false, 0},
      {"the store's end after a failed write", false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    orvtest::TempDir dir;
    const std::string path = dir.file("d.json");
    base::LogCapture quiet([](base::LogLevel, const std::string&, const std::string&) {});
    {
      base::UserDefaults d;
      d.open(path);
      // Stored before background writing begins, so the key is in the file and its later removal
      // has to reach the file too.
      d.setString("removed", "soon");
      d.writeInBackground();
      // Armed after the write above, so that the failure meets a write made in the background.
      base::files::failNextWritesForTesting(c.failingWrites);
      // Changes far faster than the disk: the writer writes them together.
      for (int i = 1; i <= 300; ++i) d.setInteger("noappstarts", i);
      d.setString("lumlang", "pt");
      d.removeObjectForKey("removed");
      // Reads are answered from memory and show the newest value, however far the writer has got.
      EXPECT_EQ(d.integerForKey("noappstarts"), 300);
      if (c.flush) {
        EXPECT_TRUE(d.flush());
        // The first store is still alive here, so it is flush() and not the store's end that must
        // have written the file.
        base::UserDefaults reread;
        reread.open(path);
        EXPECT_EQ(reread.integerForKey("noappstarts"), 300);
      }
    }
    // The store has ended by now. In the case with a failed write, a further attempt must have
    // brought the 300, the "pt" and the removal to the file.
    base::UserDefaults reread;
    reread.open(path);
    EXPECT_EQ(reread.integerForKey("noappstarts"), 300);
    EXPECT_EQ(reread.stringForKey("lumlang"), "pt");
    EXPECT_FALSE(reread.has("removed"));
  }
}

// A store that never changed after writing in the background began leaves
// its file as it was; synchronize() still writes it, as on the calling
// thread.
TEST(UserDefaultsTest, WrittenInTheBackgroundSynchronizeStillWritesAnUnchangedStore) {
  orvtest::TempDir dir;
  const std::string path = dir.file("d.json");
  // This compact text differs from the store's own indented layout, so a rewrite shows even though
  // the value stays the same.
  ASSERT_TRUE(base::files::writeFileAtomically(path, "{\"a\": 1}"));
  {
    base::UserDefaults d;
    d.open(path);
    d.writeInBackground();
    EXPECT_TRUE(d.flush());
    EXPECT_EQ(base::files::readFile(path), "{\"a\": 1}");
    EXPECT_TRUE(d.synchronize());
    // Waits for the write that synchronize() asked for; without it the file could be read too
    // early.
    EXPECT_TRUE(d.flush());
    EXPECT_EQ(base::files::readFile(path), "{\n \"a\": 1\n}");
  }
}

TEST(Base64Test, RoundTripsAndRejectsBadInput) {
  // The lengths 0 to 4 meet each kind of padding: "f" needs two '=' signs, "fo" one and "foo"
  // none. The last string needs its explicit length because it starts with a zero byte.
  for (std::string s : {std::string(), std::string("f"), std::string("fo"), std::string("foo"),
                        std::string("foob"), std::string("\0\xff\x10", 3)}) {
    auto back = base::base64Decode(base::base64Encode(s));
    ASSERT_TRUE(back) << s;
    EXPECT_EQ(*back, s);
  }
  EXPECT_EQ(base::base64Encode("foobar"), "Zm9vYmFy");
  // Three ways to be wrong: a length that is no multiple of four, a '=' followed by another
  // character, and a character outside the alphabet.
  EXPECT_FALSE(base::base64Decode("Zm9"));
  EXPECT_FALSE(base::base64Decode("Zm=v"));
  EXPECT_FALSE(base::base64Decode("Z!9v"));
}

}  // namespace
