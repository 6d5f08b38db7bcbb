/*
 * Searches the Hub for hotel offers, joins them to places of the guide, and sorts and groups the
 * result for the screens. sendSearchParametersToHub posts the search and gives the reply to
 * parseReply, which reads rows into records, builds a guide node from their ids, hands matching
 * places their row and posts the result to the delegate on the main loop. One mutex guards the
 * shared state, and a generation number decides whether a reply or a posted callback still counts.
 * The rating, star and price groups are computed on first request and kept until
 * resetSearchParameters, which therefore belongs before a new search. The delegate is set before a
 * search and again after a cancel, which drops it.
 */
#include "booking/ORVHotelBookingSearchManager.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <limits>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "booking/ORVHotelBookingLinkBuilder.h"
#include "catalogue/model/ORVMap.h"
#include "guide/ORVGuideStructureHotelBooking.h"
#include "hub/ORVHubObject.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubResponse.h"
#include "hub/OrvHubCommunicationModel.h"
#include "places/ORVAddonPublicMapObject.h"
#include "places/ORVMapObject.h"
#include "places/ORVMapObjectFactoryReturnObject.h"
#include "platform/base/Json.h"
#include "platform/base/Log.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SerialQueue.h"
#include "platform/net/Http.h"
#include "platform/net/HttpClient.h"

// --- Reading reply values ---------------------------------------------------------

namespace {

// The number a JSON value holds: a number, or a text that reads as one
// (leading and trailing blanks allowed, digits with "." as the decimal mark,
// whatever the process's locale). Nothing otherwise.
std::optional<double> hbsNumberOf(const nlohmann::json& value) {
  if (value.is_number()) return value.get<double>();
  if (!value.is_string()) return std::nullopt;
  const std::string& text = value.get_ref<const std::string&>();
  const char* begin = text.data();
  const char* end = text.data() + text.size();
  while (begin < end && (*begin == ' ' || *begin == '\t')) ++begin;
  while (end > begin && (end[-1] == ' ' || end[-1] == '\t')) --end;
  // from_chars takes a leading "-" but no "+", so the plus is stepped over here.
  if (begin < end && *begin == '+') ++begin;
  double number = 0;
  const auto [stop, error] = std::from_chars(begin, end, number);
  // The whole text has to be used up, so "12 EUR" gives nothing instead of 12. from_chars also
  // reads "inf" and "nan", which the last test turns away.
  if (error != std::errc() || stop != end || !std::isfinite(number)) return std::nullopt;
  return number;
}

// A whole number within 64 bits, truncated toward zero.
std::optional<std::int64_t> hbsWholeNumber(double number) {
  const double whole = std::trunc(number);
  // The limit lies just below 2^63 (about 9.22e18), because casting a double outside the range of
  // the integer type is undefined. Written as a negated range test, it refuses NaN as well. 129.99
  // gives 129 and -0.5 gives 0.
  if (!(whole >= -9.2e18 && whole <= 9.2e18)) return std::nullopt;
  return static_cast<std::int64_t>(whole);
}

// An id: a decimal text (or a number); null or anything else gives none.
// Integer texts are read exactly, so ids above 2^53 keep every digit.
std::optional<std::int64_t> hbsIdOf(const nlohmann::json& value) {
  if (value.is_number_integer()) return value.get<std::int64_t>();
  if (value.is_string()) {
    const std::string& text = value.get_ref<const std::string&>();
    std::int64_t id = 0;
    const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), id);
    // Text that is not purely an integer falls through to the number reading below: " 42" gives 42
    // there and "12.7" gives 12. Going through a double first would turn 9007199254740993 into
    // 9007199254740992.
    if (error == std::errc() && stop == text.data() + text.size()) return id;
  }
  if (const auto number = hbsNumberOf(value)) return hbsWholeNumber(*number);
  return std::nullopt;
}

// A truth value: a boolean, a number other than 0, or a text whose first
// character after blanks and a sign is Y, y, T, t or a digit 1 to 9 (leading
// zeros skipped).
bool hbsTruthOf(const nlohmann::json& value) {
  if (value.is_boolean()) return value.get<bool>();
  if (value.is_number()) return value.get<double>() != 0;
  if (!value.is_string()) return false;
  const std::string& text = value.get_ref<const std::string&>();
  std::size_t at = 0;
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
  while (at < text.size() && text[at] == '0') ++at;
  // Nothing left means the text was empty, blank, a lone sign or zeros. "007" goes on to its 7 and
  // is true, while "0.5" stops at the "." and is false, unlike the JSON number 0.5.
  if (at >= text.size()) return false;
  const char first = text[at];
  return first == 'Y' || first == 'y' || first == 'T' || first == 't' ||
         (first >= '1' && first <= '9');
}

// The region of the device's locale ("de_AT.UTF-8" -> "AT"), or nothing.
std::optional<std::string> hbsRegionCode() {
  // The variables are tried in the order in which POSIX lets them override one another, and the
  // first that is set and not empty decides. If that one names no region, as "C" does, the later
  // ones are not asked.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (!value || !*value) continue;
    std::string id(value);
    // Encoding and modifier go first, so "sr_RS@latin" leaves "RS" and not "RS@latin".
    id = id.substr(0, id.find_first_of(".@"));
    const std::size_t underscore = id.find('_');
    if (underscore == std::string::npos || underscore + 1 >= id.size()) return std::nullopt;
    return id.substr(underscore + 1);
  }
  return std::nullopt;
}

}  // namespace

