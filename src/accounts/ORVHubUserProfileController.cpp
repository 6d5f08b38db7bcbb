/*
 * Exchanges account data with the Hub: the profile, the user picture, password reset, account
 * deletion, the account check and e-mail verification. API requests end in
 * ORVHubObjectController::sendRequest(), while picture downloads go straight to its HTTP client,
 * as their answers are image bytes. The helpers at the top turn loosely typed reply values into
 * the types the user record takes, and setUserValuesValuesWhoAmI() applies them field by field.
 * Each call handles refusal codes in its own way, so the code a caller sees depends on the
 * request. The calls share no account state; only the marks for one-time warnings outlast them.
 */
#include "accounts/ORVHubUserProfileController.h"

#include <array>
#include <atomic>
#include <charconv>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "hub/ORVHubObject.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubUser.h"
#include "hub/OrvHubCommunicationModel.h"
#include "platform/base/Log.h"
#include "platform/base/UserDefaults.h"
#include "platform/gfx/ImageIO.h"
#include "platform/net/HttpClient.h"
#include "shell/ORVApplicationBundle.h"
#include "shell/ORVDeviceInformationSingleton.h"

namespace {

constexpr const char* kProfileLog = "hub";
constexpr const char* kNoPictureMessage = "No user picture exists";

// The reply's key, or nullptr when absent.
const nlohmann::json* replyKey(const nlohmann::json& object, const char* key) {
  // A reply that is no object counts as one without the key, so callers need no check of their
  // own.
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

// A copied value: the reply's value as it comes; absent and JSON null clear.
const nlohmann::json& replyValue(const nlohmann::json& object, const char* key) {
  // Static, because the function returns a reference that must outlive the call. The result points
  // either here or into the reply, so the reply must live as long as it is used.
  static const nlohmann::json kNull;
  const nlohmann::json* value = replyKey(object, key);
  return value ? *value : kNull;
}

// Text that the Hub may also send as a number (the social networks' ids).
std::optional<std::string> textOrNumber(const nlohmann::json& value) {
  // An id sent as 12345 becomes the text "12345"; fractions and other kinds are left to cStr().
  if (value.is_number_integer()) return value.dump();
  return ORVHubObject::cStr(value);
}

// The platform's truth value of a reply value.
bool truthOf(const nlohmann::json& value) {
  if (value.is_boolean()) return value.get<bool>();
  // Any number but zero is true, so 0.5 counts as true. Null, arrays and objects fall through to
  // false.
  if (value.is_number()) return value.get<double>() != 0;
  if (value.is_string()) return ORVApplicationBundle::boolValue(value);
  return false;
}

// The platform's integer value: a number (truncated), or the leading integer of a text.
std::int32_t integerOf(const nlohmann::json& value) {
  if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
  if (value.is_number_integer()) return static_cast<std::int32_t>(value.get<std::int64_t>());
  if (value.is_number_float()) {
    // The range test below is written negated so that NaN, which fails both comparisons, also
    // gives 0. Without it the cast would be undefined for such values. 1.9 gives 1, and
    // 3000000000.0 gives 0.
    const double number = value.get<double>();
    // Out of range (or not a number): no gender the record knows.
    if (!(number > -2147483648.0 && number < 2147483648.0)) return 0;
    return static_cast<std::int32_t>(number);
  }
  if (value.is_string()) {
    const std::string& text = value.get_ref<const std::string&>();
    // std::from_chars skips neither blanks nor a plus sign, so both are stepped over by hand: "
    // +2x" gives 2. Text without a leading number, or one too large for 32 bits, leaves the
    // initial 0.
    std::size_t start = text.find_first_not_of(" \t\n");
    if (start == std::string::npos) return 0;
    if (text[start] == '+') ++start;
    std::int32_t number = 0;
    std::from_chars(text.data() + start, text.data() + text.size(), number);
    return number;
  }
  return 0;
}

// The current locale's identifier from the environment ("de_AT.UTF-8" ->
// "de_AT"), as the program's other reports name it; "en_US_POSIX" for the
// POSIX locale or none.
std::string currentLocaleIdentifier() {
  // The order is the POSIX precedence, and a variable set to empty text counts as unset.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (!value || !*value) continue;
    std::string id(value);
    // Cuts off the encoding and the modifier before the comparison, so "C.UTF-8" is recognised as
    // the POSIX locale and "de_DE@euro" becomes "de_DE".
    id = id.substr(0, id.find_first_of(".@"));
    if (id.empty() || id == "C" || id == "POSIX") return "en_US_POSIX";
    return id;
  }
  return "en_US_POSIX";
}

// Seconds since 1970 with six decimals, whatever the process's locale.
std::string sixDecimals(double seconds) {
  // 1.5 becomes "1.500000". A value whose digits do not fit in 64 characters, such as 1e60, makes
  // the conversion fail and gives the zero text.
  std::array<char, 64> text{};
  const auto [end, error] =
      std::to_chars(text.data(), text.data() + text.size(), seconds, std::chars_format::fixed, 6);
  if (error != std::errc()) return "0.000000";
  return std::string(text.data(), end);
}

std::string hubLanguageCode() {
  return ORVDeviceInformationSingleton::getSupportedLanguageString();
}

// The client secret of the information file; nothing when unset or empty.
// Its absence is logged once per request kind; the value never is.
std::optional<std::string> clientSecret(std::atomic<bool>& logged, const char* request) {
  auto secret = ORVApplicationBundle::stringForInfoDictionaryKey(
      ORVHubUserProfileController::kClientSecretSetting);
  if (secret && !secret->empty()) return secret;
  // exchange() sets the mark and returns its old value in one step, so two threads cannot both
  // log. Each caller passes its own mark.
  if (!logged.exchange(true)) {
    base::logWarning(kProfileLog) << "no " << ORVHubUserProfileController::kClientSecretSetting
                                  << " in the information file: the " << request
                                  << " goes without a client secret";
  }
  return std::nullopt;
}

std::string profileUrl(const std::string& path, const std::string& extraQuery = {}) {
  return OrvHubCommunicationModel::sharedInstance()->urlForPath(path, extraQuery);
}

ORVHubResponse postProfileRequest(const std::string& path, const nlohmann::json& body) {
  net::HttpRequest request = ORVHubObjectController::createPostRequest(profileUrl(path));
  request.body = body.dump();
  return ORVHubObjectController::sendRequest(request);
}

ORVHubResponse getProfileRequest(const std::string& path) {
  return ORVHubObjectController::sendRequest(
      ORVHubObjectController::createGetRequest(profileUrl(path)));
}

// Requests whose refusal carries the server's message only: a refusal keeps
// no code; a transport failure keeps -5.
void dropServerCode(ORVHubResponse& response) {
  if (!response.success() && response.errorCode() != ORVHubResponse::kTransportErrorCode) {
    response.setErrorCode(std::nullopt);
  }
}

// "whoami" of a successful reply as the payload.
void whoAmIAsPayload(ORVHubResponse& response) {
  if (!response.success()) return;
  // A reply with "whoami" 42 ends up with 42 as its whole payload, and one without it with JSON
  // null. A failed response keeps what it carried.
  const auto whoAmI = response.whoAmI();
  response.setHubResponseObject(whoAmI ? nlohmann::json(*whoAmI) : nlohmann::json());
}

// The picture bytes at `url`: a 2xx answer that decodes as a picture of
// bounded size; nothing otherwise.
std::optional<std::string> fetchPicture(const std::string& url) {
  const net::HttpResponse reply =
      ORVHubObjectController::httpClient()->send(ORVHubObjectController::createGetRequest(url));
  if (!reply.ok()) {
    base::logWarning(kProfileLog) << "user picture not fetched (status " << reply.status << ")";
    return std::nullopt;
  }
  // The decoded image serves only as a test and is dropped; the caller gets the bytes as they were
  // received.
  if (gfx::decodeImageWithinPixelLimit(reply.body, ORVHubUser::kMaxPicturePixels).isNull()) {
    base::logWarning(kProfileLog) << "user picture of " << reply.body.size()
                                  << " bytes does not decode; not stored";
    return std::nullopt;
  }
  return reply.body;
}

}  // namespace

