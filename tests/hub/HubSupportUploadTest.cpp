// The support upload against the stand-in object store: the object key, the
// signed gzip body that inflates to the database as copied, settings that
// are missing (nothing sent), a store that fails or drops the connection,
// a copy taken while other threads write, and `orvane-hub support-upload`.
#include <atomic>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "hub/HubTestSupport.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubSupport.h"
#include "hub/ORVHubUser.h"
#include "hub/ORVS3Upload.h"
#include "platform/base/Clock.h"
#include "platform/base/Database.h"
#include "platform/base/Files.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Zlib.h"
#include "platform/crypto/SecretStore.h"
#include "platform/net/support/S3StandInStore.h"
#include "support/ProgramRun.h"

namespace {

using orvtest::S3StandInStore;

// Both ends use these keys: store_ checks signatures with them and configure() and storeSecret()
// hand them to the upload. A test that wants a refusal stores a secret that differs in its last
// digit.
const net::AwsCredentials kSupportKeys{"ORVTESTKEYID00000001",
                                       "test/secret/of/the/stand-in/store/00000"};

// The upload reads its settings from two places, the package info written by configure() and the
// secret store filled by storeSecret(), so a test has to set up both before upload() can succeed.
// store_ then shows what arrived.
class HubSupportUploadTest : public hubtest::HubTest {
 protected:
  // store_ is a member and so exists before SetUp() runs. If it were not listening, the tests that
  // expect no request would pass for the wrong reason.
  void SetUp() override {
    HubTest::SetUp();
    ASSERT_TRUE(store_.isRunning());
  }

  // The package's settings of the store (the endpoint given, or the stand-in's).
  void configure(std::optional<std::string> endpoint = std::nullopt,
                 const std::string& bucket = "orvanesupport",
                 const std::string& keyId = kSupportKeys.accessKeyId) {
    std::string keys = "\"SUPPORT_UPLOAD_REGION\": \"eu-central-1\"";
    keys += ", \"SUPPORT_UPLOAD_ENDPOINT\": \"" + endpoint.value_or(store_.endpoint()) + "\"";
    if (!bucket.empty()) keys += ", \"SUPPORT_UPLOAD_BUCKET\": \"" + bucket + "\"";
    if (!keyId.empty()) keys += ", \"SUPPORT_UPLOAD_ACCESS_KEY_ID\": \"" + keyId + "\"";
    writeInfo("com.orvane.citymaps", keys);
  }
  // ASSERT_TRUE needs a function that returns void, and a failure here leaves this helper, not the
  // test that called it.
  static void storeSecret(const std::string& secret) {
    ASSERT_TRUE(ORVHubPersistController::sharedInstance()->secretStore().setItem(
        ORVS3Upload::kSecretAccessKeyItem, secret));
  }

  // The key is kept beside the status because a failed upload can still report one: it is empty
  // when settings are missing, but filled in when the store refused the object.
  struct Outcome {
    base::Status status;
    std::string key;
    bool onMainThread = false;
  };
  // Runs the settings screen's action and waits for its answer on the main loop.
  static Outcome upload() {
    // Stays empty until the callback has run, which is what the wait below tests for.
    std::optional<Outcome> outcome;
    // The thread is noted inside the callback, since that is the one place where it shows how the
    // answer was delivered.
    ORVHubSupport::storeHubDatabaseOnS3([&](const base::Status& status, const std::string& key) {
      outcome = Outcome{status, key, base::RunLoop::isMainThread()};
    });
    // Running the main loop here lets an answer posted to it arrive. EXPECT is used because ASSERT
    // cannot stand in a function that returns a value.
    EXPECT_TRUE(base::RunLoop::main().runUntil([&] { return outcome.has_value(); }, 30.0));
    // Without an answer the caller gets a failed status to print, so no test reads an empty
    // optional.
    return outcome.value_or(Outcome{base::Status::failure("no outcome"), "", false});
  }

  // The copy lies in the database's own directory. For "/a/hub.db" the last slash is at 2, so
  // substr(0, 3) gives "/a/" and the copy's name follows it.
  std::string copyPath() const {
    const std::string db = ORVHubPersistController::sharedInstance()->dbFileName();
    return db.substr(0, db.rfind('/') + 1) + ORVHubSupport::kCopyFileName;
  }
  // The dump of a database given as its bytes.
  std::string dumpOfBytes(const std::string& bytes) {
    // The bytes go through a file because Database opens a path. The same name serves each call,
    // so a later dump replaces the earlier file.
    const std::string path = temp_.file("received.sqlite");
    EXPECT_TRUE(base::files::writeFileAtomically(path, bytes));
    base::Database db;
    EXPECT_TRUE(db.open(path, base::OpenMode::ReadOnly));
    return hubtest::dump(db);
  }
  // The message carries the id, so id 300 gives "message 300", a text that can be looked for in a
  // dump. Negative ids work too and give "message -5".
  static void addNotification(base::Database& db, std::int64_t hubId) {
    ASSERT_TRUE(db.update(
        "insert into Notification (notif_hub_id, notif_type, notif_status, notif_message, "
        "notif_created) values (?, 1, 0, ?, 1700000000)",
        {hubId, "message " + std::to_string(hubId)}));
  }