// Builds a record from a row by position, so the order of the values is the contract with the Hub.
// A short row leaves its remaining fields as constructed, and a row that is no array gives a
// record without ids. A value read here beyond the tenth also needs kRead in HotelReplyReader
// raised.
std::shared_ptr<ORVHotelBookingSearchResult> ORVHotelBookingSearchResult::fromReplyRow(
    const nlohmann::json& row) {
  auto result = std::make_shared<ORVHotelBookingSearchResult>();
  if (!row.is_array()) return result;
  const std::size_t size = row.size();
  // Position k only when the row holds more than k values.
  const auto at = [&](std::size_t k) -> const nlohmann::json* {
    return k < size ? &row[k] : nullptr;
  };
  if (const auto* v = at(0)) result->orvaneID_ = hbsIdOf(*v);
  if (const auto* v = at(1)) {
    // Prices may come as numbers or texts and lose their fraction: "89.90" is kept as 89.
    if (const auto n = hbsNumberOf(*v)) result->priceFrom_ = hbsWholeNumber(*n);
  }
  if (const auto* v = at(2)) {
    if (const auto n = hbsNumberOf(*v)) result->priceTo_ = hbsWholeNumber(*n);
  }
  // Ranking and free rooms are taken from JSON numbers alone. A text such as "4" leaves the field
  // untouched, unlike the prices above.
  if (const auto* v = at(3); v && v->is_number()) result->ranking_ = v->get<double>();
  if (const auto* v = at(4); v && v->is_number()) result->availableRooms_ = v->get<double>();
  if (const auto* v = at(5)) result->internetIncluded_ = hbsTruthOf(*v);
  if (const auto* v = at(6)) result->freeWifi_ = hbsTruthOf(*v);
  // Texts from the partner's reply are cut to their fields' lengths, as the
  // Hub's are, before a screen lays them out.
  if (const auto* v = at(7))
    result->picUrlLarge_ = ORVHubObject::cStr(*v, ORVHubObject::kMaxURLLength);
  if (const auto* v = at(8))
    result->currency_ = ORVHubObject::cStr(*v, ORVHubObject::kMaxNameLength);
  if (const auto* v = at(9)) result->uniqueID_ = hbsIdOf(*v);
  return result;
}

namespace {

// Reads an availability reply as a stream of events into its rows: only the
// values of the row being read are held (its first ten, as many as a row is
// read by), then the row becomes a record and they are let go. Depth 1 holds
// the reply's members, 2 the elements of the "return" list, 3 a row's values.
class HotelReplyReader final : public nlohmann::json_sax<nlohmann::json> {
 public:
  // The reader writes straight into the caller's rows, which must outlive it.
  explicit HotelReplyReader(ORVHotelReplyRows& out) : out_(out) {}

  bool null() override { return scalar(nlohmann::json(nullptr)); }
  bool boolean(bool value) override { return scalar(nlohmann::json(value)); }
  bool number_integer(number_integer_t value) override { return scalar(nlohmann::json(value)); }
  bool number_unsigned(number_unsigned_t value) override { return scalar(nlohmann::json(value)); }
  bool number_float(number_float_t value, const string_t&) override {
    return scalar(nlohmann::json(value));
  }
  // The parser hands over its own text buffer, which may be moved from. Testing the position first
  // avoids building a JSON value for text that scalar would drop anyway.
  bool string(string_t& value) override {
    // Texts other than a row's first values and the members read are skipped unkept.
    if ((depth_ == 1 && member_ != Member::Other) ||
        (depth_ == 3 && inRow_ && row_.size() < kRead)) {
      return scalar(nlohmann::json(std::move(value)));
    }
    return true;
  }
  bool binary(binary_t&) override { return true; }

  bool start_object(std::size_t) override { return open(false); }
  bool end_object() override {
    --depth_;
    return true;
  }
  bool start_array(std::size_t) override { return open(true); }
  bool end_array() override {
    --depth_;
    // The depth has already been lowered, so it names the level returned to: 2 means a row has
    // closed, 1 the list of rows. A list nested in a row closes back to 3 and ends neither.
    if (depth_ == 2 && inRow_) {
      out_.rows.push_back(ORVHotelBookingSearchResult::fromReplyRow(row_));
      row_ = nlohmann::json::array();
      inRow_ = false;
    } else if (depth_ == 1 && inRows_) {
      inRows_ = false;
    }
    return true;
  }
  bool key(string_t& name) override {
    // Keys deeper down are ignored, so a "return" inside some nested object cannot pass for the
    // reply's own member.
    if (depth_ == 1) {
      member_ = name == "return"    ? Member::Return
                : name == "success" ? Member::Success
                                    : Member::Other;
    }
    return true;
  }
  // A text that is not JSON holds nothing, whatever was read before the fault.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    out_ = ORVHotelReplyRows{};
    return false;
  }

 private:
  enum class Member { Other, Return, Success };
  // The values of a row that are read (fromReplyRow).
  static constexpr std::size_t kRead = 10;

  // The value of a reply's member: a scalar, or null for an array or object
  // that opens (`array` tells which).
  void memberValue(const nlohmann::json* value, bool array) {
    if (member_ == Member::Return) {
      // A later "return" replaces an earlier one.
      out_.rows.clear();
      // Only a list counts as readable. With "return": null or an object the earlier rows are gone
      // and no rows are collected from it.
      out_.readable = !value && array;
      inRows_ = out_.readable;
    } else if (member_ == Member::Success) {
      // Refusal takes an explicit false or a zero. A text, null, list or object under "success"
      // does not count as one, and neither does a missing member.
      out_.refusedByHub = value && ((value->is_boolean() && !value->get<bool>()) ||
                                    (value->is_number() && value->get<double>() == 0));
    }
    member_ = Member::Other;
  }

  // Sorts a plain value by where it stands: a member of the top object goes to memberValue, one of
  // a row's first ten values is kept, and anything else is dropped. Returning true tells the
  // parser to go on.
  bool scalar(nlohmann::json value) {
    if (depth_ == 1 && topObject_) {
      memberValue(&value, false);
    } else if (depth_ == 3 && inRow_ && row_.size() < kRead) {
      row_.push_back(std::move(value));
    }
    return true;
  }

