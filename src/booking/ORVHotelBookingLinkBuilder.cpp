/*
 * Builds links to the hotel partner: a server address chosen by device type, a query with the
 * affiliate id and a label, and, for nearby searches, the dates of the stay. A caller may first
 * set an opening source; the next query that is built puts it into the label and clears it. Stay
 * dates come from a replaceable callback, which the shared instance points at the search manager.
 * The callback and the opening source are shared state guarded by mutex_.
 */
#include "booking/ORVHotelBookingLinkBuilder.h"

#include <memory>
#include <utility>

#include <nlohmann/json.hpp>
#include <unicode/calendar.h>
#include <unicode/gregocal.h>
#include <unicode/timezone.h>

#include "booking/ORVBookingLinkText.h"
#include "booking/ORVHotelBookingSearchManager.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubUser.h"
#include "platform/base/Dates.h"
#include "platform/ui/Application.h"

namespace {

// The defaulted comparison goes member by member in declaration order, so year, month, day must
// stay in this order for "earlier" to work: 2024-12-31 sorts before 2025-01-01.
struct LinkBuilderDay {
  int year = 0;
  int month = 0;
  int day = 0;
  auto operator<=>(const LinkBuilderDay&) const = default;
};

// "yyyy-MM-dd" read strictly (digits only); nothing for any other text.
std::optional<LinkBuilderDay> linkBuilderParseDay(const std::string& text) {
  // Checking length and dashes first makes the fixed positions below valid to read.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  int values[3] = {0, 0, 0};
  const std::size_t starts[3] = {0, 5, 8};
  const std::size_t lengths[3] = {4, 2, 2};
  for (int part = 0; part < 3; ++part) {
    for (std::size_t i = starts[part]; i < starts[part] + lengths[part]; ++i) {
      if (text[i] < '0' || text[i] > '9') return std::nullopt;
      values[part] = values[part] * 10 + (text[i] - '0');
    }
  }
  if (values[1] < 1 || values[1] > 12 || values[2] < 1 || values[2] > 31) return std::nullopt;
  return LinkBuilderDay{values[0], values[1], values[2]};
}

// Today in the device's time zone, on the Gregorian calendar the dates of a
// search are written in.
std::optional<LinkBuilderDay> linkBuilderToday() {
  UErrorCode status = U_ZERO_ERROR;
  icu::GregorianCalendar calendar(icu::TimeZone::createDefault(), status);
  if (U_FAILURE(status)) return std::nullopt;
  // ICU counts time in milliseconds, hence the factor of 1000.
  calendar.setTime(base::dates::now() * 1000.0, status);
  // ICU months start at 0, so January needs the + 1 to compare with a parsed "01". The calls share
  // one status and do nothing once it has failed, so a single check afterwards covers them all.
  LinkBuilderDay today{calendar.get(UCAL_YEAR, status), calendar.get(UCAL_MONTH, status) + 1,
                       calendar.get(UCAL_DATE, status)};
  if (U_FAILURE(status)) return std::nullopt;
  return today;
}

bool linkBuilderIsTablet() {
  return ui::Application::sharedApplication().userInterfaceIdiom() == ui::UserInterfaceIdiom::Pad;
}

}  // namespace

std::shared_ptr<ORVHotelBookingLinkBuilder> ORVHotelBookingLinkBuilder::sharedInstance() {
  // The static is initialised once even when several threads arrive together, and the source is
  // set before any caller can see the instance.
  static const auto instance = [] {
    auto builder = std::make_shared<ORVHotelBookingLinkBuilder>();
    builder->setSearchParametersSource(searchManagerStayDates);
    return builder;
  }();
  return instance;
}