ORVHubUserResponse ORVHubUserProfileController::getUserProfile() {
  // Without a stored first start the query carries fid=0.000000, so the parameter is always
  // present.
  const auto firstStart =
      base::UserDefaults::standard().dateForKey(kFirstAppStartKey).value_or(0.0);
  const std::string query = "fid=" + sixDecimals(firstStart) + "&l=" +
                            OrvHubCommunicationModel::percentEncode(currentLocaleIdentifier());
  ORVHubUserResponse result;
  result.response = ORVHubObjectController::sendRequest(ORVHubObjectController::createGetRequest(
      profileUrl("user/profile/" + hubLanguageCode(), query)));
  // The caller must test the user as well as the success flag: a successful reply that names no
  // account also comes back without a user.
  if (!result.response.success()) return result;
  if (!result.response.whoAmI()) {
    // A profile that names no account must not replace the active user's
    // Hub id: no user is handed on.
    base::logWarning(kProfileLog) << "the profile reply names no account (no \"whoami\")";
    return result;
  }
  auto user = ORVHubUser::initFromHub();
  // The Hub's copy: it marks nothing changed and writes nothing by itself;
  // the caller decides what to adopt and store.
  user->setPersisted(true);
  setUserValuesValuesWhoAmI(*user, result.response.hubResponseObject(), result.response.whoAmI());
  user->setPersisted(false);
  // Comes after the filling, so that the finished record counts as unchanged whatever state the
  // setters left.
  user->changeCurrentStateToUnchanged();
  result.user = std::move(user);
  return result;
}