  // Called for a list or object that opens, while depth_ is still that of its parent, which is why
  // the depth rises last. For {"return":[[7,80]]} the object opens at 0, the list of rows at 1 and
  // the row at 2, so 7 and 80 arrive at depth 3. An object in place of a row opens none and is
  // skipped. A container inside a row leaves an empty list as placeholder, so the values after it
  // keep their positions.
  bool open(bool array) {
    if (depth_ == 0) {
      topObject_ = !array;
    } else if (depth_ == 1 && topObject_) {
      memberValue(nullptr, array);
    } else if (depth_ == 2 && inRows_ && array) {
      inRow_ = true;
    } else if (depth_ == 3 && inRow_ && row_.size() < kRead) {
      // A list or object among a row's values reads as none of them: its
      // contents are not kept.
      row_.push_back(nlohmann::json::array());
    }
    ++depth_;
    return true;
  }

  ORVHotelReplyRows& out_;
  // The number of lists and objects open at the moment. Every opening passes through open and
  // every closing lowers it, which keeps the level tests valid.
  std::size_t depth_ = 0;
  bool topObject_ = false;
  Member member_ = Member::Other;
  // The list of the last "return" is open (its elements at depth 2).
  bool inRows_ = false;
  // One of its rows is open (its values at depth 3).
  bool inRow_ = false;
  // Must be an array even when empty, because fromReplyRow returns a blank record for anything
  // else.
  nlohmann::json row_ = nlohmann::json::array();
};

}  // namespace

ORVHotelReplyRows ORVHotelBookingSearchResult::fromReply(std::string_view reply) {
  ORVHotelReplyRows out;
  // Size, depth and number of values are checked before any row is built. A reply that fails gives
  // the same empty result as a text that is not JSON, and parseReply decides whether that is an
  // error.
  if (!base::jsonWithinLimits(
          reply,
          {ORVHubResponse::kMaxReplyBytes, base::kJsonMaxDepth, ORVHubResponse::kMaxReplyValues},
          "a hotel reply")) {
    return out;
  }
  HotelReplyReader reader(out);
  // A text that is not JSON leaves the rows empty (the reader drops them).
  (void)nlohmann::json::sax_parse(reply.begin(), reply.end(), &reader);
  return out;
}

// The price is held as a whole number and given out as a double. Nothing means the row had no
// usable price, which is different from a price of 0.
std::optional<double> ORVHotelBookingSearchResult::priceFrom() const {
  if (!priceFrom_) return std::nullopt;
  return static_cast<double>(*priceFrom_);
}

std::optional<double> ORVHotelBookingSearchResult::priceTo() const {
  if (!priceTo_) return std::nullopt;
  return static_cast<double>(*priceTo_);
}

// --- The delegate's defaults ------------------------------------------------------

void ORVHotelBookingSearchManagerDelegate::hotelBookingManagerDidFinishLoadingHotels(
    ORVHotelBookingSearchManager&, const std::shared_ptr<ORVGuideStructureHotelBooking>&) {}
void ORVHotelBookingSearchManagerDelegate::hotelBookingManagerDidFailLoadingHotelsWithError(
    ORVHotelBookingSearchManager&, const net::HttpError&) {}
void ORVHotelBookingSearchManagerDelegate::hotelBookingManagerDidFinishLoadingImageURLsForHotel(
    ORVHotelBookingSearchManager&, const std::vector<std::string>&, std::int64_t) {}
void ORVHotelBookingSearchManagerDelegate::hotelBookingManagerDidFailLoadingImageURLsForHotel(
    ORVHotelBookingSearchManager&, std::int64_t) {}

// --- The manager -----------------------------------------------------------------

struct ORVHotelBookingSearchManager::State {
  // Bumped by every search that starts and every cancel: a search whose
  // generation is no longer `running` was abandoned.
  std::uint64_t generation = 0;
  // The generation of the request that runs, 0 when none does.
  std::uint64_t running = 0;
  ORVHotelGroupFlags flags;
  // Held weakly, so the manager does not keep a screen alive. Each use locks it first and copes
  // with it being gone.
  std::weak_ptr<ORVHotelBookingSearchManagerDelegate> delegate;
  std::shared_ptr<ORVGuideStructureHotelBooking> guideStructure;
  std::optional<nlohmann::json> searchParameters;
  std::shared_ptr<ORVMap> map;
  // For this and the groups below, no value means not computed yet, while an empty list is a
  // computed answer and is not worked out again. A new reply does not clear them;
  // resetSearchParameters does.
  std::optional<Places> topRated;
  // The slot is the star count less 3, so the three-or-less group is slot 0 and seven stars slot
  // 4.
  std::optional<Places> stars[5];  // 3 or less, 4, 5, 6, 7
  std::optional<Places> expensive;
  std::optional<Places> middle;
  std::optional<Places> budget;
  // Rows of successive replies add up here until resetSearchParameters empties the list.
  std::vector<std::shared_ptr<ORVHotelBookingSearchResult>> hotels;
};

ORVHotelBookingSearchManager::ORVHotelBookingSearchManager() : state_(std::make_unique<State>()) {
  base::MutexLock lock(mutex_);
  // Room for a usual result up front. Clearing the vector on a reset keeps its capacity.
  state_->hotels.reserve(1000);
}

// Defined here because destroying the unique_ptr needs State to be a complete type, which it is
// only in this file.
ORVHotelBookingSearchManager::~ORVHotelBookingSearchManager() = default;

std::shared_ptr<ORVHotelBookingSearchManager> ORVHotelBookingSearchManager::sharedInstance() {
  // Has to be owned by a shared_ptr: the requests call shared_from_this to stay alive until their
  // callbacks have run.
  static const std::shared_ptr<ORVHotelBookingSearchManager> instance =
      std::make_shared<ORVHotelBookingSearchManager>();
  return instance;
}