  // Time stands still in this process, so object keys end in 1700000000; the fraction does not
  // show in them. The clock is declared before its override so that it is destroyed after it.
  base::VirtualClock clock_{1700000000.4};
  base::ScopedClockOverride clockOverride_{clock_};
  // An AWS signature covers the region, so this one has to be the region that configure() writes.
  S3StandInStore store_{kSupportKeys, "eu-central-1"};
};

// Three uploads run in turn: one without a Hub id and two with id 12, the last after the database
// has changed.
TEST_F(HubSupportUploadTest, TheDatabaseGoesUnderTheUsersKeyAsAGzipOfItsCopy) {
  configure();
  storeSecret(kSupportKeys.secretAccessKey);
  // Returning true keeps the transaction; the dump further down has to show its last row.
  ORVHubPersistController::sharedInstance()->queue().inTransaction([](base::Database& db) {
    for (std::int64_t id = 1; id <= 300; ++id) addNotification(db, id);
    return true;
  });

  const Outcome first = upload();
  ASSERT_TRUE(first.status.ok()) << first.status.error();
  EXPECT_TRUE(first.onMainThread);
  EXPECT_EQ(first.key, "0/hub-1700000000.sqlite") << "no Hub id yet";
  auto requests = store_.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].target, "/orvanesupport/0/hub-1700000000.sqlite");
  EXPECT_EQ(requests[0].status, 200) << requests[0].errorCode << ": the store took the signature";
  EXPECT_EQ(requests[0].header("content-encoding"), "gzip");
  // An AWS authorization header names the key id and carries a signature made with the secret. The
  // secret itself must not be in it.
  EXPECT_EQ(requests[0].header("authorization").value_or("").find(kSupportKeys.secretAccessKey),
            std::string::npos);

  const auto object = store_.object("/orvanesupport/0/hub-1700000000.sqlite");
  ASSERT_TRUE(object);
  const auto inflated = base::zlib::inflate(*object, 64 << 20);
  ASSERT_TRUE(inflated) << "the body is gzip";
  // SQLite files begin with 16 bytes, the last of them a zero. The length is given to the string
  // because a plain literal would end at the zero, after 15.
  EXPECT_EQ(inflated->compare(0, 16, std::string("SQLite format 3\0", 16)), 0);
  // This handle stays open for the whole test: it is the reference for both comparisons and also
  // makes the change between the second and third upload.
  const auto hub = openHubDatabase();
  EXPECT_EQ(dumpOfBytes(*inflated), hubtest::dump(*hub));
  // Two dumps could also be equal because both lack the rows, so the last inserted row is looked
  // for by itself.
  EXPECT_NE(hubtest::dump(*hub).find("message 300"), std::string::npos);
  EXPECT_FALSE(base::files::exists(copyPath())) << "the copy is removed";

  // With a Hub id the key begins with it; a second upload in the same second
  // takes the same key and replaces the object.
  ORVHubObjectController::sharedInstance()->activeUser()->setHubID(12);
  ASSERT_TRUE(upload().status.ok());
  // Takes away 299 of the 300 rows. Were the content unchanged, a replaced object could not be
  // told from one left as it was.
  hub->update("delete from Notification where notif_hub_id > 1");
  const Outcome again = upload();
  ASSERT_TRUE(again.status.ok());
  EXPECT_EQ(again.key, "12/hub-1700000000.sqlite");
  // Three uploads leave two objects, one under 0/ and one under 12/, as the last two share a key.
  EXPECT_EQ(store_.objects().size(), 2u);
  const auto replaced = store_.object("/orvanesupport/12/hub-1700000000.sqlite");
  ASSERT_TRUE(replaced);
  EXPECT_EQ(dumpOfBytes(base::zlib::inflate(*replaced, 64 << 20).value_or("")),
            hubtest::dump(*hub));
}

