/*
 * Gives saved-place tests a fixture that works on a fresh Hub database and reads or alters it with
 * plain SQL. SetUp builds on the base fixture, then installs the index records, the push counter,
 * the user data services and the list facade; TearDown drains the queues before it takes the
 * services away. The SQL helpers go through the shared persist controller, so they run where the
 * code under test does its own database work. connectWithPortoInstalled and
 * disconnectAndForgetMaps are a pair for tests that use HTTP.
 */
#include "userdata/UserDataTestSupport.h"

#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/lists/ORVMapsList.h"
#include "catalogue/model/ORVMap.h"
#include "hub/ORVHubDataIndexable.h"
#include "hub/ORVHubIndexRecords.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubPersistController.h"
#include "hub/OrvHubCommunicationModel.h"
#include "places/ORVPlaceServices.h"
#include "platform/base/Database.h"
#include "platform/base/Files.h"
#include "platform/base/SerialQueue.h"
#include "platform/net/CurlHttpClient.h"
#include "shell/ORVDocumentStorage.h"
#include "userdata/ORVHubListPlaceFacade.h"
#include "userdata/ORVUserDataServices.h"

namespace userdatatest {

void UserDataTest::SetUp() {
  HubTest::SetUp();
  ORVHubIndexRecords records;
  records.hubDataRecordClass = ORVHubDataIndexable::factory();
  records.pinEntry = ORVHubDataIndexable::pinEntry;
  ORVHubPersistController::setIndexRecords(records);
  resetHubSingletons();
  // A new counter for each test starts the pushes at zero; the fixture keeps a share of it so that
  // a test can read the count.
  pushes_ = std::make_shared<CountingSyncRequests>();
  ORVPlaceServices::setSyncRequests(pushes_);
  ORVUserDataServices::install();
  // The lists of a place, as the program's data facade answers them.
  ORVPlaceServices::setHubFacade(
      std::make_shared<ORVHubListPlaceFacade>(ORVPlaceServices::hubFacade()));
}

void UserDataTest::TearDown() {
  // Work still queued could otherwise run after the services it uses have been reset.
  base::drainGlobalQueues();
  ORVUserDataServices::resetForTesting();
  HubTest::TearDown();
}

::testing::AssertionResult UserDataTest::connectWithPortoInstalled() {
  ORVHubObjectController::setHttpClient(std::make_shared<net::CurlHttpClient>());
  const std::string listPath =
      base::files::join(ORVDocumentStorage::storagePath(), ORVMapsList::kFileName);
  if (!ORVMapsList::initDB(listPath)) return ::testing::AssertionFailure() << "no maps list";
  ORVMap record;
  record.setMapId(kPortoMapId);
  record.setFileName("porto.orvdb");
  record.setVersion(44);
  record.setName(std::string("Porto"));
  if (!ORVMapsList::saveToLocaleMaps(record)) {
    return ::testing::AssertionFailure() << "Porto not stored in the maps list";
  }
  // The pool gets the path of the same file the record was just saved to, so both look at one maps
  // list.
  ORVMapDatabasePool::sharedInstance()->setMapsFileDBPath(listPath);
  return ::testing::AssertionSuccess();
}

void UserDataTest::disconnectAndForgetMaps() {
  ORVMapsList::resetForTesting();
  ORVHubObjectController::setHttpClient(nullptr);
  // The address is cleared here although connectWithPortoInstalled does not set it; a test sets it
  // separately.
  OrvHubCommunicationModel::setServerAddress(std::nullopt);
  ORVMapDatabasePool::sharedInstance()->resetForTesting();
}

std::shared_ptr<ORVPublicMapObject> UserDataTest::place(std::int64_t orvaneId,
                                                        const std::string& name) {
  auto place = std::make_shared<ORVPublicMapObject>();
  place->setOrvaneId(orvaneId);
  // Follows the catalogue id, so id 5 gives 9000005 and different ids stay different. The
  // coordinates below are the same for each place.
  place->setUniqueId(9'000'000 + orvaneId);
  place->setName(name);
  place->setLatLon(ORVCLLatLon{41.141264, -8.615764});
  return place;
}

void UserDataTest::storePlace(ORVPublicMapObject& place, std::optional<std::int64_t> hubId) {
  place.setHubMapObjectId(hubId);
  ORVHubPersistController::sharedInstance()->persistMapObjectInCacheDeleteModelStoreInBackupDB(
      place, false, false);
  // A failed assertion leaves only this method; the calling test runs on unless it checks for the
  // failure.
  ASSERT_TRUE(place.localMapObjectId());
  if (hubId) {
    execute("update MapObject set Hub_MapObj_ID=" + std::to_string(*hubId) +
            " where Local_MapObj_ID=" + std::to_string(*place.localMapObjectId()));
  }
}

std::string UserDataTest::value(const std::string& sql, const base::SqlArgs& args) {
  // The preset text survives when no row is found. The callback fills a local by reference, which
  // relies on inDatabase finishing it before returning.
  std::string out = "none";
  ORVHubPersistController::sharedInstance()->inDatabase([&](base::Database& db) {
    auto rows = db.query(sql, args);
    if (rows.next()) out = rows.getText(0).value_or("NULL");
  });
  return out;
}

std::int64_t UserDataTest::count(const std::string& sql, const base::SqlArgs& args) {
  // A result of -1 means the query gave no number, which keeps it apart from a real count of 0.
  std::int64_t out = -1;
  ORVHubPersistController::sharedInstance()->inDatabase(
      [&](base::Database& db) { out = db.queryInt64(sql, args).value_or(-1); });
  return out;
}

void UserDataTest::execute(const std::string& sql) {
  bool ok = false;
  ORVHubPersistController::sharedInstance()->inDatabase(
      [&](base::Database& db) { ok = db.execute(sql); });
  ASSERT_TRUE(ok) << sql;
}

void UserDataTest::failWrites(const std::string& table, const std::string& operation) {
  // The trigger fires per row, so a statement that touches no row still succeeds. For MapObject
  // and insert its name is fail_MapObject_insert, and allowWrites needs the same two strings to
  // find it.
  execute("create trigger fail_" + table + "_" + operation + " before " + operation + " on " +
          table + " begin select raise(abort, 'refused'); end");
}

void UserDataTest::allowWrites(const std::string& table, const std::string& operation) {
  execute("drop trigger fail_" + table + "_" + operation);
}

// The callback holds this object's address. The token is declared last, so the count and the
// sender list exist before observing starts and outlive the token on destruction.
NotificationCounter::NotificationCounter(const std::string& name)
    : token_(base::NotificationCenter::defaultCenter().addObserver(
          name, nullptr, [this](const base::Notification& n) {
            ++count_;
            senders_.push_back(n.sender);
          })) {}

}  // namespace userdatatest