// The calendar day of a moment in the device's time zone. Flooring matters before 1970: in UTC,
// -0.5 belongs to 1969-12-31, while cutting toward zero would give 1970-01-01.
std::string ORVHotelBookingSearchManager::dayText(double secondsSince1970) {
  const auto time = static_cast<std::time_t>(std::floor(secondsSince1970));
  std::tm local{};
  localtime_r(&time, &local);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday);
  return text;
}

// Moves a moment by calendar days and keeps its wall-clock time, which adding 86400 seconds a day
// would miss across a clock change. mktime brings an overflowing day back into range: 30 January
// plus 3 is day 33, which becomes 2 February. Negative counts work the same way.
double ORVHotelBookingSearchManager::addingCalendarDays(double secondsSince1970, int days) {
  const double whole = std::floor(secondsSince1970);
  const auto time = static_cast<std::time_t>(whole);
  std::tm local{};
  localtime_r(&time, &local);
  local.tm_mday += days;
  // Let the zone decide whether that day's wall-clock time is summer time.
  local.tm_isdst = -1;
  const std::time_t later = std::mktime(&local);
  // mktime reports failure as -1, and the plain sum of seconds then stands in.
  if (later == static_cast<std::time_t>(-1)) return secondsSince1970 + 86400.0 * days;
  // The fraction of a second split off at the start is put back, since time_t holds none.
  return static_cast<double>(later) + (secondsSince1970 - whole);
}

// Turns numeric dates, in seconds since 1970, into day texts in place. Texts and missing dates are
// left alone, so a second pass changes nothing; that lets both setSearchParameters and
// sendSearchParametersToHub call it.
void ORVHotelBookingSearchManager::formatSearchDates(nlohmann::json& parameters) {
  if (!parameters.is_object()) return;
  for (const char* key : {"startDate", "endDate"}) {
    const auto found = parameters.find(key);
    if (found != parameters.end() && found->is_number()) {
      *found = dayText(found->get<double>());
    }
  }
}

nlohmann::json ORVHotelBookingSearchManager::searchDictionary(double checkIn, double checkOut,
                                                              std::int32_t guests,
                                                              std::int64_t mapId) {
  nlohmann::json parameters = {{"startDate", dayText(checkIn)},
                               {"endDate", dayText(checkOut)},
                               {"max_persons", guests},
                               {"mapId", mapId}};
  // The key is left out altogether when the locale names no region, so the Hub is not sent an
  // empty country.
  if (const auto region = hbsRegionCode()) parameters["countryCode"] = *region;
  return parameters;
}

std::shared_ptr<ORVMap> ORVHotelBookingSearchManager::map() const {
  base::MutexLock lock(mutex_);
  return state_->map;
}

void ORVHotelBookingSearchManager::setMap(std::shared_ptr<ORVMap> map) {
  base::MutexLock lock(mutex_);
  state_->map = std::move(map);
}

std::optional<nlohmann::json> ORVHotelBookingSearchManager::searchParameters() const {
  base::MutexLock lock(mutex_);
  return state_->searchParameters;
}

void ORVHotelBookingSearchManager::setSearchParameters(std::optional<nlohmann::json> parameters) {
  // Done before the lock is taken, as it works on the caller's copy alone. What is stored
  // therefore holds day texts, the form the link builder's stay dates expect.
  if (parameters) formatSearchDates(*parameters);
  base::MutexLock lock(mutex_);
  state_->searchParameters = std::move(parameters);
}

std::shared_ptr<ORVHotelBookingSearchManagerDelegate> ORVHotelBookingSearchManager::delegate()
    const {
  base::MutexLock lock(mutex_);
  // Gives a strong pointer, so the delegate cannot vanish while the caller uses it. Null when none
  // is set or it is gone.
  return state_->delegate.lock();
}

void ORVHotelBookingSearchManager::setDelegate(
    std::weak_ptr<ORVHotelBookingSearchManagerDelegate> delegate) {
  base::MutexLock lock(mutex_);
  state_->delegate = std::move(delegate);
}

// The link builder consumes the source with the next link it makes, so the
// manager keeps none of its own.
std::int32_t ORVHotelBookingSearchManager::bookingUrlOpeningSource() const {
  return ORVHotelBookingLinkBuilder::sharedInstance()->bookingUrlOpeningSource();
}

void ORVHotelBookingSearchManager::setBookingUrlOpeningSource(std::int32_t source) {
  ORVHotelBookingLinkBuilder::sharedInstance()->setBookingUrlOpeningSource(source);
}

std::shared_ptr<ORVGuideStructure> ORVHotelBookingSearchManager::guideStructure() {
  return hotelGuideStructure();
}

std::shared_ptr<ORVGuideStructureHotelBooking> ORVHotelBookingSearchManager::hotelGuideStructure()
    const {
  base::MutexLock lock(mutex_);
  return state_->guideStructure;
}

std::vector<std::shared_ptr<ORVHotelBookingSearchResult>> ORVHotelBookingSearchManager::hotels()
    const {
  // The list is copied under the lock, so a reply arriving later does not disturb a caller walking
  // through it. The records themselves are shared.
  base::MutexLock lock(mutex_);
  return state_->hotels;
}

ORVHotelGroupFlags ORVHotelBookingSearchManager::groupFlags() const {
  base::MutexLock lock(mutex_);
  return state_->flags;
}

bool ORVHotelBookingSearchManager::isSearching() const {
  base::MutexLock lock(mutex_);
  // Generations count from 1, because the counter is raised before use; 0 is free to mean that
  // nothing runs.
  return state_->running != 0;
}

