/*
 * Checks a map file by reading it with the reader its extension calls for, and returns the problem
 * as text, or nothing when none was found. The entry point at the end picks one of four checks;
 * add-ons go through the plain database check before their own. Readers that throw have their
 * exceptions turned into the same kind of text.
 */
#include "catalogue/install/ORVMapFileCheck.h"

#include <cstdint>
#include <exception>
#include <filesystem>
#include <span>

#include "platform/base/Database.h"
#include "renderer/orvbin_featureset.h"
#include "renderer/parameters.h"
#include "renderer/sqlite_datasource.h"
#include "searchindex/datastructure/index/IndexSections.h"
#include "searchindex/objects/MappedFile.h"
#include "searchindex/utils/BinaryReader.h"
#include "searchindex/utils/Exception.h"

namespace {

std::optional<std::string> mapFileCheckDatabase(const std::string& path) {
  base::Database db;
  if (!db.open(path, base::OpenMode::ReadOnly)) {
    return "it does not open: " + db.lastErrorMessage();
  }
  const auto check = db.queryText("PRAGMA quick_check");
  // An empty result also differs from "ok", so a query that yields no text fails the check and the
  // database's last error is reported instead.
  if (check != "ok") return "it is damaged: " + check.value_or(db.lastErrorMessage());
  return std::nullopt;
}

std::optional<std::string> mapFileCheckAddOn(const std::string& path) {
  if (auto problem = mapFileCheckDatabase(path)) return problem;
  try {
    orvane::parameters params;
    params.set("file", path);
    params.set("type", std::string("sqlite"));
    sqlite_datasource addOn(params);
    if (!addOn.prepareAddOnFeatureSelection())
      return std::string("its features cannot be selected");
  } catch (const std::exception& error) {
    return std::string("it does not open: ") + error.what();
  }
  return std::nullopt;
}

std::optional<std::string> mapFileCheckBinaryMap(const std::string& path) {
  const orvane::orvbin_featureset reader(path);
  // Asked first, so that a file that cannot be opened is not reported as damaged.
  if (!reader.hasFile()) return std::string("it does not open");
  if (!reader.readsWhole()) return std::string("it is damaged");
  return std::nullopt;
}

std::optional<std::string> mapFileCheckIndex(const std::string& path) {
  std::string error;
  const auto file = quarrix::MappedFile::open(path, &error);
  if (!file) return "it does not open: " + error;
  try {
    const quarrix::IndexSections sections(
        quarrix::BinaryReader(std::span<const std::uint8_t>(file->data(), file->size())));
    // The records are read only for the exception a bad one raises; `file` must outlive
    // `sections`, which reads from its bytes.
    for (std::uint32_t did = 0; did < sections.nbDocs(); ++did) sections.record(did);
  } catch (const quarrix::Exception& damaged) {
    return std::string("it is damaged: ") + damaged.what();
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> ORVMapFileCheck::problemWithFile(const std::string& path) {
  // Only the last extension counts, dot and case included: "vienna.v45.idx" gives ".idx".
  const std::string extension = std::filesystem::path(path).extension().string();
  if (extension == ".orvdb") return mapFileCheckDatabase(path);
  if (extension == ".orvdbAddon") return mapFileCheckAddOn(path);
  if (extension == ".orvbin") return mapFileCheckBinaryMap(path);
  if (extension == ".idx" || extension == ".bidx") return mapFileCheckIndex(path);
  // Other extensions pass without the file being opened.
  return std::nullopt;
}
