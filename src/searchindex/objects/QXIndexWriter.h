#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class InternalIndexWriterEntry;
class QXIndexable;

// Collects records, orders them and compiles them into one index file.
//
// Order: InternalIndexWriterEntry::compare (the records' own compare(), then
// their first texts); the record that comes first gets the highest indexing
// score, which the ranking uses last. Every record is serialised into the
// document's user data; its texts, tags and coordinates (kept only within
// +-90.00001 and +-180.00002 degrees, single precision) are indexed.
//
// Publish formats: 0 -> file format version 2, 1 -> 4, 2 -> 8, 3 -> 9,
// 4 -> 11 (the one the application uses); any other value -> 11. Versions 2
// and 4 can only hold compact lists and take them whatever the setting; up to
// version 8 documents are stored in reverse order, since their score is
// their number there. Records are serialised for the file's version.
//
// The file is written atomically (temporary file, fsync, rename): a failed
// write leaves the previous file as it was. Not thread-safe.
class QXIndexWriter {
 public:
  explicit QXIndexWriter(bool compactLists);
  ~QXIndexWriter();
  QXIndexWriter(const QXIndexWriter&) = delete;
  QXIndexWriter& operator=(const QXIndexWriter&) = delete;

  // Appends a record; none raises QXException "InvalidUserData".
  void addEntry(std::shared_ptr<QXIndexable> userData);
  // Length of the precomputed best-hits lists; negative keeps the default (20).
  void setSuggestNbResults(int64_t n) { suggestNbResults_ = n; }
  // Permission bits of the written file (less the umask); 0644 unless set.
  void setFileMode(unsigned mode) { fileMode_ = mode; }
  std::size_t nbEntries() const;

  // Compiles into "<documents directory>/<name>.idx", creating the directory
  // when missing. As compileToFileClassVersionAllowBackupBinVersion().
  bool compileClassVersionAllowBackupBinVersion(const std::string& name, uint32_t classVersion,
                                                bool allowBackup, int binVersion);
  // Compiles into the file at path. Returns whether the file was written; a
  // written file with allowBackup false carries the backup-exclusion mark.
  // Raises QXException before anything is written: "IndexSearcher error"
  // (engine error, with its message), "QXIndexable error" (a record without
  // texts to index), or what a record's serialize() raises.
  bool compileToFileClassVersionAllowBackupBinVersion(const std::string& path,
                                                      uint32_t classVersion, bool allowBackup,
                                                      int binVersion);

  // "<documents directory>/<name>.idx": where a named index lives.
  static std::string pathForName(const std::string& name);
  // The file format version of a publish format.
  static uint32_t formatVersionForPublishFormat(int binVersion);
  // The extended attribute that excludes a file from backups.
  static constexpr const char* kBackupAttribute = "com.apple.MobileBackup";

 private:
  std::vector<uint8_t> compileBytes(uint32_t classVersion, int binVersion);

  std::vector<InternalIndexWriterEntry> entries_;
  bool useCompactLists_;
  int64_t suggestNbResults_ = -1;
  unsigned fileMode_ = 0644;
};