// Forgets the last result, its groups and the search parameters. A running request is not stopped:
// its generation stays valid and its reply fills the state again. Call cancelSearch first where
// that is unwanted.
void ORVHotelBookingSearchManager::resetSearchParameters() {
  base::MutexLock lock(mutex_);
  state_->topRated.reset();
  for (auto& group : state_->stars) group.reset();
  state_->expensive.reset();
  state_->middle.reset();
  state_->budget.reset();
  state_->hotels.clear();
  state_->guideStructure.reset();
  state_->searchParameters.reset();
}

// Abandons the running search without breaking off its HTTP request. Clearing `running` makes the
// sender ignore the reply, and raising the generation stops a parse under way and callbacks
// already posted. When nothing runs it does nothing, so the posted result of a finished search
// still arrives.
void ORVHotelBookingSearchManager::cancelSearch() {
  base::MutexLock lock(mutex_);
  if (state_->running == 0) return;
  state_->running = 0;
  ++state_->generation;
  state_->delegate.reset();
}

void ORVHotelBookingSearchManager::finishRequest(std::uint64_t generation) {
  base::MutexLock lock(mutex_);
  // A newer search may have taken over in the meantime. Clearing without the test would make that
  // one look cancelled.
  if (state_->running == generation) state_->running = 0;
}

// Runs one search from start to end on the calling thread, which waits for the network, so it does
// not belong on the main loop. The parameters are sent but not stored; setSearchParameters does
// that.
void ORVHotelBookingSearchManager::sendSearchParametersToHub(nlohmann::json parameters) {
  formatSearchDates(parameters);
  std::uint64_t generation = 0;
  {
    base::MutexLock lock(mutex_);
    // Taking a new number also abandons a search still under way: its own generation no longer
    // equals `running`, so its reply is dropped.
    generation = ++state_->generation;
    state_->running = generation;
  }
  const auto hub = OrvHubCommunicationModel::sharedInstance();
  net::HttpRequest request =
      ORVHubObjectController::createPostRequest(hub->urlForPath(kAvailabilityPath));
  request.timeoutSeconds = kRequestTimeout;
  request.body = parameters.dump();
  net::HttpResponse response;
  // Without an address nothing is sent. The made-up error then takes the same path as a failed
  // request, so the delegate hears of it.
  if (request.url.empty()) {
    response.error = net::HttpError{net::ErrorCode::UnsupportedURL, "no usable Hub address", 0};
  } else {
    response = ORVHubObjectController::httpClient()->send(request);
  }

  // A cancelled search ends here: nothing parsed, nobody called back. The
  // search runs on until it has parsed, so a cancel meanwhile still stops it.
  bool current = false;
  {
    base::MutexLock lock(mutex_);
    current = state_->running == generation;
  }
  std::optional<net::HttpError> failure = response.error;
  // Parsing is reached only by a search that is still current and got a reply. parseReply calls
  // the delegate on success itself, so this method is left to report failures.
  if (current && !failure && !parseReply(response.body, generation, true)) {
    failure = net::HttpError{net::ErrorCode::BadServerResponse,
                             "the hotel reply does not read as a list of rows", response.status};
  }
  if (current) {
    if (failure) {
      std::shared_ptr<ORVHotelBookingSearchManagerDelegate> receiver;
      {
        base::MutexLock lock(mutex_);
        receiver = state_->delegate.lock();
      }
      if (receiver) {
        auto self = shared_from_this();
        // The posted task holds the manager strongly and the delegate weakly, so a screen closed
        // in the meantime can go and is then not called.
        std::weak_ptr<ORVHotelBookingSearchManagerDelegate> weak = receiver;
        base::RunLoop::main().post([self, weak, error = *failure, generation] {
          {
            base::MutexLock lock(self->mutex_);
            // Compared with `generation` and not with `running`, because finishRequest has usually
            // reset `running` by the time the main loop gets here. A cancel or a new search has
            // changed the generation.
            if (self->state_->generation != generation) return;
          }
          if (auto delegate = weak.lock()) {
            delegate->hotelBookingManagerDidFailLoadingHotelsWithError(*self, error);
          }
        });
      }
    }
  }
  finishRequest(generation);
  // Reported for cancelled searches too, with the property false.
  if (const auto track = ORVGuideServices::current().trackEvent) {
    track(kResultsEvent, nlohmann::json{{kOnlineProperty, current && !failure}});
  }
}

// Takes in a reply text without a request. It borrows the present generation, so a search started
// meanwhile makes it give up, and an unreadable text counts as a result without hotels.
void ORVHotelBookingSearchManager::parseSearchResultsFromHub(const std::string& reply) {
  std::uint64_t generation = 0;
  {
    base::MutexLock lock(mutex_);
    generation = state_->generation;
  }
  parseReply(reply, generation, false);
}

