// The Hub keys: their forms, where they are stored (the installation id in
// the "AccessKey" row, the token in the secret store), a second start, a
// renewal, a row without a token and a token an older version kept in the row.
#include <optional>
#include <regex>
#include <string>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "hub/HubTestSupport.h"
#include "hub/ORVHubDeviceToken.h"
#include "hub/ORVHubPersistController.h"
#include "hub/OrvHubCommunicationModel.h"
#include "platform/base/Database.h"
#include "platform/base/Files.h"
#include "platform/base/UserDefaults.h"
#include "platform/crypto/SecretStore.h"
#include "shell/ORVDocumentStorage.h"

namespace {

using hubtest::HubTest;

// Thirty-two uppercase hex digits and then ten decimal digits, 42 characters in all. The tests use
// regex_match, which must cover the whole string, so one extra or lower-case character fails.
const std::regex kTokenForm("[0-9A-F]{32}[0-9]{10}");
// Fifteen letters or digits and then ten decimal digits, 25 characters, as in
// "abcdefghijklmno1700000000" further down.
const std::regex kInstallationIdForm("[a-zA-Z0-9]{15}[0-9]{10}");

// Reads the keys back from the two places that hold them, the database row and the secrets file,
// so that a test can compare them with what the model reports.
class HubKeysTest : public HubTest {
 protected:
  std::string secretsPath() const {
    return base::files::join(storageDirectory() + "/Documents", "secrets.json");
  }
  // Builds its own SecretStore over the file instead of asking the controller's. A missing item
  // becomes "", which cannot equal a well-formed token, so the comparison fails instead of
  // throwing.
  std::string storedToken() const {
    return crypto::SecretStore(secretsPath(), ORVDocumentStorage::kBackupAttributeName)
        .item(ORVHubPersistController::kAccessTokenItem)
        .value_or("");
  }
  // The optionals keep SQL NULL apart from an empty text. With no row at all they stay unset too,
  // so an unset token means something only together with a count of 1.
  struct Row {
    int count = 0;
    std::optional<std::string> token;
    std::optional<std::string> installationId;
    std::optional<std::int64_t> timestamp;
  };
  Row accessKeyRow() {
    Row row;
    auto db = openHubDatabase();
    // A failed query gives -1, which cannot be mistaken for an empty table's 0.
    row.count = static_cast<int>(db->queryInt64("select count(*) from AccessKey").value_or(-1));
    auto rows = db->query("select * from AccessKey");
    // Takes the first row in whatever order the database returns it, so the fields are reliable
    // only while the table holds a single row.
    if (rows.next()) {
      row.token = rows.getText("accessToken");
      row.installationId = rows.getText("installationUUID");
      row.timestamp = rows.getInt64("timestamp");
    }
    return row;
  }
  // Starts the program again: new store and keys on the same files.
  void restart() { resetHubSingletons(); }
};

TEST_F(HubKeysTest, AFreshInstallationStoresTheIdInTheRowAndTheTokenInTheSecretStore) {
  // Asking for the model is what makes the keys on an empty table, so this comes before any look
  // at the row or the secrets file.
  const auto model = OrvHubCommunicationModel::sharedInstance();
  const std::string token = model->accessToken();
  const std::string installationId = model->installationUUID();
  EXPECT_TRUE(std::regex_match(token, kTokenForm)) << token;
  EXPECT_TRUE(std::regex_match(installationId, kInstallationIdForm)) << installationId;
  const Row row = accessKeyRow();
  EXPECT_EQ(row.count, 1);
  // The column is still in the table but holds NULL; the token belongs in the secret store.
  EXPECT_FALSE(row.token);
  EXPECT_EQ(row.installationId, installationId);
  EXPECT_TRUE(row.timestamp);
  EXPECT_EQ(storedToken(), token);
  struct stat info {};
  ASSERT_EQ(::stat(secretsPath().c_str(), &info), 0);
  // The mask drops the file type bits of st_mode. What is left must be 0600: read and write for
  // the owner, nothing for group and others.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  // The token is nowhere in the database file.
  EXPECT_EQ(base::files::readFile(hubDatabasePath()).value_or("").find(token), std::string::npos);
  // Another installation's keys differ.
  EXPECT_NE(OrvHubCommunicationModel::generateAccesstoken(), token);
  EXPECT_NE(OrvHubCommunicationModel::genRandStringLength(15), installationId);
}

TEST_F(HubKeysTest, ASecondStartLoadsTheSameKeysAndWritesNothing) {
  const auto first = OrvHubCommunicationModel::sharedInstance();
  const std::string token = first->accessToken();
  const std::string installationId = first->installationUUID();
  // Plants 17 as a marker. A start that wrote the row again would put its own time there, so
  // finding 17 afterwards shows that the keys were loaded and not rewritten.
  ORVHubPersistController::sharedInstance()->executeUpdateWithArgs(
      "update AccessKey set timestamp = 17", {});
  // The strings above are copies, so they can still be compared once the singletons are reset.
  restart();
  const auto second = OrvHubCommunicationModel::sharedInstance();
  EXPECT_EQ(second->accessToken(), token);
  EXPECT_EQ(second->installationUUID(), installationId);
  EXPECT_EQ(accessKeyRow().timestamp, 17);
}

TEST_F(HubKeysTest, RemovingTheKeysMakesANewTokenForTheSameInstallation) {
  const auto model = OrvHubCommunicationModel::sharedInstance();
  const std::string token = model->accessToken();
  const std::string installationId = model->installationUUID();
  // The same model object must give a new token straight away, without a restart.
  model->removeAllKeys();
  EXPECT_NE(model->accessToken(), token);
  EXPECT_TRUE(std::regex_match(model->accessToken(), kTokenForm));
  EXPECT_EQ(model->installationUUID(), installationId);
  // Still one row: the renewal may not leave a second one beside the old.
  EXPECT_EQ(accessKeyRow().count, 1);
  EXPECT_EQ(storedToken(), model->accessToken());
}

TEST_F(HubKeysTest, ARowWithoutAStoredTokenGetsANewOneAndKeepsItsId) {
  const auto hub = ORVHubPersistController::sharedInstance();
  // The row goes in before the model is first requested, because the model settles its keys from
  // the table at that point. Inserted later, it would meet keys already made.
  hub->executeUpdateWithArgs(
      "insert into AccessKey (accessToken, installationUUID, timestamp) values (NULL, ?, 5)",
      {"abcdefghijklmno1700000000"});
  const auto model = OrvHubCommunicationModel::sharedInstance();
  EXPECT_TRUE(std::regex_match(model->accessToken(), kTokenForm));
  EXPECT_EQ(model->installationUUID(), "abcdefghijklmno1700000000");
  const Row row = accessKeyRow();
  EXPECT_EQ(row.count, 1);
  // Making the missing token also renews the row's time, so the planted 5 is gone. The count of 1
  // above rules out a pass through a missing row.
  EXPECT_NE(row.timestamp, 5);
  EXPECT_EQ(storedToken(), model->accessToken());
}

TEST_F(HubKeysTest, ATokenAnOlderVersionKeptInTheRowMovesToTheSecretStoreOnce) {
  const auto hub = ORVHubPersistController::sharedInstance();
  const std::string oldToken = "0123456789ABCDEF0123456789ABCDEF1600000000";
  // A row with its token still in it, put there before the model first loads. Loading has to keep
  // both values, blank the column and write the token to the secret store.
  hub->executeUpdateWithArgs(
      "insert into AccessKey (accessToken, installationUUID, timestamp) values (?, ?, 5)",
      {oldToken, "ZYXWVUTSRQPONML1600000000"});
  const auto model = OrvHubCommunicationModel::sharedInstance();
  EXPECT_EQ(model->accessToken(), oldToken);
  EXPECT_EQ(model->installationUUID(), "ZYXWVUTSRQPONML1600000000");
  Row row = accessKeyRow();
  EXPECT_EQ(row.count, 1);
  EXPECT_FALSE(row.token);
  EXPECT_EQ(row.installationId, "ZYXWVUTSRQPONML1600000000");
  EXPECT_EQ(storedToken(), oldToken);
  // The marker goes in after the move. If the second start moved or wrote anything again, 17 would
  // be replaced.
  hub->executeUpdateWithArgs("update AccessKey set timestamp = 17", {});
  restart();
  EXPECT_EQ(OrvHubCommunicationModel::sharedInstance()->accessToken(), oldToken);
  EXPECT_EQ(accessKeyRow().timestamp, 17);
}

// --- The push device token ------------------------------------------------------------

TEST_F(HubKeysTest, ThePushDeviceTokenIsASecretThatOutlivesRestartsAndLogOuts) {
  EXPECT_FALSE(ORVHubDeviceToken::stored());
  ASSERT_TRUE(ORVHubDeviceToken::store("a1b2c3d4"));
  EXPECT_EQ(ORVHubDeviceToken::stored(), "a1b2c3d4");
  // Reads the secrets file through a separate store, so the check does not rest on what stored()
  // itself answers.
  EXPECT_EQ(crypto::SecretStore(secretsPath(), ORVDocumentStorage::kBackupAttributeName)
                .item(ORVHubDeviceToken::kSecretItem),
            "a1b2c3d4");
  auto& defaults = base::UserDefaults::standard();
  EXPECT_FALSE(defaults.has(ORVHubDeviceToken::kLegacyUserDefaultsKey));
  // Defaults without a path have no file to search. Otherwise the raw file is searched, which
  // would find the token under any key.
  if (!defaults.path().empty()) {
    EXPECT_EQ(base::files::readFile(defaults.path()).value_or("").find("a1b2c3d4"),
              std::string::npos);
  }
  restart();
  EXPECT_EQ(ORVHubDeviceToken::stored(), "a1b2c3d4");
  // The token is the device's: a new account on it gets it sent again.
  ORVHubPersistController::sharedInstance()->logout();
  // Logging out renews the access token, but the device token's item in the same secret store has
  // to stay.
  EXPECT_EQ(ORVHubDeviceToken::stored(), "a1b2c3d4");
}

TEST_F(HubKeysTest, APushDeviceTokenTheUserDefaultsKeptMovesToTheSecretStore) {
  // An unset inStore means that the store has no item, and an unset expected that stored() has
  // nothing to return.
  struct Case {
    const char* name;
    const char* inDefaults;
    std::optional<std::string> inStore;
    std::optional<std::string> expected;
  } cases[] = {
      {"only in the defaults", "0a0b0c", std::nullopt, "0a0b0c"},
      {"the store's is newer", "0a0b0c", "ffee", "ffee"},
      {"an empty old value", "", std::nullopt, std::nullopt},
  };
  auto& defaults = base::UserDefaults::standard();
  crypto::SecretStore& secrets = ORVHubPersistController::sharedInstance()->secretStore();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The pass before ended with "beef" in the store, which would win over the defaults value of
    // the next case.
    ASSERT_TRUE(secrets.removeItem(ORVHubDeviceToken::kSecretItem));
    if (c.inStore) {
      ASSERT_TRUE(secrets.setItem(ORVHubDeviceToken::kSecretItem, *c.inStore));
    }
    ASSERT_TRUE(defaults.setString(ORVHubDeviceToken::kLegacyUserDefaultsKey, c.inDefaults));
    // This call does the move as well as the reading, so it must come before the check that the
    // old key is gone. With "0a0b0c" in the defaults and "ffee" in the store it returns "ffee".
    EXPECT_EQ(ORVHubDeviceToken::stored(), c.expected);
    // Holds for all three cases: the old key is removed even when its value lost to the store's or
    // was empty.
    EXPECT_FALSE(defaults.has(ORVHubDeviceToken::kLegacyUserDefaultsKey));
    // A later write replaces it; the old value does not come back.
    ASSERT_TRUE(ORVHubDeviceToken::store("beef"));
    EXPECT_EQ(ORVHubDeviceToken::stored(), "beef");
  }
}

}  // namespace
