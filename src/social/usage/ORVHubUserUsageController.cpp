/*
 * Turns a refreshed usage list into one JSON text, encrypts it and posts it. appUsage() runs the
 * steps in order: document(), encrypt(), Base64, request; if encryption gives nothing, the path
 * ends before the request is sent. The JSON is put together from finished member texts, so members
 * appear in the order in which they are added. The seams replace single outside calls and leave
 * the path unchanged.
 */
#include "social/usage/ORVHubUserUsageController.h"

#include <charconv>
#include <cmath>
#include <memory>

#include <nlohmann/json.hpp>

#include "hub/ORVHubNotificationFunnelStep.h"
#include "hub/ORVHubObjectController.h"
#include "hub/OrvHubCommunicationModel.h"
#include "menu/usage/ORVDataCollectionEventStepList.h"
#include "menu/usage/ORVDataCollectionMapObject.h"
#include "menu/usage/ORVDataCollectionMapObjectList.h"
#include "menu/usage/ORVDataCollectionNotificationStepList.h"
#include "menu/usage/ORVDataCollectionRecommendation.h"
#include "menu/usage/ORVDataCollectionRecommendationList.h"
#include "platform/base/Log.h"
#include "platform/base/UserDefaults.h"
#include "platform/ui/Application.h"
#include "shell/ORVApplicationBundle.h"
#include "shell/ORVDeviceInformationSingleton.h"
#include "social/events/ORVHubEvent.h"
#include "social/events/ORVHubEventProperty.h"
#include "social/usage/ORVBase64.h"
#include "social/usage/ORVHubUsageUser.h"
#include "social/usage/ORVHubUsageUserList.h"

namespace {

constexpr const char* kUploadLog = "hub.usage";
constexpr const char* kUsageTrackingConsentKey = "usagetrnew";

// A JSON string; text that is not UTF-8 has its bad bytes replaced.
std::string usageJsonString(const std::string& text) {
  // With the library's default handler dump() would throw on invalid UTF-8, and one bad name would
  // stop the whole document.
  return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// "%.17g", independent of the locale; null when not finite.
std::string usageJsonNumber(double value) {
  // JSON has no notation for infinity or NaN.
  if (!std::isfinite(value)) return "null";
  char buffer[40];
  // Seventeen significant digits are enough to read the same double back. Sign, digits, point and
  // exponent stay well under 40 characters, so the error code is not looked at.
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 17);
  return std::string(buffer, result.ptr);
}

// A JSON array of members that are JSON texts already.
std::string usageJsonArray(const std::vector<std::string>& members) {
  std::string out = "[";
  for (const std::string& member : members) {
    if (out.size() > 1) out += ",";
    out += member;
  }
  return out + "]";
}

// Writes a JSON object member by member. add() expects a value that is JSON already, while
// addString() quotes plain text and writes null for an absent one; add("t", "3") gives {"t":3}.
// Keys are not checked for duplicates. text() closes a copy, so the object stays open for more
// members.
class UsageObject {
 public:
  UsageObject& add(const std::string& key, const std::string& jsonText) {
    text_ += (text_.size() > 1 ? "," : "") + usageJsonString(key) + ":" + jsonText;
    return *this;
  }
  UsageObject& addString(const std::string& key, const std::optional<std::string>& value) {
    return add(key, value ? usageJsonString(*value) : "null");
  }
  std::string text() const { return text_ + "}"; }