// Turns a reply into the stored result and announces it. False means just one thing: the reply was
// unreadable or a refusal and the caller asked to be told. A search found abandoned on the way
// returns true, since that is no failure to report.
bool ORVHotelBookingSearchManager::parseReply(const std::string& reply, std::uint64_t generation,
                                              bool refuseUnreadable) {
  ORVHotelReplyRows read = ORVHotelBookingSearchResult::fromReply(reply);
  // The Hub's refusal is no answer of "no hotels", whatever it holds.
  if ((!read.readable || read.refusedByHub) && refuseUnreadable) return false;
  std::shared_ptr<ORVMap> map;
  {
    base::MutexLock lock(mutex_);
    map = state_->map;
  }
  // Decides which of a row's two ids leads. prepareGuideStructure gets the same answer, so both
  // passes pick the same id for a row.
  const bool byUniqueId = map && map->supportsQuarrix();

  std::vector<std::shared_ptr<ORVHotelBookingSearchResult>> results = std::move(read.rows);
  std::vector<std::int64_t> guideIds;
  guideIds.reserve(std::max<std::size_t>(results.size(), 1000));
  for (const auto& result : results) {
    // A row without a unique id falls back to its other id. A row with neither gets no place in
    // the node but stays among the hotels.
    if (byUniqueId && result->uniqueID()) {
      guideIds.push_back(*result->uniqueID());
    } else if (result->orvaneID()) {
      guideIds.push_back(*result->orvaneID());
    }
  }

  auto node = std::make_shared<ORVGuideStructureHotelBooking>(std::move(guideIds));
  node->setGuideStructureMap(map);
  {
    base::MutexLock lock(mutex_);
    // Test and store share one lock, so no cancel can slip in between and an abandoned reply
    // leaves nothing behind. The rows are appended to those already held, while the node is
    // replaced.
    if (state_->generation != generation) return true;
    state_->hotels.insert(state_->hotels.end(), results.begin(), results.end());
    state_->guideStructure = node;
  }
  // The lock is released here, because the steps that follow take it themselves.
  prepareGuideStructure(node, results, byUniqueId);
  {
    base::MutexLock lock(mutex_);
    if (state_->generation != generation) return true;
  }
  // Reads the node and the rows back from the state, so it has to come after both were stored.
  prepareResultsForUI();

  std::weak_ptr<ORVHotelBookingSearchManagerDelegate> weak;
  {
    base::MutexLock lock(mutex_);
    if (state_->generation != generation || !state_->delegate.lock()) return true;
    weak = state_->delegate;
  }
  auto self = shared_from_this();
  base::RunLoop::main().post([self, weak, generation] {
    std::shared_ptr<ORVGuideStructureHotelBooking> result;
    {
      base::MutexLock lock(self->mutex_);
      if (self->state_->generation != generation) return;
      // Fetched at delivery and not captured earlier. After a resetSearchParameters in between,
      // the delegate is therefore handed null.
      result = self->state_->guideStructure;
    }
    if (auto delegate = weak.lock()) {
      delegate->hotelBookingManagerDidFinishLoadingHotels(*self, result);
    }
  });
  return true;
}

// Hands each hotel place of the node the row with its id. A map from id to row avoids searching
// all rows for every place.
void ORVHotelBookingSearchManager::prepareGuideStructure(
    const std::shared_ptr<ORVGuideStructureHotelBooking>& node,
    const std::vector<std::shared_ptr<ORVHotelBookingSearchResult>>& rows, bool byUniqueId) {
  // The first row of each id.
  std::unordered_map<std::int64_t, const ORVHotelBookingSearchResult*> firstRow;
  for (const auto& row : rows) {
    std::optional<std::int64_t> id;
    if (byUniqueId && row->uniqueID()) {
      id = row->uniqueID();
    } else {
      id = row->orvaneID();
    }
    // emplace leaves an existing entry alone, so with two rows of the same id the earlier one
    // counts. The raw pointers stay valid because `rows` owns the records throughout.
    if (id) firstRow.emplace(*id, row.get());
  }
  const auto answer = node->mapObjectFactoryObj();
  if (!answer) return;
  for (const auto& place : answer->mapObjects()) {
    auto* hotel = dynamic_cast<ORVAddonPublicMapObject*>(place.get());
    // The node can hold places of other kinds, which carry no booking data and are passed over.
    if (!hotel) continue;
    const std::optional<std::int64_t>& id = byUniqueId ? hotel->uniqueId() : hotel->orvaneId();
    if (!id) continue;
    const auto found = firstRow.find(*id);
    if (found != firstRow.end()) hotel->extendWithBookingData(*found->second);
  }
}

// Returns at once; the request runs on a background queue and the answer reaches the delegate on
// the main loop. It has no generation, so cancelSearch does not stop it. Every failure, from a
// missing address to a reply without pictures, ends as an empty list and is reported as failed.
void ORVHotelBookingSearchManager::requestPhotosForHotel(std::int64_t hotelId) {
  std::shared_ptr<ORVMap> map;
  {
    base::MutexLock lock(mutex_);
    map = state_->map;
  }
  // Both choices are string literals, so the background task can carry the bare pointer.
  const char* key = map && map->supportsQuarrix() ? "uniqueIds" : "hotelIds";
  auto self = shared_from_this();
  base::dispatchGlobal(base::QueuePriority::Default, [self, hotelId, key] {
    const nlohmann::json body = {{key, std::to_string(hotelId)}};
    net::HttpRequest request = ORVHubObjectController::createPostRequest(
        OrvHubCommunicationModel::sharedInstance()->urlForPath(kPhotosPath));
    request.timeoutSeconds = kRequestTimeout;
    request.body = body.dump();
    std::vector<std::string> urls;
    if (!request.url.empty()) {
      const net::HttpResponse response = ORVHubObjectController::httpClient()->send(request);
      if (!response.error) {
        const nlohmann::json reply =
            base::parseJson(response.body,
                            {ORVHubResponse::kMaxReplyBytes, base::kJsonMaxDepth,
                             ORVHubResponse::kMaxReplyValues},
                            "a hotel photo reply")
                .value_or(nlohmann::json());
        const nlohmann::json* images = nullptr;
        // The expected shape for hotel 42 is {"return":{"images":{"42":["address", ...]}}}. Each
        // level is tested before it is entered, because reading a missing key of a const JSON
        // object is undefined.
        if (reply.is_object() && reply.contains("return") && reply["return"].is_object() &&
            reply["return"].contains("images") && reply["return"]["images"].is_object()) {
          images = &reply["return"]["images"];
        }
        if (images && !images->empty()) {
          const auto found = images->find(std::to_string(hotelId));
          if (found != images->end() && found->is_array()) {
            for (const auto& address : *found) {
              // Entries that are not texts are skipped one by one, so the usable addresses of the
              // list survive.
              if (address.is_string()) urls.push_back(address.get<std::string>());
            }
          }
        }
      }
    }
    base::RunLoop::main().post([self, hotelId, urls = std::move(urls)] {
      // The delegate is looked up at delivery, so one set after the request began receives the
      // answer.
      const auto delegate = self->delegate();
      if (!delegate) return;
      if (urls.empty()) {
        delegate->hotelBookingManagerDidFailLoadingImageURLsForHotel(*self, hotelId);
      } else {
        delegate->hotelBookingManagerDidFinishLoadingImageURLsForHotel(*self, urls, hotelId);
      }
    });
  });
}

