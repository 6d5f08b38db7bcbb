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

constexpr const char* kAttribute = "com.example.NoBackup";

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
  EXPECT_EQ(crypto::SecretStore(path, kAttribute).item("token"), "ABC123");
  ASSERT_TRUE(store.setItem("token", "DEF456"));
  EXPECT_EQ(store.item("token"), "DEF456");
  EXPECT_TRUE(store.removeItem("token"));
  EXPECT_TRUE(store.removeItem("token"));
  EXPECT_FALSE(store.item("token"));
  EXPECT_EQ(store.item("other"), "x");
  EXPECT_EQ(permissions(path), 0600u);
  if (base::files::setExcludedFromBackup(dir.file("probe"), kAttribute) ||
      !base::files::exists(dir.file("probe"))) {
    EXPECT_TRUE(base::files::isExcludedFromBackup(path, kAttribute));
  }
}

TEST(SecretStore, ADamagedFileReadsAsEmptyAndIsReplacedByTheNextWrite) {
  orvtest::TempDir dir;
  const std::string path = dir.file("secrets.json");
  ASSERT_TRUE(base::files::writeFileAtomically(path, "[\"not\", \"an object\""));
  crypto::SecretStore store(path, kAttribute);
  base::LogCapture quiet([](base::LogLevel, const std::string&, const std::string&) {});
  EXPECT_FALSE(store.item("token"));
  ASSERT_TRUE(store.setItem("token", "new"));
  EXPECT_EQ(store.item("token"), "new");
}

TEST(SecretStore, AFailedWriteKeepsTheStoredItemsAndLogsNoValue) {
  orvtest::TempDir dir;
  crypto::SecretStore store(dir.file("secrets.json"), kAttribute);
  ASSERT_TRUE(store.setItem("token", "kept-XQZ1"));
  std::vector<std::string> lines;
  base::LogCapture capture(
      [&](base::LogLevel, const std::string&, const std::string& line) { lines.push_back(line); });
  base::files::failNextWritesForTesting(2);
  EXPECT_FALSE(store.setItem("token", "lost-XQZ2"));
  EXPECT_FALSE(store.removeItem("token"));
  EXPECT_FALSE(store.setItem("bad", std::string("\xff\xfe", 2)));
  EXPECT_EQ(store.item("token"), "kept-XQZ1");
  ASSERT_FALSE(lines.empty());
  for (const auto& line : lines) {
    EXPECT_EQ(line.find("XQZ"), std::string::npos) << line;
    EXPECT_EQ(line.find("\xff"), std::string::npos) << line;
  }
}

}  // namespace
