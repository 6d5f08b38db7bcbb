// The secret store: items kept in a file only the user can read, a damaged
// file, a failed write, and no value in any log line.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/crypto/SecretStore.h"
#include "support/TempDir.h"

namespace {

// The same name goes to the store and to the check of the finished file, which looks for the mark
// under it.
constexpr const char* kAttribute = "com.example.NoBackup";

// Gives the nine access bits without the file type. If stat() fails, the test is marked as failed
// and the zeroed struct makes the result 0.
unsigned permissions(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0);
  return info.st_mode & 0777;
}

TEST(SecretStore, ItemsAreKeptInAFileOnlyTheUserCanRead) {
  orvtest::TempDir dir;
  const std::string path = dir.file("secrets.json");
  crypto::SecretStore store(path, kAttribute);
  EXPECT_FALSE(store.item("token"));
  ASSERT_TRUE(store.setItem("token", "ABC123"));
  ASSERT_TRUE(store.setItem("other", "x"));
  EXPECT_EQ(permissions(path), 0600u);
  // A new store on the same path has to read the file, which proves that the item was written and
  // not just remembered.
  EXPECT_EQ(crypto::SecretStore(path, kAttribute).item("token"), "ABC123");
  ASSERT_TRUE(store.setItem("token", "DEF456"));
  EXPECT_EQ(store.item("token"), "DEF456");
  EXPECT_TRUE(store.removeItem("token"));
  // Removing an item that is already gone counts as success, so callers may repeat it.
  EXPECT_TRUE(store.removeItem("token"));
  EXPECT_FALSE(store.item("token"));
  EXPECT_EQ(store.item("other"), "x");
  // Checked again because changes and removals write the file anew, and each write must keep the
  // narrow permissions.
  EXPECT_EQ(permissions(path), 0600u);
  if (base::files::setExcludedFromBackup(dir.file("probe"), kAttribute) ||
      !base::files::exists(dir.file("probe"))) {
    EXPECT_TRUE(base::files::isExcludedFromBackup(path, kAttribute));
  }
}

TEST(SecretStore, ADamagedFileIsKeptAsideReadsAsEmptyAndIsReplacedByTheNextWrite) {
  const struct {
    const char* label;
    std::string text;
  } cases[] = {
      {"not an object", "[\"not\", \"an object\""},
      {"nested 70,000 deep",
       "{\"token\": " + std::string(70000, '[') + std::string(70000, ']') + "}"},
      {"over 1 MiB", "{\"token\": \"" + std::string((1u << 20) + 1, 'x') + "\"}"},
  };
  for (const auto& c : cases) {
    orvtest::TempDir dir;
    const std::string path = dir.file("secrets.json");
    ASSERT_TRUE(base::files::writeFileAtomically(path, c.text));
    // Built before the capture is installed, and yet the message is counted below: the damage is
    // reported at the first access, not by the constructor.
    crypto::SecretStore store(path, kAttribute);
    int lines = 0;
    base::LogCapture capture(
        [&](base::LogLevel, const std::string&, const std::string&) { ++lines; });
    EXPECT_FALSE(store.item("token")) << c.label;
    EXPECT_EQ(lines, 1) << c.label;
    const auto kept = base::files::listDirectory(dir.path());
    ASSERT_EQ(kept.size(), 1u) << c.label;
    EXPECT_EQ(kept.front().rfind("secrets.json.damaged-", 0), 0u) << c.label;
    // The file is set aside with its content unchanged, so nothing of it is lost.
    EXPECT_EQ(base::files::readFile(dir.file(kept.front())), c.text) << c.label;
    ASSERT_TRUE(store.setItem("token", "new")) << c.label;
    EXPECT_EQ(store.item("token"), "new") << c.label;
    // Still one line: the write and the read after it do not report the old damage again.
    EXPECT_EQ(lines, 1) << c.label;
  }
}

TEST(SecretStore, AFailedWriteKeepsTheStoredItemsAndLogsNoValue) {
  orvtest::TempDir dir;
  crypto::SecretStore store(dir.file("secrets.json"), kAttribute);
  ASSERT_TRUE(store.setItem("token", "kept-XQZ1"));
  std::vector<std::string> lines;
  base::LogCapture capture(
      [&](base::LogLevel, const std::string&, const std::string& line) { lines.push_back(line); });
  // One failure each for the change and the removal below; the third call is refused for its
  // bytes, which are not UTF-8.
  base::files::failNextWritesForTesting(2);
  EXPECT_FALSE(store.setItem("token", "lost-XQZ2"));
  EXPECT_FALSE(store.removeItem("token"));
  EXPECT_FALSE(store.setItem("bad", std::string("\xff\xfe", 2)));
  EXPECT_EQ(store.item("token"), "kept-XQZ1");
  // Without a single line the loop below would check nothing and pass.
  ASSERT_FALSE(lines.empty());
  for (const auto& line : lines) {
    // The kept and the lost value share these letters, so one search finds either of them.
    EXPECT_EQ(line.find("XQZ"), std::string::npos) << line;
    EXPECT_EQ(line.find("\xff"), std::string::npos) << line;
  }
}

}  // namespace