// --- Groups and sorts --------------------------------------------------------------

namespace {

// The place as a hotel, or null when it is another kind or the pointer itself is null. The result
// is borrowed and lives as long as the place.
ORVAddonPublicMapObject* hbsHotel(const std::shared_ptr<ORVMapObject>& place) {
  return dynamic_cast<ORVAddonPublicMapObject*>(place.get());
}

// A stable sort by a key read once per place: hotels by `less` on their
// keys, then the places that are not hotels in their order.
template <class Key, class Less>
ORVHotelBookingSearchManager::Places hbsSortBy(
    const ORVHotelBookingSearchManager::Places& places,
    const std::function<Key(ORVAddonPublicMapObject&)>& keyOf, Less less) {
  struct Entry {
    std::shared_ptr<ORVMapObject> place;
    std::optional<Key> key;  // none: not a hotel
  };
  std::vector<Entry> entries;
  entries.reserve(places.size());
  for (const auto& place : places) {
    Entry entry{place, std::nullopt};
    // For price sorting the key is itself optional. A hotel without a price still gets a key, an
    // empty one, and so stays ahead of places that are not hotels.
    if (auto* hotel = hbsHotel(place)) entry.key = keyOf(*hotel);
    entries.push_back(std::move(entry));
  }
  std::stable_sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
    // Two entries without a key compare as equal, as stable_sort requires, and so keep their
    // order.
    if (!a.key || !b.key) return a.key.has_value() && !b.key.has_value();
    return less(*a.key, *b.key);
  });
  ORVHotelBookingSearchManager::Places sorted;
  sorted.reserve(entries.size());
  for (auto& entry : entries) sorted.push_back(std::move(entry.place));
  return sorted;
}

// Cheapest first, hotels without a live price after the priced ones.
bool hbsCheaper(const std::optional<double>& a, const std::optional<double>& b) {
  // Two missing prices count as equal, which keeps this a valid ordering for the sort.
  if (!a || !b) return a.has_value() && !b.has_value();
  return *a < *b;
}

}  // namespace

ORVHotelBookingSearchManager::Places ORVHotelBookingSearchManager::sortHotelsByName(
    const Places& places) {
  // Compares bytes and not by language rules, so "Zoo" comes before "apple". Hotels without a name
  // come first, as the empty text.
  return hbsSortBy<std::string>(
      places, [](ORVAddonPublicMapObject& h) { return h.nameLocalized().value_or(""); },
      std::less<>());
}

ORVHotelBookingSearchManager::Places ORVHotelBookingSearchManager::sortHotelsByDistance(
    const Places& places) {
  return hbsSortBy<double>(
      places, [](ORVAddonPublicMapObject& h) { return h.distanceFromCurrentLocation(); },
      std::less<>());
}

ORVHotelBookingSearchManager::Places ORVHotelBookingSearchManager::sortHotelsByPopularity(
    const Places& places) {
  // std::greater puts the highest score first, whereas name, distance and price sort upward.
  return hbsSortBy<double>(
      places, [](ORVAddonPublicMapObject& h) { return h.reviewsScore(); }, std::greater<>());
}

ORVHotelBookingSearchManager::Places ORVHotelBookingSearchManager::sortHotelsByPrice(
    const Places& places) {
  return hbsSortBy<std::optional<double>>(
      places, [](ORVAddonPublicMapObject& h) { return h.bookingPriceFrom(); }, hbsCheaper);
}

// Asks the node for its places on every call, without holding the lock meanwhile. Empty before the
// first result and after a reset.
ORVHotelBookingSearchManager::Places ORVHotelBookingSearchManager::resultHotels() {
  const auto node = hotelGuideStructure();
  if (!node) return {};
  const auto answer = node->mapObjectFactoryObj();
  if (!answer) return {};
  return answer->mapObjects();
}

// Works out which groups have something to show. The limits must stay in step with topRatedHotels
// and starGroup, or a flag would promise an empty group: a score of 8.0 counts as top rated, and a
// rating of 4.5 sets no star flag just as it joins no star group.
void ORVHotelBookingSearchManager::prepareResultsForUI() {
  ORVHotelGroupFlags flags;
  for (const auto& place : resultHotels()) {
    auto* hotel = hbsHotel(place);
    if (!hotel) continue;
    const double rating = hotel->rating();
    if (hotel->reviewsScore() >= 8.0) flags.hasTopRatedHotels = true;
    if (rating <= 3) flags.hasThreeOrLessStarHotels = true;
    if (rating == 4) flags.hasFourStarHotels = true;
    if (rating == 5) flags.hasFiveStarHotels = true;
    if (rating == 6) flags.hasSixStarHotels = true;
    if (rating == 7) flags.hasSevenStarHotels = true;
  }
  base::MutexLock lock(mutex_);
  // The price flags say only that rows were received. If none of the hotels has a price, the tiers
  // themselves are empty.
  const bool rows = !state_->hotels.empty();
  flags.hasExpensiveHotels = rows;
  flags.hasMiddlePriceHotels = rows;
  flags.hasBudgetHotels = rows;
  state_->flags = flags;
}

