#include "renderer/sqlite_datasource.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>
#include <vector>

#include "platform/base/Log.h"
#include "renderer/datasource_exception.h"
#include "renderer/fennix.h"
#include "renderer/sqlite_connection.h"

namespace {

// One piece of the extent as a whole number, or nothing when it is not a
// finite number within the range of int.
std::optional<int> extentValue(std::string_view piece) {
  double value = 0;
  auto [next, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
  if (error != std::errc() || next != piece.data() + piece.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  const double truncated = std::trunc(value);
  if (truncated < std::numeric_limits<int>::min() || truncated > std::numeric_limits<int>::max()) {
    return std::nullopt;
  }
  return static_cast<int>(truncated);
}

}  // namespace

sqlite_datasource::sqlite_datasource(const orvane::parameters& params)
    : orvane::datasource(params) {
  std::optional<std::string> file = params.get("file");
  if (!file) {
    base::logError("renderer") << "Excpetion: missing <file> parameter in sqilte_datasource()";
    throw orvane::datasource_exception("missing <file> parameter");
  }
  std::optional<std::string> baseDir = params.get("base");
  datasetName_ = baseDir ? *baseDir + "/" + *file : *file;
  if (!fennix::file_exists(datasetName_)) {
    base::logError("renderer") << "exception: !fennix::file_exists(" << datasetName_ << ")";
    throw orvane::datasource_exception(datasetName_ + " does not exist");
  }
  connection_ = std::make_unique<sqlite_connection>(datasetName_);
  if (std::optional<std::string> extent = params.get("extent")) readExtent(*extent);
}

sqlite_datasource::~sqlite_datasource() = default;

void sqlite_datasource::readExtent(const std::string& text) {
  std::vector<std::string_view> pieces;
  std::string_view rest(text);
  // Pieces are separated by ","; empty pieces are skipped.
  while (!rest.empty()) {
    const std::size_t comma = rest.find(',');
    std::string_view piece = rest.substr(0, comma);
    if (!piece.empty()) pieces.push_back(piece);
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  if (pieces.size() < 4) {
    base::logError("renderer") << "extent '" << text << "' has fewer than four values";
    return;
  }
  int values[4];
  for (int i = 0; i < 4; ++i) {
    std::optional<int> value = extentValue(pieces[i]);
    if (!value) {
      base::logError("renderer") << "bad extent value '" << pieces[i]
                                 << "': not a number within range";
      return;
    }
    values[i] = *value;
  }
  extent_.init(values[0], values[1], values[2], values[3]);
  hasExtent_ = true;
}
