/*
 * Checks that an unpacked archive lands in its target directory, and that a refused, damaged or
 * cancelled one leaves the target as it was. The fixture writes small zip files into a temporary
 * directory and takes them through opening, unpacking and closing, in that order. Tests that need
 * a rule, a bound, a hook or the unpacker's state afterwards pass in their own unpacker, set up
 * before the run. Results are read back from disk, by listing the target and comparing file
 * contents, so leftovers of the unpacking show up as extra names. The target is one fixed path per
 * test, so loops that need a fresh one empty it first.
 */
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "catalogue/ZipTestArchive.h"
#include "catalogue/download/ORVArchiveUnpacker.h"
#include "catalogue/download/ORVArchiveUnpackerDelegate.h"
#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "shell/ORVDocumentStorage.h"
#include "support/TempDir.h"

namespace {

using cataloguetest::writeZip;
using cataloguetest::ZipEntry;

// Notes a progress call before running the hook, so a call whose hook cancels the unpacking is
// still counted.
struct ProgressRecorder : ORVArchiveUnpackerDelegate {
  std::vector<std::pair<std::uint64_t, std::uint64_t>> calls;
  // Optional; runs inside the progress call, which lets a test act on the unpacker in the middle
  // of its work.
  std::function<void(std::uint64_t)> onEntry;
  void unzipProgressWithCompletedIndexTotalFiles(std::uint64_t completed,
                                                 std::uint64_t total) override {
    calls.emplace_back(completed, total);
    // Calling an empty std::function would throw, and most tests that record progress set no hook.
    if (onEntry) onEntry(completed);
  }
};

class ArchiveUnpackerTest : public ::testing::Test {
 protected:
  // The running number gives each call a new file, so a test can build several archives without
  // overwriting one. A failed write marks the test as failed but still returns the path.
  std::string archive(const std::vector<ZipEntry>& entries) {
    std::string path = dir.file("archive" + std::to_string(++archives) + ".zip");
    EXPECT_TRUE(writeZip(path, entries));
    return path;
  }

  // Opens, unpacks into the target and closes; the unpacking's answer.
  bool unpack(const std::string& path, ORVArchiveUnpackerDelegate* delegate = nullptr,
              ORVArchiveUnpacker* unpacker = nullptr) {
    ORVArchiveUnpacker local;
    // A caller's unpacker is used in place, so its counts, added paths and cancelled state can be
    // read after this returns.
    ORVArchiveUnpacker& u = unpacker ? *unpacker : local;
    // Also replaces a delegate left from an earlier run, with null when none is given.
    u.setDelegate(delegate);
    if (!u.unzipOpenFile(path)) return false;
    bool ok = u.unzipFileToOverWriteSkipBackupFlag(target(), true, true);
    // Closing stands first on purpose: with the operands swapped, a failed unpacking would
    // short-circuit and leave the archive open.
    return u.unzipCloseFile() && ok;
  }

  // Only names the path. Tests that need files installed beforehand create the directory
  // themselves.
  std::string target() const { return dir.file("target"); }
  // A file that cannot be read gives "<missing>", which differs from an empty file and can stand
  // as an expected value in the case tables.
  std::string contents(const std::string& relative) {
    return base::files::readFile(base::files::join(target(), relative)).value_or("<missing>");
  }