void ORVHubUserProfileController::setUserValuesValuesWhoAmI(ORVHubUser& user,
                                                            const nlohmann::json& values,
                                                            std::optional<std::int64_t> whoAmI) {
  // Most fields are overwritten even when the reply lacks them, so a partial reply clears what it
  // leaves out. The fields further down that test for their key first follow rules of their own.
  user.setAuthenticated(ORVHubObject::cNumber(replyValue(values, "authenticated")));
  user.setName(ORVHubObject::cStr(replyValue(values, "name"), ORVHubObject::kMaxNameLength));
  user.setEmail(ORVHubObject::cStr(replyValue(values, "email"), ORVHubObject::kMaxNameLength));
  user.setAbout(ORVHubObject::cStr(replyValue(values, "about"), ORVHubObject::kMaxAboutLength));
  user.setWebsite(ORVHubObject::cStr(replyValue(values, "website"), ORVHubObject::kMaxURLLength));
  user.setLocation(
      ORVHubObject::cStr(replyValue(values, "location"), ORVHubObject::kMaxNameLength));
  user.setMeta(ORVHubObject::cDict(replyValue(values, "meta")));
  user.setNoOfDevices(ORVHubObject::cNumber(replyValue(values, "noOfDevices")));
  user.setLastSyncTime(ORVHubObject::cNumber(replyValue(values, "updated")));
  // The two network ids may arrive as numbers, which is why they take another path than the plain
  // texts around them.
  user.setFacebookUserId(textOrNumber(replyValue(values, "facebookUserId")));
  user.setTwitterUserId(textOrNumber(replyValue(values, "twitterUserId")));
  user.setImageURLString(
      ORVHubObject::cStr(replyValue(values, "pic"), ORVHubObject::kMaxURLLength));
  user.setImageLargeURLString(
      ORVHubObject::cStr(replyValue(values, "picL"), ORVHubObject::kMaxURLLength));
  user.setImageOriginalURLString(
      ORVHubObject::cStr(replyValue(values, "picO"), ORVHubObject::kMaxURLLength));
  user.setFacebookName(
      ORVHubObject::cStr(replyValue(values, "facebookName"), ORVHubObject::kMaxNameLength));
  user.setTwitterName(
      ORVHubObject::cStr(replyValue(values, "twitterName"), ORVHubObject::kMaxNameLength));
  // Three cases: a value sets the flag, JSON null keeps the present one, and a missing key sets
  // false. The gender below works alike, with 0 for a missing key.
  if (const nlohmann::json* newsletter = replyKey(values, "newsletter")) {
    if (!newsletter->is_null()) user.setNewsLetter(truthOf(*newsletter));
  } else {
    user.setNewsLetter(false);
  }
  user.setPhone(ORVHubObject::cStr(replyValue(values, "phone"), ORVHubObject::kMaxNameLength));
  if (const nlohmann::json* gender = replyKey(values, "gender")) {
    if (!gender->is_null()) user.setGender(integerOf(*gender));
  } else {
    user.setGender(0);
  }
  user.setStandardPicture(ORVHubObject::cNumber(replyValue(values, "standardPicture")));
  // The Hub may report the account deleted; a user record refuses that
  // state, so its state stays as it was.
  if (const nlohmann::json* deleted = replyKey(values, "deleted"); deleted && truthOf(*deleted)) {
    user.setCurrentState(ORVHubObject::kStateDeleted);
  }
  // Without an account named the Hub id stays as it was.
  if (whoAmI) user.setHubID(whoAmI);
  const nlohmann::json* features = replyKey(values, "features");
  // A missing or empty list keeps the features the user has. Otherwise the whole map is replaced,
  // so a feature the reply does not name is gone afterwards.
  if (features && features->is_array() && !features->empty()) {
    std::map<std::string, ORVHubUserFeature> flags;
    for (const auto& entry : *features) {
      const auto key = ORVHubObject::cStr(replyValue(entry, "featureKey"));
      if (!key) continue;
      // When a key occurs twice, the later entry wins.
      flags[*key] = ORVHubUserFeature{*key, ORVHubObject::cNumber(replyValue(entry, "numberValue")),
                                      ORVHubObject::cStr(replyValue(entry, "stringValue"))};
    }
    user.setFeatures(std::move(flags));
  }
}