// The first four cases each take one setting out of a set that works, so the message has to name
// exactly that one.
TEST_F(HubSupportUploadTest, MissingSettingsSendNothing) {
  struct Case {
    const char* name;
    std::optional<std::string> endpoint;
    std::string bucket;
    std::string keyId;
    std::string secret;
    const char* message;
  };
  const std::string bucket = "orvanesupport";
  const std::string keyId = kSupportKeys.accessKeyId;
  const std::string secret = kSupportKeys.secretAccessKey;
  // The "nothing" case also fixes the order in which missing settings are named: endpoint, bucket,
  // key id, secret. The last case has every setting filled in and is refused for its endpoint
  // alone.
  const std::vector<Case> cases = {
      {"no endpoint", "", bucket, keyId, secret, "(missing: SUPPORT_UPLOAD_ENDPOINT)"},
      {"no bucket", std::nullopt, "", keyId, secret, "(missing: SUPPORT_UPLOAD_BUCKET)"},
      {"no key id", std::nullopt, bucket, "", secret, "(missing: SUPPORT_UPLOAD_ACCESS_KEY_ID)"},
      {"no secret", std::nullopt, bucket, keyId, "",
       "(missing: the secret store's supportUploadSecretAccessKey)"},
      {"nothing", "", "", "", "",
       "(missing: SUPPORT_UPLOAD_ENDPOINT, SUPPORT_UPLOAD_BUCKET, SUPPORT_UPLOAD_ACCESS_KEY_ID, "
       "the secret store's supportUploadSecretAccessKey); nothing was sent."},
      {"plain http to another host", "http://support.example.org", bucket, keyId, secret,
       "endpoint http://support.example.org is refused"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    configure(c.endpoint, c.bucket, c.keyId);
    auto& secrets = ORVHubPersistController::sharedInstance()->secretStore();
    // The secret store keeps its content from one case to the next, so each round sets or removes
    // the secret. The "nothing" case leaves it removed, and the case after it needs it back.
    if (c.secret.empty()) {
      ASSERT_TRUE(secrets.removeItem(ORVS3Upload::kSecretAccessKeyItem));
    } else {
      storeSecret(c.secret);
    }
    const Outcome outcome = upload();
    EXPECT_FALSE(outcome.status.ok());
    EXPECT_NE(outcome.status.error().find(c.message), std::string::npos) << outcome.status.error();
    EXPECT_TRUE(outcome.onMainThread);
    // The upload gives up before it reports an object key, unlike a transfer that fails.
    EXPECT_EQ(outcome.key, "");
    EXPECT_FALSE(base::files::exists(copyPath()));
  }
  // Checked once after the loop, so a request sent in any of the cases would show here.
  EXPECT_TRUE(store_.requests().empty());
}

TEST_F(HubSupportUploadTest, AStoreThatFailsOrRefusesIsReportedAndKeepsNothing) {
  struct Case {
    const char* name;
    // Empty means that the store works normally; the refusal then comes from its own check of the
    // signature.
    std::optional<S3StandInStore::Fault> fault;
    std::string secret;
    const char* message;
  };
  // The third secret ends in 00001 instead of 00000, which is enough for a different signature and
  // a 403.
  const std::vector<Case> cases = {
      {"HTTP 500", S3StandInStore::Fault::InternalError, kSupportKeys.secretAccessKey,
       "the store refused the object: HTTP 500 InternalError"},
      {"dropped connection", S3StandInStore::Fault::Drop, kSupportKeys.secretAccessKey,
       "the object did not reach the store: "},
      {"another secret", std::nullopt, "test/secret/of/the/stand-in/store/00001",
       "the store refused the object: HTTP 403 SignatureDoesNotMatch"},
  };
  configure();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    storeSecret(c.secret);
    // The fault is meant for the next request, so it has to be set before upload() sends it.
    if (c.fault) store_.failNext(*c.fault);
    const Outcome outcome = upload();
    EXPECT_FALSE(outcome.status.ok());
    EXPECT_NE(outcome.status.error().find(c.message), std::string::npos) << outcome.status.error();
    // The key was already settled when the transfer failed, and it is reported along with the
    // error.
    EXPECT_EQ(outcome.key, "0/hub-1700000000.sqlite");
    EXPECT_FALSE(base::files::exists(copyPath()));
  }
  // Three cases and three requests: a failed upload is not tried again by itself, and even the
  // dropped connection had reached the store.
  EXPECT_EQ(store_.requests().size(), cases.size());
  EXPECT_TRUE(store_.objects().empty());
}

