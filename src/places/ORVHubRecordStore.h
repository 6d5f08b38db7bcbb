#pragma once

class ORVGenericMapObject;
class ORVHubRecord;

// The owner of the local Hub database, as far as places ask it; the Hub
// implements it.
class ORVHubRecordStore {
 public:
  virtual ~ORVHubRecordStore() = default;
  // Writes the record's row at once, inside the Hub database queue, according
  // to its persist state; returns when written. Any thread but the queue's.
  virtual void persist(ORVHubRecord& record) = 0;
  // Writes (or, with `deleteModel`, deletes) the place's row of the Hub
  // database's place table, and also into the backup database when asked;
  // returns when written. Any thread but the queue's.
  virtual void persistMapObjectInCacheDeleteModelStoreInBackupDB(ORVGenericMapObject& place,
                                                                 bool deleteModel,
                                                                 bool storeInBackupDB) = 0;
};