ORVHubResponse ORVHubUserProfileController::updateProfile(ORVHubUser& user) {
  // Absent texts are sent as JSON null, so the request names each of these fields whether or not
  // the user has a value.
  const auto textOrNull = [](const std::optional<std::string>& text) {
    return text ? nlohmann::json(*text) : nlohmann::json();
  };
  const auto standardPicture = user.standardPicture();
  nlohmann::json body = {
      {"name", textOrNull(user.name())},
      {"about", textOrNull(user.about())},
      {"website", textOrNull(user.website())},
      {"location", textOrNull(user.location())},
      {"standardPicture", standardPicture ? nlohmann::json(*standardPicture) : nlohmann::json()},
      {"newsletter", user.newsLetter() ? 1 : 0},
      {"gender", user.gender()},
      {"phone", textOrNull(user.phone())},
  };
  // The dictionary travels as JSON text inside the JSON body: {"a":1} is sent as the string
  // "{\"a\":1}". Unlike the fields above, it is left out altogether when absent.
  if (const auto meta = user.meta()) body["meta"] = meta->dump();
  ORVHubResponse response = postProfileRequest("user/profile", body);
  if (response.success()) {
    // Takes the Hub's time instead of the device's clock; after a failure the earlier sync time
    // stays.
    user.setLastSyncTime(
        ORVHubObject::cNumber(replyValue(response.hubResponseObject(), "updated")));
  }
  return response;
}

