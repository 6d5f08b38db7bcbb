#pragma once

#include <memory>

class ORVGenericMapObject;
class ORVHubRecord;
class QXIndex;

// The owner of the local Hub database, as far as places ask it; the Hub
// implements it.
class ORVHubRecordStore {
 public:
  virtual ~ORVHubRecordStore() = default;
  // Writes the record's row at once, inside the Hub database queue, according
  // to its persist state; returns when written. Any thread but the queue's.
  virtual void persist(ORVHubRecord& record) = 0;
  // Writes the place's row of the Hub database's place cache (`deleteModel`:
  // the place came from the Hub); the backup flag has no effect. Returns when
  // written. Any thread but the queue's.
  virtual void persistMapObjectInCacheDeleteModelStoreInBackupDB(ORVGenericMapObject& place,
                                                                 bool deleteModel,
                                                                 bool storeInBackupDB) = 0;
  // The category-name index of the application package; null when the
  // package has none or it does not open. Any thread.
  virtual std::shared_ptr<QXIndex> categoryIndex() { return nullptr; }
  // The user-content index "hub.idx" (ratings, notes and pins); null when it
  // is not open. Any thread.
  virtual std::shared_ptr<QXIndex> hubIndexFile() { return nullptr; }
};