ORVHotelStayDates ORVHotelBookingLinkBuilder::searchManagerStayDates() {
  const auto parameters = ORVHotelBookingSearchManager::sharedInstance()->searchParameters();
  ORVHotelStayDates dates;
  // Without a parameters object both dates stay unset, and linkWithStayDates then returns its link
  // unchanged.
  if (!parameters || !parameters->is_object()) return dates;
  const auto text = [&](const char* key) -> std::optional<std::string> {
    const auto found = parameters->find(key);
    // A date that is absent or not a string counts as unset instead of raising a JSON type error.
    if (found == parameters->end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
  };
  dates.startDate = text("startDate");
  dates.endDate = text("endDate");
  return dates;
}

void ORVHotelBookingLinkBuilder::setSearchParametersSource(SearchParametersSource source) {
  base::MutexLock lock(mutex_);
  searchParameters_ = std::move(source);
}

ORVHotelStayDates ORVHotelBookingLinkBuilder::searchParameters() {
  // The callback is copied under the lock and called after its release, so it may take locks of
  // its own or call back into this builder without a deadlock on mutex_.
  SearchParametersSource source;
  {
    base::MutexLock lock(mutex_);
    source = searchParameters_;
  }
  return source ? source() : ORVHotelStayDates{};
}

std::optional<std::string> ORVHotelBookingLinkBuilder::bookingServerUrlForDevice() {
  return ORVBookingLinkText::setting(linkBuilderIsTablet() ? kDesktopAddressKey
                                                           : kMobileAddressKey);
}

bool ORVHotelBookingLinkBuilder::hasPartner() {
  return bookingServerUrlForDevice() && ORVBookingLinkText::setting(kAffiliateIdKey);
}

std::optional<std::string> ORVHotelBookingLinkBuilder::partnerDisplayName() {
  return ORVBookingLinkText::setting(kPartnerNameKey);
}

std::optional<std::string>
ORVHotelBookingLinkBuilder::urlPartWithLabelAndAIDWithOptionalHotelIDString(
    const std::optional<std::string>& suffix) {
  // A missing affiliate id returns before the opening source is taken, so the source stays for a
  // later link.
  const auto affiliate = ORVBookingLinkText::setting(kAffiliateIdKey);
  if (!affiliate) return std::nullopt;
  std::string query = "aid=" + escapeString(*affiliate) + "&label=";
  const auto user = ORVHubObjectController::sharedInstance()->activeUser();
  // Without a user or hub id the label simply begins with the "-" added below.
  if (user && user->hubID()) query += std::to_string(*user->hubID());
  query += "-" + ORVBookingLinkText::deviceAppVersionLabel();
  std::int32_t source = kNoOpeningSource;
  {
    base::MutexLock lock(mutex_);
    // Reading and clearing happen in one locked step, so a source ends up in one link only, even
    // when two threads build links at once.
    std::swap(source, openingSource_);
  }
  if (source != kNoOpeningSource) query += "-" + escapeString(openingTypeEnumToString(source));
  // The suffix is added unescaped at the very end, where it extends the label value; it has to
  // bring its own "-".
  if (suffix) query += *suffix;
  return query;
}

std::optional<std::string>
ORVHotelBookingLinkBuilder::buildBookingUrlWithDataFromDBWithHotelIDIsUniqueID(
    const std::optional<std::string>& path, std::optional<std::int64_t> hotelId, bool isUniqueId) {
  if (!path || path->empty()) return std::nullopt;
  // The address is checked before the query is built, because building the query uses up the
  // opening source.
  const auto address = bookingServerUrlForDevice();
  if (!address) return std::nullopt;
  std::optional<std::string> suffix;
  // Hotel id 42 gives "-uniq42" or "-orv42", which tells the two kinds of id apart in the label.
  if (hotelId) suffix = std::string("-") + (isUniqueId ? "uniq" : "orv") + std::to_string(*hotelId);
  const auto query = urlPartWithLabelAndAIDWithOptionalHotelIDString(suffix);
  if (!query) return std::nullopt;
  return *address + "/hotel/" + *path + "?" + *query;
}

std::optional<std::string>
ORVHotelBookingLinkBuilder::buildBookingUrlForNearbyHotelWithRadiusLatitudeLongitude(
    std::int64_t radius, double latitude, double longitude) {
  const auto address = bookingServerUrlForDevice();
  if (!address) return std::nullopt;
  const auto query = urlPartWithLabelAndAIDWithOptionalHotelIDString(std::nullopt);
  if (!query) return std::nullopt;
  std::string link;
  // A -1 in any of the three arguments stands for no position and leads to the start page instead
  // of a search.
  if (radius == -1 || latitude == -1 || longitude == -1) {
    link = *address + "/index.html?" + *query;
  } else {
    link = *address + "/searchresults.html?" + *query +
           "&latitude=" + ORVBookingLinkText::sixDecimals(latitude) +
           "&longitude=" + ORVBookingLinkText::sixDecimals(longitude) +
           "&radius=" + std::to_string(radius);
  }
  // Both forms already contain "?" and a query, so the dates can be appended with "&".
  return updateBookingURL(link, true);
}

std::string ORVHotelBookingLinkBuilder::updateBookingURL(const std::string& link, bool) {
  return linkWithStayDates(link, searchParameters());
}

std::string ORVHotelBookingLinkBuilder::linkWithStayDates(const std::string& link,
                                                          const ORVHotelStayDates& dates) {
  if (!dates.startDate || !dates.endDate) return link;
  const auto checkIn = linkBuilderParseDay(*dates.startDate);
  const auto today = linkBuilderToday();
  // A check-in of today is still accepted; an earlier or unreadable one leaves the link without
  // dates.
  if (!checkIn || !today || *checkIn < *today) return link;
  const auto split = [](const std::string& text) {
    // Splitting at the last dash turns "2025-07-09" into day "09" and year-month "2025-07", with
    // leading zeros kept.
    const auto dash = text.rfind('-');
    if (dash == std::string::npos) return std::pair<std::string, std::string>(text, "");
    return std::pair<std::string, std::string>(text.substr(dash + 1), text.substr(0, dash));
  };
  const auto [inDay, inYearMonth] = split(*dates.startDate);
  const auto [outDay, outYearMonth] = split(*dates.endDate);
  return link + "&checkin_monthday=" + escapeString(inDay) +
         "&checkin_year_month=" + escapeString(inYearMonth) +
         "&checkout_monthday=" + escapeString(outDay) +
         "&checkout_year_month=" + escapeString(outYearMonth);
}

std::string ORVHotelBookingLinkBuilder::escapeString(const std::string& text) {
  return ORVBookingLinkText::escapeString(text);
}

std::string ORVHotelBookingLinkBuilder::openingTypeEnumToString(std::int32_t source) {
  static const char* const kTexts[] = {"no_url_opening_source",
                                       "book_hotels",
                                       "support_us",
                                       "url_cell_availability_not_checked",
                                       "show_prices_availability_not_checked",
                                       "url_cell_availability_checked",
                                       "show_prices_availability_checked"};
  // A number outside 0 to 6 falls back to the first text, so the array is never read out of
  // bounds.
  return source >= 0 && source < 7 ? kTexts[source] : kTexts[0];
}

std::int32_t ORVHotelBookingLinkBuilder::bookingUrlOpeningSource() {
  base::MutexLock lock(mutex_);
  // Reading here leaves the source in place; only building a query clears it.
  return openingSource_;
}

void ORVHotelBookingLinkBuilder::setBookingUrlOpeningSource(std::int32_t source) {
  base::MutexLock lock(mutex_);
  // Set this right before building the link: a later call replaces a source not yet used, and the
  // next query takes whatever is stored, whichever link it belongs to.
  openingSource_ = source;
}