TEST_F(HubSupportUploadTest, TheCopyIsWholeWhileOtherThreadsWrite) {
  configure();
  storeSecret(kSupportKeys.secretAccessKey);
  const auto hub = ORVHubPersistController::sharedInstance();
  std::atomic<bool> stop{false};
  std::atomic<std::int64_t> written{0};
  // The writer adds id and -id in one transaction, which gives the copy a property to check: a
  // whole copy holds as many negative ids as positive ones.
  std::thread writer([&] {
    for (std::int64_t id = 1; !stop.load(); ++id) {
      hub->inDatabase([&](base::Database& db) {
        db.beginTransaction();
        addNotification(db, id);
        addNotification(db, -id);
        db.commit();
      });
      // Set after the commit, so a value of 20 means that 20 pairs, or 40 rows, are in the
      // database.
      written.store(id);
    }
  });
  while (written.load() < 20) std::this_thread::yield();
  // The writer goes on during the whole upload; it is told to stop only after the answer has come.
  const Outcome outcome = upload();
  // Stopping and joining come before the first ASSERT. A failed ASSERT returns from the test, and
  // destroying a thread that is still joinable ends the program.
  stop.store(true);
  writer.join();
  ASSERT_TRUE(outcome.status.ok()) << outcome.status.error();

  const auto object = store_.object("/orvanesupport/0/hub-1700000000.sqlite");
  ASSERT_TRUE(object);
  const std::string path = temp_.file("received.sqlite");
  ASSERT_TRUE(base::files::writeFileAtomically(path, *base::zlib::inflate(*object, 64 << 20)));
  base::Database copy;
  ASSERT_TRUE(copy.open(path, base::OpenMode::ReadOnly));
  EXPECT_EQ(copy.queryText("pragma integrity_check"), "ok");
  const auto rows = copy.queryInt64("select count(*) from Notification").value_or(-1);
  // The 20 pairs committed before the upload began must be in the copy; pairs written since then
  // may add to them.
  EXPECT_GE(rows, 40);
  EXPECT_EQ(rows % 2, 0) << "each pair is written in one transaction";
  // With 46 rows, for example, 23 must have a negative id. This also catches a copy that lost
  // halves of two different pairs, where the total would still be even.
  EXPECT_EQ(copy.queryInt64("select count(*) from Notification where notif_hub_id < 0"), rows / 2);
}

// The tool runs as its own process on its own storage. It shares the package settings through
// --resources, but not the fixture's secret store or its fixed clock.
TEST_F(HubSupportUploadTest, TheToolSendsTheDatabaseOnceTheStoreIsSetUp) {
  configure();
  const std::string storage = temp_.file("tool-storage");
  auto hub = [&](const std::string& command) {
    // Both streams are captured because the checks cover the error text as well as the normal
    // output.
    return orvtest::runProgram("orvane-hub",
                               {"--resources", resourcesDirectory(), "--storage", storage, command},
                               temp_.file("out.txt"), orvtest::Captured::OutputAndErrors);
  };
  const auto unset = hub("support-upload");
  EXPECT_EQ(unset.exitStatus, 1) << unset.output;
  EXPECT_NE(unset.output.find("support upload failed: The support upload is not set up (missing: "
                              "the secret store's supportUploadSecretAccessKey); nothing was "
                              "sent.\n"),
            std::string::npos)
      << unset.output;
  // No key is printed when nothing was sent.
  EXPECT_EQ(unset.output.find("object: "), std::string::npos) << unset.output;
  EXPECT_TRUE(store_.requests().empty());

  // The database the tool made lies beside its secret store.
  const auto initdb = hub("initdb");
  // Takes the path after the last " in " up to the end of that line. at is the position of the
  // space before "in", so the path starts 4 characters further on.
  const auto at = initdb.output.rfind(" in ");
  const std::string database = initdb.output.substr(at + 4, initdb.output.find('\n', at) - at - 4);
  crypto::SecretStore secrets(database.substr(0, database.rfind('/') + 1) + "secrets.json", "test");
  // storeSecret() would write to the fixture's store, which the tool does not read, so the secret
  // goes straight into the tool's own file.
  ASSERT_TRUE(secrets.setItem(ORVS3Upload::kSecretAccessKeyItem, kSupportKeys.secretAccessKey));

  const auto sent = hub("support-upload");
  EXPECT_EQ(sent.exitStatus, 0) << sent.output;
  std::smatch match;
  // The tool runs on the real time, so the key is matched by its form, ten digits, and the match
  // then names the object to fetch. The 0/ stands for a fresh storage without a Hub id.
  ASSERT_TRUE(std::regex_search(sent.output, match,
                                std::regex("object: (0/hub-[0-9]{10}\\.sqlite)\nsupport upload: "
                                           "done\n")))
      << sent.output;
  EXPECT_EQ(sent.output.find(kSupportKeys.secretAccessKey), std::string::npos);
  const auto object = store_.object("/orvanesupport/" + match[1].str());
  ASSERT_TRUE(object) << "stored: " << store_.objects().size();
  base::Database db;
  ASSERT_TRUE(db.open(database, base::OpenMode::ReadOnly));
  EXPECT_EQ(dumpOfBytes(base::zlib::inflate(*object, 64 << 20).value_or("")), hubtest::dump(db));
}

}  // namespace