 private:
  std::string text_ = "{";
};

// Absent optional values are left out, not sent as null; "date" and "bg" are always there. A day
// without a position gives, for example,
// {"date":"1765756800","duration":"90","accUse":"2","bg":false}.
std::string dayObject(const ORVHubUsageUser& day, bool withPositions) {
  UsageObject object;
  object.addString("date", day.date);
  if (withPositions && day.lat) object.addString("lat", day.lat);
  if (withPositions && day.lon) object.addString("lon", day.lon);
  if (day.duration) object.addString("duration", day.duration);
  if (day.accUse) object.addString("accUse", day.accUse);
  object.add("bg", day.backgroundSync ? "true" : "false");
  return object.text();
}

template <typename Record>
std::vector<std::string> serializedRecords(const ORVHubModelList& list) {
  // Records of another class and records without a serialized form are skipped, so the result can
  // be shorter than the list.
  std::vector<std::string> out;
  for (const auto& record : list.result()) {
    auto tap = std::dynamic_pointer_cast<Record>(record);
    if (!tap) continue;
    if (auto text = tap->serializeObject()) out.push_back(std::move(*text));
  }
  return out;
}

// The probe's schemes: the hotel-booking partner's application, ten
// well-known travel and social applications, the promotion banner's partner,
// the lite map application, "marcopolo" and the 28 single-city guides.
std::vector<std::string> makeProbeURLs() {
  // The order fixes what each character of getAppsInstalled() stands for, so inserting or moving
  // an entry shifts the meaning of those after it. These 13 and the 28 guides below make the 41 of
  // kProbeLength.
  std::vector<std::string> urls = {
      "orvanebooking://", "tripadvisor://", "cityguide://", "appgratis://", "twitter://",
      "foursquare://",    "yelp:",          "fb://",        "tripit://",    "kayak://",
      "orvanepartner://", "orvanelite://",  "marcopolo://"};
  for (int edition = 2; edition <= 30; ++edition) {
    if (edition == 14) continue;  // no guide of that edition
    urls.push_back("orvaneguide" + std::to_string(edition) + "://");
  }
  return urls;
}

}  // namespace

ORVHubUserUsageController::ORVHubUserUsageController() = default;

ORVHubUserUsageController::ORVHubUserUsageController(Seams seams) : seams_(std::move(seams)) {}

const std::vector<std::string>& ORVHubUserUsageController::probeURLs() {
  // Built at the first call and kept for the life of the program, so the returned reference stays
  // valid.
  static const std::vector<std::string> urls = makeProbeURLs();
  return urls;
}

std::string ORVHubUserUsageController::getAppsInstalled() const {
  std::string probe;
  for (const std::string& url : probeURLs()) {
    const bool installed = seams_.canOpenURL ? seams_.canOpenURL(url)
                                             : ui::Application::sharedApplication().canOpenURL(url);
    probe += installed ? '1' : '0';
  }
  return probe;
}

std::optional<std::vector<std::string>> ORVHubUserUsageController::serializeRecommendationList(
    const ORVDataCollectionRecommendationList* list) {
  if (!list) return std::nullopt;
  return serializedRecords<ORVDataCollectionRecommendation>(*list);
}

std::optional<std::vector<std::string>> ORVHubUserUsageController::serializeMapObjectList(
    const ORVDataCollectionMapObjectList* list) {
  if (!list) return std::nullopt;
  return serializedRecords<ORVDataCollectionMapObject>(*list);
}

std::optional<std::vector<std::string>> ORVHubUserUsageController::serializeNotificationFunnelStep(
    const ORVDataCollectionNotificationStepList* list) {
  if (!list) return std::nullopt;
  std::vector<std::string> out;
  for (const auto& record : list->result()) {
    auto step = std::dynamic_pointer_cast<ORVHubNotificationFunnelStep>(record);
    if (!step) continue;
    UsageObject object;
    // A step that belongs to no notification still goes, with null as its "ni".
    object.add("ni", step->notificationID() ? std::to_string(*step->notificationID()) : "null");
    object.add("t", std::to_string(step->type()));
    object.add("tt", usageJsonNumber(step->created()));
    out.push_back(object.text());
  }
  return out;
}