ORVHubResponse ORVHubUserProfileController::updateUserPicture(ORVHubUser& user) {
  // Both are required: a user with no custom picture uploads nothing even if original bytes are
  // held.
  const auto picture = user.hasCustomPicture() ? user.pictureOriginal() : std::nullopt;
  if (!picture) {
    ORVHubResponse none;
    // Nothing has been sent at this point. As a failed upload below loses its code, the transport
    // code from this method means that there was no picture.
    none.setErrorCode(ORVHubResponse::kTransportErrorCode);
    none.setMsg(kNoPictureMessage);
    return none;
  }
  // The raw PNG, uncompressed: not the JSON builder's request.
  net::HttpRequest request =
      ORVHubObjectController::createGetRequest(profileUrl("user/profile/picture"));
  request.method = net::Method::Post;
  request.headers.emplace_back("Content-Type", "image/png");
  request.body = *picture;
  ORVHubResponse response = ORVHubObjectController::sendRequest(request);
  // Whatever went wrong, the upload's failure carries no code.
  if (!response.success()) response.setErrorCode(std::nullopt);
  if (response.success()) {
    // This reply names its time "timestamp", where the profile update reads "updated".
    user.setLastSyncTime(
        ORVHubObject::cNumber(replyValue(response.hubResponseObject(), "timestamp")));
  }
  return response;
}

ORVHubResponse ORVHubUserProfileController::getUserPicturePictureSize(ORVHubUser& user,
                                                                      int /*pictureSize*/) {
  ORVHubResponse response;
  const auto largeAddress = user.imageLargeURLString();
  // The large address decides: without it neither size is fetched, and the response goes back as
  // it was made.
  if (!largeAddress) return response;
  // A picture that cannot be fetched or decoded leaves the one the user holds, and the other size
  // is still tried.
  if (auto bytes = fetchPicture(*largeAddress)) user.setPictureLarge(std::move(bytes));
  if (const auto address = user.imageURLString()) {
    if (auto bytes = fetchPicture(*address)) user.setPicture(std::move(bytes));
  }
  response.setSuccess(true);
  return response;
}

ORVHubResponse ORVHubUserProfileController::forgotPwd(const std::string& email) {
  // Each kind of request has a mark of its own, so a warning about one does not silence the
  // warning about the other.
  static std::atomic<bool> logged{false};
  nlohmann::json body = {{"email", email}, {"emailtemplate", "1"}};
  if (auto secret = clientSecret(logged, "password reset")) body["secret"] = std::move(*secret);
  ORVHubResponse response =
      postProfileRequest("user/profile/forgotpassword/" + hubLanguageCode(), body);
  // The server's code is kept here after a refusal, unlike in the deletion, the account check and
  // the e-mail verification.
  whoAmIAsPayload(response);
  return response;
}

ORVHubResponse ORVHubUserProfileController::deleteUser(std::int64_t hubId) {
  static std::atomic<bool> logged{false};
  nlohmann::json body = {{"userId", hubId}};
  if (auto secret = clientSecret(logged, "account deletion")) body["secret"] = std::move(*secret);
  ORVHubResponse response = postProfileRequest("user/delete", body);
  // Only failed responses are changed here and only successful ones in the next call, so the two
  // never act on the same response.
  dropServerCode(response);
  whoAmIAsPayload(response);
  return response;
}

ORVHubResponse ORVHubUserProfileController::whoAmI() {
  // The account number reaches the caller as the response's payload, so a success with a null
  // payload means that the Hub named no account.
  ORVHubResponse response = getProfileRequest("user/whoami");
  dropServerCode(response);
  whoAmIAsPayload(response);
  return response;
}

ORVHubResponse ORVHubUserProfileController::verifyEmail(const std::string& email) {
  // A missing app identifier is sent as empty text, so the key is present in each request.
  nlohmann::json body = {
      {"email", email},
      {"language", hubLanguageCode()},
      {"appname", ORVDeviceInformationSingleton::getAppIdentifier().value_or("")},
  };
  ORVHubResponse response = postProfileRequest("/user/profile/verifyemail", body);
  dropServerCode(response);
  return response;
}