  // Holds the archives and the target side by side, so an entry that climbs one level out of the
  // target would land here, where a test can look for it.
  orvtest::TempDir dir;
  int archives = 0;
};

// Backslashes become slashes, empty and "." parts drop out, and a trailing separator marks a
// directory. A ".." part refuses the name even where it would stay inside, as in "a/..", but
// "..name" is an ordinary name. "./" is refused because nothing is left of it.
TEST(ArchiveEntryNames, AreNormalisedOrRefused) {
  struct Case {
    const char* name;
    std::optional<std::string> path;
    bool isDirectory;
  } cases[] = {
      {"vienna.orvdb", "vienna.orvdb", false},
      {"a/b.txt", "a/b.txt", false},
      {"orvane_1373637631\\icons\\2x\\a.png", "orvane_1373637631/icons/2x/a.png", false},
      {"./a//b", "a/b", false},
      {"dir/", "dir", true},
      {"dir\\sub\\", "dir/sub", true},
      {"..name", "..name", false},
      {"../evil.txt", std::nullopt, false},
      {"a/../../evil.txt", std::nullopt, false},
      {"a\\..\\..\\evil.txt", std::nullopt, false},
      {"a/..", std::nullopt, false},
      {"/etc/passwd", std::nullopt, false},
      {"\\etc\\passwd", std::nullopt, false},
      {"", std::nullopt, false},
      {"./", std::nullopt, true},
  };
  for (const auto& c : cases) {
    bool isDirectory = false;
    EXPECT_EQ(ORVArchiveUnpacker::safeEntryPath(c.name, isDirectory), c.path) << c.name;
    // The directory flag has a meaning only for an accepted name, so the value in a refused row is
    // not compared.
    if (c.path) {
      EXPECT_EQ(isDirectory, c.isDirectory) << c.name;
    }
  }
}

// Directories count as entries: 25 files and "icons/" make 26. Progress is counted from one, so
// the calls run from (1, 26) to (26, 26).
TEST_F(ArchiveUnpackerTest, UnpacksEveryEntryReportsEachAndMarksFilesForNoBackup) {
  auto entries = cataloguetest::numberedEntries(25);
  entries.push_back({"icons/", "", false, false});
  std::string path = archive(entries);
  ProgressRecorder progress;
  ORVArchiveUnpacker unpacker;
  ASSERT_TRUE(unpack(path, &progress, &unpacker));
  EXPECT_EQ(unpacker.totalFiles(), 26u);
  ASSERT_EQ(progress.calls.size(), 26u);
  for (std::size_t i = 0; i < progress.calls.size(); ++i) {
    EXPECT_EQ(progress.calls[i], std::make_pair(std::uint64_t{i + 1}, std::uint64_t{26}));
  }
  EXPECT_EQ(contents("file07.txt"), "contents of file07.txt");
  EXPECT_TRUE(base::files::isDirectory(base::files::join(target(), "icons")));
  // The mark is there because unpack() passes true for the skip-backup flag.
  EXPECT_TRUE(base::files::isExcludedFromBackup(base::files::join(target(), "file25.txt"),
                                                ORVDocumentStorage::kBackupAttributeName));
  // Only the archive's files are there: the staging directory is gone.
  EXPECT_EQ(base::files::listDirectory(target()).size(), 26u);
}

// Both spellings must end in the same folder. A backslash kept as part of the name would give one
// oddly named file beside the real folder.
TEST_F(ArchiveUnpackerTest, BackslashesSeparateDirectoriesAsSlashesDo) {
  std::string path = archive({{"orvane_1\\icons\\2x\\a.png", "A", false, false},
                              {"orvane_1/icons/2x/b.png", "B", false, false}});
  ASSERT_TRUE(unpack(path));
  EXPECT_EQ(base::files::listDirectory(base::files::join(target(), "orvane_1/icons/2x")),
            (std::vector<std::string>{"a.png", "b.png"}));
}

// Replacement goes file by file. Swapping the whole target for the unpacked folder would lose
// Lumivo.sqlite, which the archive does not hold.
TEST_F(ArchiveUnpackerTest, ReplacesFilesOfTheSameNameAndLeavesOthers) {
  base::files::createDirectories(base::files::join(target(), "orvane_1"));
  base::files::writeFileAtomically(base::files::join(target(), "vienna.orvdb"), "old map");
  base::files::writeFileAtomically(base::files::join(target(), "Lumivo.sqlite"), "maps list");
  base::files::writeFileAtomically(base::files::join(target(), "orvane_1/orvane.rsdb"), "old");
  std::string path = archive(
      {{"vienna.orvdb", "new map", false, false}, {"orvane_1/orvane.rsdb", "new", false, false}});
  ASSERT_TRUE(unpack(path));
  EXPECT_EQ(contents("vienna.orvdb"), "new map");
  EXPECT_EQ(contents("orvane_1/orvane.rsdb"), "new");
  EXPECT_EQ(contents("Lumivo.sqlite"), "maps list");
}

TEST_F(ArchiveUnpackerTest, AnEntryThatLeavesTheTargetFailsTheWholeArchive) {
  // A sibling of the target, and the very place that "../evil.txt" and "maps/../../evil.txt"
  // resolve to from inside it. The absolute case names it directly.
  const std::string outside = dir.file("evil.txt");
  struct Case {
    const char* label;
    ZipEntry bad;
  } cases[] = {
      {"parent", {"../evil.txt", "x", false, false}},
      {"nested parent", {"maps/../../evil.txt", "x", false, false}},
      {"backslash parent", {"maps\\..\\..\\evil.txt", "x", false, false}},
      {"absolute", {outside, "x", false, false}},
      {"link", {"link.orvdb", "/etc/passwd", true, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    base::files::removeAll(target());
    base::files::createDirectories(target());
    base::files::writeFileAtomically(base::files::join(target(), "vienna.orvdb"), "installed");
    // The bad entry sits between two good ones, so the test fails if entries are put in place as
    // they are read, or if the bad one is merely skipped.
    std::string path = archive(
        {{"first.orvdb", "first", false, false}, c.bad, {"last.orvdb", "last", false, false}});
    base::LogCapture quiet([](base::LogLevel, const std::string&, const std::string&) {});
    EXPECT_FALSE(unpack(path));
    EXPECT_FALSE(base::files::exists(outside));
    EXPECT_EQ(base::files::listDirectory(target()), std::vector<std::string>{"vienna.orvdb"})
        << "nothing of a refused archive lands, the installed file stays";
    EXPECT_EQ(contents("vienna.orvdb"), "installed");
  }
}

// Names are compared after normalising, so "style\a.png" clashes with "style/a.png" and
// "./vienna.orvbin" with "vienna.orvbin". A file and a directory of one name clash too. Only a
// repeated directory is harmless, since making it again changes nothing.
TEST_F(ArchiveUnpackerTest, APathNamedTwiceRefusesTheWholeArchive) {
  struct Case {
    const char* label;
    std::vector<ZipEntry> entries;
    bool unpacked;
  } cases[] = {
      {"the same file twice",
       {{"vienna.orvdb", "checked", false, false}, {"vienna.orvdb", "swapped", false, false}},
       false},
      {"the same file through a backslash",
       {{"style/a.png", "checked", false, false}, {"style\\a.png", "swapped", false, false}},
       false},
      {"the same file through a dot part",
       {{"vienna.orvbin", "checked", false, false}, {"./vienna.orvbin", "swapped", false, false}},
       false},
      {"a file and a directory of one name",
       {{"style", "a file", false, false}, {"style/", "", false, false}},
       false},
      {"a directory named twice",
       {{"style/", "", false, false}, {"style/", "", false, false}, {"style/a.png", "a"}},
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    base::files::removeAll(target());
    base::files::createDirectories(target());
    base::files::writeFileAtomically(base::files::join(target(), "vienna.orvdb"), "installed");
    base::LogCapture quiet([](base::LogLevel, const std::string&, const std::string&) {});
    EXPECT_EQ(unpack(archive(c.entries)), c.unpacked);
    // For the accepted archive only the answer is checked; the target then holds new files, so the
    // comparison with the installed state would not fit.
    if (!c.unpacked) {
      EXPECT_EQ(base::files::listDirectory(target()), std::vector<std::string>{"vienna.orvdb"});
      EXPECT_EQ(contents("vienna.orvdb"), "installed");
    }
  }
}

TEST_F(ArchiveUnpackerTest, AnEntryTooDeepToWriteLeavesNoWorkingFolder) {
  // Deeper than a path may be: its directories cannot all be made.
  std::string deep;
  // 3000 times "d/" makes 6000 characters, past the 4096 bytes Linux allows for a path.
  for (int i = 0; i < 3000; ++i) deep += "d/";
  base::LogCapture quiet([](base::LogLevel, const std::string&, const std::string&) {});
  EXPECT_FALSE(unpack(archive(
      {{"first.txt", "first", false, false}, {"style/" + deep + "last.txt", "x", false, false}})));
  // By the time the deep entry fails, first.txt and part of the directory chain may already exist
  // in the working folder, so the clean-up has to remove a partly built tree.
  EXPECT_EQ(base::files::listDirectory(target()), std::vector<std::string>{});
}

// Two ways to ask for the same clash: an entry that is itself the directory "vienna.orvdb/", and a
// file inside it, which would need that directory as its parent. The harmless graz.orvdb comes
// first and must not land either.
TEST_F(ArchiveUnpackerTest, ADirectoryNeverTakesThePlaceOfAFile) {
  base::LogCapture quiet([](base::LogLevel, const std::string&, const std::string&) {});
  base::files::createDirectories(target());
  base::files::writeFileAtomically(base::files::join(target(), "vienna.orvdb"), "installed");
  // The target is not emptied between the two archives, because a refusal has to leave it ready
  // for the next one.
  for (const auto& entries : std::vector<std::vector<ZipEntry>>{
           {{"graz.orvdb", "graz", false, false}, {"vienna.orvdb/", "", false, false}},
           {{"graz.orvdb", "graz", false, false}, {"vienna.orvdb/inner", "x", false, false}}}) {
    EXPECT_FALSE(unpack(archive(entries))) << entries[1].name;
    EXPECT_EQ(base::files::listDirectory(target()), std::vector<std::string>{"vienna.orvdb"});
    EXPECT_EQ(contents("vienna.orvdb"), "installed");
  }
}

TEST_F(ArchiveUnpackerTest, TheEntryRuleDecidesWhatAnArchiveMayBring) {
  using Verdict = ORVArchiveUnpacker::EntryVerdict;
  // Files of "vienna" are installed; the folder "shared" only where it is missing.
  auto rule = [](const std::string& path, bool) {
    // A match at position 0 makes this a prefix test; the dot keeps a name such as "vienna2.orvdb"
    // from counting as one of vienna's files.
    if (path.rfind("vienna.", 0) == 0) return Verdict::Install;
    if (path.rfind("shared", 0) == 0) return Verdict::InstallWhenMissing;
    // Whatever no prefix matches is refused, and one refused entry refuses the archive with it.
    return Verdict::Refuse;
  };
  struct Case {
    const char* label;
    // Whether shared/style exists with the text "installed" before unpacking, so that the text
    // found afterwards tells which copy won.
    bool sharedInstalled;
    std::vector<ZipEntry> entries;
    bool unpacked;
    std::string shared;  // contents of shared/style afterwards
  } cases[] = {
      {"own files", false, {{"vienna.orvdb", "new", false, false}}, true, "<missing>"},
      {"a missing shared folder is added",
       false,
       {{"vienna.orvdb", "new", false, false}, {"shared/style", "brought", false, false}},
       true,
       "brought"},
      {"an installed shared folder stays",
       true,
       {{"vienna.orvdb", "new", false, false}, {"shared/style", "brought", false, false}},
       true,
       "installed"},
      {"another file refuses the archive",
       false,
       {{"vienna.orvdb", "new", false, false}, {"Lumivo.sqlite", "evil", false, false}},
       false,
       "<missing>"},
  };
  base::LogCapture quiet([](base::LogLevel, const std::string&, const std::string&) {});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    base::files::removeAll(target());
    base::files::createDirectories(target());
    base::files::writeFileAtomically(base::files::join(target(), "vienna.orvdb"), "old");
    base::files::writeFileAtomically(base::files::join(target(), "Lumivo.sqlite"), "list");
    if (c.sharedInstalled) {
      base::files::createDirectories(base::files::join(target(), "shared"));
      base::files::writeFileAtomically(base::files::join(target(), "shared/style"), "installed");
    }
    ORVArchiveUnpacker unpacker;
    // The rule has to be in place before unpacking starts, since it judges the entries of that
    // run.
    unpacker.setEntryRule(rule);
    EXPECT_EQ(unpack(archive(c.entries), nullptr, &unpacker), c.unpacked);
    // In the refused case vienna.orvdb stays "old" although the rule allows it, as its neighbour
    // in the archive was not allowed.
    EXPECT_EQ(contents("vienna.orvdb"), c.unpacked ? "new" : "old");
    EXPECT_EQ(contents("Lumivo.sqlite"), "list");
    EXPECT_EQ(contents("shared/style"), c.shared);
  }
}

// The bound covers the unpacked sizes of all entries together and is inclusive: 3 x 100000 bytes
// pass at 300000 and fail at 299999, though each file alone is far below either. A bound on the
// archive's own size would let both through.
TEST_F(ArchiveUnpackerTest, AnArchiveLargerThanItsBoundIsRefusedBeforeAnythingMoves) {
  base::LogCapture quiet([](base::LogLevel, const std::string&, const std::string&) {});
  // 3 x 100 kB of one byte: a few hundred bytes in the archive.
  const std::string path = archive({{"a.orvdb", std::string(100000, 'a'), false, false},
                                    {"b.orvdb", std::string(100000, 'b'), false, false},
                                    {"c.orvdb", std::string(100000, 'c'), false, false}});
  for (std::uint64_t bound : {299999u, 300000u}) {
    base::files::removeAll(target());
    ORVArchiveUnpacker unpacker;
    unpacker.setMaximumUnpackedBytes(bound);
    EXPECT_EQ(unpack(path, nullptr, &unpacker), bound == 300000u) << bound;
    EXPECT_EQ(base::files::listDirectory(target()).size(), bound == 300000u ? 3u : 0u) << bound;
  }
}

// Lists what is new, at the highest new level. a.orvdb replaced a file and is left out; icons
// existed, so only the picture in it counts; style_1 is new as a whole, so the folder stands for
// its contents.
TEST_F(ArchiveUnpackerTest, ItTellsWhatItPutWhereNothingWas) {
  base::files::createDirectories(base::files::join(target(), "icons"));
  base::files::writeFileAtomically(base::files::join(target(), "a.orvdb"), "old");
  ORVArchiveUnpacker unpacker;
  ASSERT_TRUE(unpack(archive({{"a.orvdb", "new", false, false},
                              {"b.orvdb", "new", false, false},
                              {"icons/1x.png", "png", false, false},
                              {"style_1/orvane.rsdb", "style", false, false}}),
                     nullptr, &unpacker));
  EXPECT_EQ(unpacker.addedPaths(),
            (std::vector<std::string>{base::files::join(target(), "b.orvdb"),
                                      base::files::join(target(), "icons/1x.png"),
                                      base::files::join(target(), "style_1")}));
}

// The cancel arrives during the third progress call, so there must be no fourth, and the three
// entries already unpacked must not reach the target.
TEST_F(ArchiveUnpackerTest, CancellingStopsAfterTheCurrentEntryAndLeavesTheTargetAlone) {
  std::string path = archive(cataloguetest::numberedEntries(10));
  ORVArchiveUnpacker unpacker;
  ProgressRecorder progress;
  progress.onEntry = [&](std::uint64_t completed) {
    if (completed == 3) unpacker.cancelUnpacking();
  };
  EXPECT_FALSE(unpack(path, &progress, &unpacker));
  // The cancelled state has to outlast closing the archive, as unpack() has closed it by now.
  EXPECT_TRUE(unpacker.isCancelled());
  EXPECT_EQ(progress.calls.size(), 3u);
  EXPECT_TRUE(base::files::listDirectory(target()).empty());
}

// The hook runs once the entries are unpacked but before any is moved, so the cancel has to be
// looked at again after it.
TEST_F(ArchiveUnpackerTest, ACancelJustBeforeTheMoveStillLeavesTheTargetAlone) {
  std::string path = archive(cataloguetest::numberedEntries(2));
  ORVArchiveUnpacker unpacker;
  unpacker.setWillMoveIntoPlace([&] { unpacker.cancelUnpacking(); });
  EXPECT_FALSE(unpack(path, nullptr, &unpacker));
  EXPECT_TRUE(base::files::listDirectory(target()).empty());
}

TEST_F(ArchiveUnpackerTest, DamagedArchivesFailCleanly) {
  base::LogCapture quiet([](base::LogLevel, const std::string&, const std::string&) {});
  const std::string payload = "stored bytes of the first entry";
  // The first entry is stored uncompressed, which lets its bytes be found in the archive further
  // down; the second is there to cover compressed data and a subfolder.
  std::string good = *base::files::readFile(archive(
      {{"a.orvdb", payload, false, true}, {"b/c.orvbin", std::string(200, 'c'), false, false}}));
  // Every shorter prefix of a good archive fails and writes nothing.
  const std::string path = dir.file("prefix.zip");
  // Starts with an empty file and stops one byte short, since the full length would be a good
  // archive. A zip keeps its directory of entries at the end, so any cut damages it.
  for (std::size_t length = 0; length < good.size(); ++length) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(out);
    std::fwrite(good.data(), 1, length, out);
    std::fclose(out);
    // Emptied on each pass, so that a file left by one prefix is not blamed on the next.
    base::files::removeAll(target());
    EXPECT_FALSE(unpack(path)) << "prefix of " << length << " bytes";
    EXPECT_TRUE(base::files::listDirectory(target()).empty()) << length;
  }
  // A changed byte in the stored data breaks its checksum.
  std::string damaged = good;
  // Flips one bit in the fourth byte, turning the "r" of "stored" into "R". Lengths and headers
  // stay intact, so only the checksum over the contents can show the damage.
  damaged[good.find(payload) + 3] ^= 0x20;
  base::files::writeFileAtomically(path, damaged);
  base::files::removeAll(target());
  EXPECT_FALSE(unpack(path));
  EXPECT_TRUE(base::files::listDirectory(target()).empty());
}

}  // namespace