std::optional<std::vector<std::string>> ORVHubUserUsageController::serializeEvent(
    const ORVDataCollectionEventStepList* list, bool withPositions) {
  if (!list) return std::nullopt;
  std::vector<std::string> out;
  for (const auto& record : list->result()) {
    auto event = std::dynamic_pointer_cast<ORVHubEvent>(record);
    if (!event) continue;
    // The whole event is dropped, since its attributes could not go without giving the position
    // away.
    if (!withPositions && event->name() == ORVHubEvent::kLocationEvent) continue;
    UsageObject attributes;
    for (const auto& [name, property] : event->properties()) {
      // A property stored without a value goes as null.
      attributes.addString(name, property ? property->ep_valueString() : std::nullopt);
    }
    UsageObject object;
    object.addString("en", event->name());
    object.addString("uuid", event->uuid());
    object.add("ts", usageJsonNumber(event->createdOn()));
    object.add("attr", attributes.text());
    out.push_back(object.text());
  }
  return out;
}

std::string ORVHubUserUsageController::document(const ORVHubUsageUserList& list) const {
  const std::string probe = getAppsInstalled();
  // Read once for the document, so that the days and the events follow the same answer.
  const bool withPositions = base::UserDefaults::standard().boolForKey(kUsageTrackingConsentKey);
  std::vector<std::string> days;
  for (const auto& day : list.days()) days.push_back(dayObject(*day, withPositions));
  const auto ratings = serializeRecommendationList(list.recList().get());
  const auto places = serializeMapObjectList(list.mapObjList().get());
  const auto steps = serializeNotificationFunnelStep(list.notificationStepList().get());
  const auto events = serializeEvent(list.eventList().get(), withPositions);
  // "r" and "m" hold the records' JSON texts as strings.
  const auto asStrings = [](const std::optional<std::vector<std::string>>& texts) {
    // Each text is quoted once more, so {"a":1} goes as "{\"a\":1}". An absent list gives an empty
    // array.
    std::vector<std::string> out;
    if (texts) {
      for (const std::string& text : *texts) out.push_back(usageJsonString(text));
    }
    return out;
  };
  UsageObject object;
  object.addString("appName", ORVDeviceInformationSingleton::getAppIdentifierShort());
  object.add("userusage", usageJsonArray(days));
  object.addString("apf", probe);
  object.add("r", usageJsonArray(asStrings(ratings)));
  object.add("m", usageJsonArray(asStrings(places)));
  // Steps and events go in as real objects, without the second quoting of "r" and "m".
  object.add("n", usageJsonArray(steps.value_or(std::vector<std::string>{})));
  object.add("ev", usageJsonArray(events.value_or(std::vector<std::string>{})));
  object.addString("k", ORVDeviceInformationSingleton::unqiuetDeviceDistinctID());
  return object.text();
}

std::optional<std::string> ORVHubUserUsageController::encrypt(const std::string& document) const {
  // An installed seam decides alone: if it returns nothing, the information file is not asked.
  const std::optional<std::string> phrase =
      seams_.passphrase ? seams_.passphrase()
                        : ORVApplicationBundle::stringForInfoDictionaryKey(kPassphraseKey);
  // An empty phrase counts as a missing one; nothing is encrypted under it.
  if (!phrase || phrase->empty()) {
    base::logWarning(kUploadLog) << "no " << kPassphraseKey
                                 << " in the information file: the usage is not sent";
    return std::nullopt;
  }
  auto container = crypto::writePasswordContainer(*phrase, document, seams_.random);
  if (!container) base::logWarning(kUploadLog) << "the usage could not be encrypted; not sent";
  return container;
}

std::optional<ORVHubResponse> ORVHubUserUsageController::appUsage(
    const ORVHubUsageUserList& list) const {
  net::HttpRequest request = ORVHubObjectController::createPostRequest(
      OrvHubCommunicationModel::sharedInstance()->urlForPath(kUploadPath));
  const auto container = encrypt(document(list));
  // Nothing returned means that no request was made; a failed request returns a response instead.
  if (!container) return std::nullopt;
  request.body = ORVBase64::base64forData(*container);
  ORVHubResponse response = ORVHubObjectController::sendRequest(request);
  // A refusal is only logged here. The response still goes back, so that the caller can tell
  // whether the rows were accepted.
  if (!response.success()) {
    base::logInfo(kUploadLog) << "usage upload not accepted: " << response.description();
  }
  return response;
}
