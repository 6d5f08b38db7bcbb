#pragma once

#include <memory>
#include <string>

#include "renderer/datasource.h"
#include "renderer/envelope.h"
#include "renderer/parameters.h"

class sqlite_connection;

// A data source over one SQLite file (the style database or the add-on
// database), opened read-only. Not thread-safe (renderer use only).
class sqlite_datasource : public orvane::datasource {
 public:
  static constexpr const char* name_ = "sqlite";

  // Parameters: "file" (required), "base" (a directory joined before the
  // file with "/") and "extent" ("minx,miny,maxx,maxy"). Throws
  // orvane::datasource_exception when "file" is missing ("missing <file>
  // parameter"), when the path does not exist ("<path> does not exist") or
  // when the database does not open. An extent that does not read as four
  // numbers is logged and left out.
  explicit sqlite_datasource(const orvane::parameters& params);
  ~sqlite_datasource() override;

  orvane::Envelope<int> envelope() const override { return extent_; }
  bool has_extent() const { return hasExtent_; }
  // The path of the database file.
  const std::string& file() const { return datasetName_; }
  // The open connection; never null for a constructed data source.
  sqlite_connection* connection() const { return connection_.get(); }

 private:
  void readExtent(const std::string& text);

  orvane::Envelope<int> extent_;
  bool hasExtent_ = false;
  std::string datasetName_;
  std::unique_ptr<sqlite_connection> connection_;
};