ORVHotelBookingSearchManager::Places ORVHotelBookingSearchManager::topRatedHotels() {
  {
    base::MutexLock lock(mutex_);
    if (state_->topRated) return *state_->topRated;
  }
  // Built without the lock, because resultHotels takes it.
  Places group;
  for (const auto& place : resultHotels()) {
    if (auto* hotel = hbsHotel(place); hotel && hotel->reviewsScore() >= 8.0) {
      group.push_back(place);
    }
  }
  base::MutexLock lock(mutex_);
  // If another thread stored the group in the meantime, that one is kept and both callers get the
  // same list.
  if (!state_->topRated) state_->topRated = std::move(group);
  return *state_->topRated;
}

ORVHotelBookingSearchManager::Places ORVHotelBookingSearchManager::starGroup(int stars) {
  // `stars` must be 3 to 7; the callers below pass just these, and the slot is not checked.
  const std::size_t slot = static_cast<std::size_t>(stars - 3);
  {
    base::MutexLock lock(mutex_);
    if (state_->stars[slot]) return *state_->stars[slot];
  }
  Places group;
  for (const auto& place : resultHotels()) {
    auto* hotel = hbsHotel(place);
    if (!hotel) continue;
    const double rating = hotel->rating();
    if (stars == 3 ? rating <= 3 : rating == stars) group.push_back(place);
  }
  // This matters for the three-or-less group, which mixes ratings. In the others the ratings are
  // equal, and the stable sort keeps the order of the result.
  group = hbsSortBy<double>(
      group, [](ORVAddonPublicMapObject& h) { return h.rating(); }, std::less<>());
  base::MutexLock lock(mutex_);
  if (!state_->stars[slot]) state_->stars[slot] = std::move(group);
  return *state_->stars[slot];
}

ORVHotelBookingSearchManager::Places ORVHotelBookingSearchManager::threeOrLessStarHotels() {
  return starGroup(3);
}
ORVHotelBookingSearchManager::Places ORVHotelBookingSearchManager::fourStarHotels() {
  return starGroup(4);
}
ORVHotelBookingSearchManager::Places ORVHotelBookingSearchManager::fiveStarHotels() {
  return starGroup(5);
}
ORVHotelBookingSearchManager::Places ORVHotelBookingSearchManager::sixStarHotels() {
  return starGroup(6);
}
ORVHotelBookingSearchManager::Places ORVHotelBookingSearchManager::sevenStarHotels() {
  return starGroup(7);
}

// Splits the priced hotels by rank, not by amount: roughly the cheapest 40 percent are budget, the
// next half middle and the dearest tenth expensive.
void ORVHotelBookingSearchManager::filterHotelsForPriceTiers() {
  // Hotels without a live price stay out of the tiers.
  Places sorted;
  for (auto& place : sortHotelsByPrice(resultHotels())) {
    auto* hotel = hbsHotel(place);
    if (hotel && hotel->bookingPriceFrom()) sorted.push_back(std::move(place));
  }
  const auto n = static_cast<double>(sorted.size());
  // Ends of the tiers, cut down to whole numbers. For 10 hotels they are 9 and 4: budget takes 0
  // to 3, middle 4 to 8, expensive 9. For 7 they are 6 and 2, giving 2, 4 and 1. A single hotel
  // gives 0 and 0 and so lands in expensive; with none, all tiers are empty.
  const auto b = static_cast<std::size_t>(n + n * -0.1);
  const auto c = static_cast<std::size_t>(n + n * -0.6);
  const auto dearestFirst = [](Places places) {
    return hbsSortBy<std::optional<double>>(
        places, [](ORVAddonPublicMapObject& h) { return h.bookingPriceFrom(); },
        [](const std::optional<double>& x, const std::optional<double>& y) {
          // The arguments are swapped to turn cheapest first into dearest first.
          return hbsCheaper(y, x);
        });
  };
  const auto from = [&](std::size_t begin, std::size_t end) {
    return Places(sorted.begin() + static_cast<std::ptrdiff_t>(begin),
                  sorted.begin() + static_cast<std::ptrdiff_t>(end));
  };
  Places expensive = dearestFirst(from(b, sorted.size()));
  Places middle = dearestFirst(from(c, b));
  // Left cheapest first, as it was sorted, while the two dearer tiers start with the highest
  // price.
  Places budget = from(0, c);
  base::MutexLock lock(mutex_);
  // The three lists are stored together, so they always come from one split. A complete set stored
  // by another thread meanwhile is kept.
  if (state_->expensive && state_->middle && state_->budget) return;
  state_->expensive = std::move(expensive);
  state_->middle = std::move(middle);
  state_->budget = std::move(budget);
}

// The first request for one of the three tiers computes them all, so the other two find theirs
// ready.
ORVHotelBookingSearchManager::Places ORVHotelBookingSearchManager::expensiveHotels() {
  {
    base::MutexLock lock(mutex_);
    if (state_->expensive) return *state_->expensive;
  }
  filterHotelsForPriceTiers();
  base::MutexLock lock(mutex_);
  // The lock was free between computing and reading, so a reset may have cleared the tier again.
  // An empty list is returned then.
  return state_->expensive.value_or(Places{});
}

ORVHotelBookingSearchManager::Places ORVHotelBookingSearchManager::middlePriceHotels() {
  {
    base::MutexLock lock(mutex_);
    if (state_->middle) return *state_->middle;
  }
  filterHotelsForPriceTiers();
  base::MutexLock lock(mutex_);
  return state_->middle.value_or(Places{});
}

ORVHotelBookingSearchManager::Places ORVHotelBookingSearchManager::budgetHotels() {
  {
    base::MutexLock lock(mutex_);
    if (state_->budget) return *state_->budget;
  }
  filterHotelsForPriceTiers();
  base::MutexLock lock(mutex_);
  return state_->budget.value_or(Places{});
}
