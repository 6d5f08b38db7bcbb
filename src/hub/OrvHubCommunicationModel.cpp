/*
 * Holds the two keys that identify this installation, backs them with the Hub database and the
 * secret store, and builds the Hub URLs that carry them. The first sharedInstance call creates the
 * model and then runs initKeys, which loads the keys or generates and persists them. From then on
 * urlForPath joins the checked server address, the path and the string from getTokenString. The
 * keys belong to the model and are guarded by keysMutex_, while the server address override and
 * its log-once state are process-wide behind a mutex of their own.
 */
#include "hub/OrvHubCommunicationModel.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>
#include <random>

#include <arpa/inet.h>

#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubSQLColumns.h"
#include "platform/base/Clock.h"
#include "platform/base/Database.h"
#include "platform/base/InstalledService.h"
#include "platform/base/Log.h"
#include "platform/base/Mutex.h"
#include "platform/crypto/Random.h"
#include "shell/ORVApplicationBundle.h"
#include "shell/ORVDeviceInformationSingleton.h"

namespace {

constexpr const char* kHubCommunicationModelLog = "hub";
constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
// Must equal the characters of kAlphabet without its terminating NUL (26 + 26 + 10 = 62); a larger
// value would let the modulo in genRandStringLength pick the terminator.
constexpr int kAlphabetSize = 62;

base::InstalledService<OrvHubCommunicationModel>& communicationModelSlot() {
  static base::InstalledService<OrvHubCommunicationModel> instance;
  return instance;
}

std::string secondsNow() {
  return std::to_string(static_cast<std::uint64_t>(std::floor(base::clock().now())));
}

// `count` secure random bytes; the system's generator when OpenSSL's fails.
std::string randomBytes(std::size_t count) {
  if (auto bytes = crypto::randomBytes(count)) return *bytes;
  base::logError(kHubCommunicationModelLog)
      << "the secure random generator failed; using the system's";
  std::random_device device;
  std::string bytes(count, '\0');
  for (char& byte : bytes) byte = static_cast<char>(device() & 0xff);
  return bytes;
}

// Kept outside the model because the methods that use it are static; an override therefore
// survives resetSharedInstanceForTesting.
struct ServerAddress {
  base::Mutex mutex;
  std::optional<std::string> override ORV_GUARDED_BY(mutex);
  std::string refusedAddress ORV_GUARDED_BY(mutex);  // the last one logged
  bool missingLogged ORV_GUARDED_BY(mutex) = false;  // "no Hub" said once
};

ServerAddress& serverAddress() {
  static ServerAddress value;
  return value;
}

std::string lowerCase(std::string text) {
  // The lambda takes unsigned char because std::tolower is undefined for the negative values a
  // plain char can hold.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

}  // namespace

std::shared_ptr<OrvHubCommunicationModel> OrvHubCommunicationModel::sharedInstance() {
  bool created = false;
  auto model = communicationModelSlot().getOrInstall([&created] {
    created = true;
    return std::shared_ptr<OrvHubCommunicationModel>(new OrvHubCommunicationModel());
  });
  // Outside the lock: loading enters the Hub queue.
  if (created) model->initKeys();
  return model;
}

void OrvHubCommunicationModel::resetSharedInstanceForTesting() {
  communicationModelSlot().reset();
}

std::string OrvHubCommunicationModel::accessToken() const {
  base::LockGuard lock(keysMutex_);
  return accessToken_;
}

void OrvHubCommunicationModel::setAccessToken(std::string token) {
  base::LockGuard lock(keysMutex_);
  accessToken_ = std::move(token);
}

std::string OrvHubCommunicationModel::installationUUID() const {
  base::LockGuard lock(keysMutex_);
  return installationUUID_;
}

void OrvHubCommunicationModel::setInstallationUUID(std::string id) {
  base::LockGuard lock(keysMutex_);
  installationUUID_ = std::move(id);
}

std::string OrvHubCommunicationModel::deviceInformation() {
  return ORVDeviceInformationSingleton::getDeviceInformation().deviceString;
}

std::string OrvHubCommunicationModel::getTokenString() const {
  return "access_token=" + percentEncode(accessToken()) +
         "&installation_uuid=" + percentEncode(installationUUID()) +
         "&device=" + percentEncode(deviceInformation());
}

std::optional<std::string> OrvHubCommunicationModel::getServerString() {
  std::optional<std::string> address;
  {
    // The lock covers only the copy, so the bundle lookup and the address check run without it,
    // and the branches below can take it again.
    base::LockGuard lock(serverAddress().mutex);
    address = serverAddress().override;
  }
  // Only an unset override falls back to "HUB_URL"; an override holding an empty text still wins
  // and then counts as no Hub.
  if (!address) address = ORVApplicationBundle::stringForInfoDictionaryKey("HUB_URL");
  if (!address || address->empty()) {
    base::LockGuard lock(serverAddress().mutex);
    if (!serverAddress().missingLogged) {
      serverAddress().missingLogged = true;
      base::logInfo(kHubCommunicationModelLog)
          << "no Hub is configured (no \"HUB_URL\" and no --hub-url): the program works "
             "offline and sends nothing to a Hub";
    }
    return std::nullopt;
  }
  if (!isAllowedServerAddress(*address)) {
    base::LockGuard lock(serverAddress().mutex);
    // Only the last refused address is remembered: repeating one stays silent, but switching
    // between two refused addresses logs at each switch.
    if (serverAddress().refusedAddress != *address) {
      serverAddress().refusedAddress = *address;
      base::logError(kHubCommunicationModelLog)
          << "the Hub address " << *address
          << " is refused: only https, or a loopback address, carries the keys";
    }
    return std::nullopt;
  }
  return address;
}

void OrvHubCommunicationModel::setServerAddress(std::optional<std::string> address) {
  base::LockGuard lock(serverAddress().mutex);
  serverAddress().override = std::move(address);
}

// Slashes are trimmed on both sides of the joint, so a server ending in "//" and the path
// "/user/pull" still meet in a single "/". Neither `path` nor `extraQuery` is encoded here; the
// caller passes them ready for use.
std::string OrvHubCommunicationModel::urlForPath(const std::string& path,
                                                 const std::string& extraQuery) const {
  const auto server = getServerString();
  if (!server) return {};
  std::string base = *server;
  while (!base.empty() && base.back() == '/') base.pop_back();
  std::size_t start = 0;
  while (start < path.size() && path[start] == '/') ++start;
  std::string url = base + "/" + path.substr(start) + "?" + getTokenString();
  if (!extraQuery.empty()) url += "&" + extraQuery;
  return url;
}

bool OrvHubCommunicationModel::isAllowedServerAddress(const std::string& address) {
  const auto schemeEnd = address.find("://");
  if (schemeEnd == std::string::npos) return false;
  const std::string scheme = lowerCase(address.substr(0, schemeEnd));
  if (scheme == "https") return true;
  if (scheme != "http") return false;
  const std::string host = hostOfAddress(address);
  if (host == "localhost") return true;
  in_addr v4{};
  if (::inet_pton(AF_INET, host.c_str(), &v4) == 1) {
    return (ntohl(v4.s_addr) >> 24) == 127;
  }
  in6_addr v6{};
  return ::inet_pton(AF_INET6, host.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

std::string OrvHubCommunicationModel::hostOfAddress(const std::string& address) {
  const auto schemeEnd = address.find("://");
  if (schemeEnd == std::string::npos) return {};
  std::string authority = address.substr(schemeEnd + 3);
  authority = authority.substr(0, authority.find_first_of("/?#"));
  // The user part goes before the port is looked for, since it may contain a ":" itself:
  // "a:b@localhost:80" becomes "localhost:80" and then "localhost".
  if (const auto at = authority.rfind('@'); at != std::string::npos) {
    authority = authority.substr(at + 1);
  }
  // An IPv6 literal is full of colons, so it is cut at its brackets and not at the first ":";
  // "[::1]:80" gives "::1", the form inet_pton accepts.
  if (!authority.empty() && authority.front() == '[') {
    const auto close = authority.find(']');
    if (close == std::string::npos) return {};
    return lowerCase(authority.substr(1, close - 1));
  }
  return lowerCase(authority.substr(0, authority.find(':')));
}

std::string OrvHubCommunicationModel::percentEncode(const std::string& text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : text) {
    // Unsigned, so that the shift below gives an index from 0 to 15: byte 0xE9 becomes "%E9",
    // where a negative char would index before kHex.
    const unsigned char byte = static_cast<unsigned char>(c);
    const bool unreserved = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                            (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
    if (unreserved) {
      out += c;
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0f];
    }
  }
  return out;
}

// Reads the row into locals first and decides after inDatabase has returned, because persisting
// the keys enters the database queue again. There are three cases: a row with a token, a row
// without one, and no row.
void OrvHubCommunicationModel::initKeys() {
  const auto hub = ORVHubPersistController::sharedInstance();
  bool rowExists = false;
  std::optional<std::string> rowToken;
  std::optional<std::string> rowInstallationId;
  hub->inDatabase([&](base::Database& db) {
    auto row = db.query("select accessToken,installationUUID from AccessKey limit 1");
    if (row.next()) {
      rowExists = true;
      rowToken = row.getText(kHUB_SQL_COL_ACCESSTOKEN);
      rowInstallationId = row.getText(kHUB_SQL_COL_INSTALLATIONUUID);
    }
  });

  bool changed = false;
  std::string token;
  // Starting from the id already held is what makes it win over the row's id in every branch
  // below.
  std::string installationId = installationUUID();
  if (rowExists) {
    if (rowToken) {
      // An older version kept the token in the row: it moves to the secret
      // store; the row keeps it until the store holds it.
      token = *rowToken;
      if (installationId.empty() && rowInstallationId) installationId = *rowInstallationId;
      if (installationId.empty()) installationId = genRandStringLength(kInstallationIdLength);
      // The row is rewritten only once the secret store has taken the token; otherwise the row
      // stays as it is and the next initKeys tries the move again.
      if (hub->storeAccessToken(token)) {
        hub->persistKeysInstallationUUID(token, installationId);
      } else {
        base::logError(kHubCommunicationModelLog)
            << "the access token stays in the Hub database until it can move";
      }
      setAccessToken(token);
      setInstallationUUID(installationId);
      return;
    }
    const auto stored = hub->storedAccessToken();
    // A missing and an empty stored token are treated alike: both lead to a new token that has to
    // be persisted.
    if (stored && !stored->empty()) {
      token = *stored;
    } else {
      token = generateAccesstoken();
      changed = true;
    }
    if (installationId.empty()) {
      if (rowInstallationId && !rowInstallationId->empty()) {
        installationId = *rowInstallationId;
      } else {
        // A row without an id would leave requests without one.
        installationId = genRandStringLength(kInstallationIdLength);
        changed = true;
      }
    }
  } else {
    token = generateAccesstoken();
    if (installationId.empty()) installationId = genRandStringLength(kInstallationIdLength);
    changed = true;
  }
  setAccessToken(token);
  setInstallationUUID(installationId);
  if (changed) hub->persistKeysInstallationUUID(token, installationId);
}

// Replaces the token rather than leaving none, so requests made afterwards still carry one; the
// installation id is written back as it was.
void OrvHubCommunicationModel::removeAllKeys() {
  const std::string token = generateAccesstoken();
  setAccessToken(token);
  ORVHubPersistController::sharedInstance()->persistKeysInstallationUUID(token, installationUUID());
}

// The UUID text has 36 characters, 4 of them dashes, which leaves 32 digits; with ten-digit
// seconds the token is 42 characters long.
std::string OrvHubCommunicationModel::generateAccesstoken() {
  std::string uuid = getUUID();
  std::string hex;
  for (char c : uuid) {
    if (c != '-') hex += c;
  }
  return hex + secondsNow();
}

std::string OrvHubCommunicationModel::genRandStringLength(int count) {
  std::string out;
  // Bytes below 248 (4 x 62) map evenly onto the alphabet; others are drawn again.
  while (static_cast<int>(out.size()) < count) {
    // Twice the needed bytes are drawn at a time: for 15 characters that is 30 bytes, of which
    // about 29 are usable on average, so a second round is rare.
    for (char byte : randomBytes(static_cast<std::size_t>(count) * 2)) {
      const unsigned value = static_cast<unsigned char>(byte);
      if (value >= 4 * kAlphabetSize) continue;
      // The highest accepted byte, 247, gives index 61, the final "9". Accepting 248 to 255 as
      // well would favour the first eight letters.
      out += kAlphabet[value % kAlphabetSize];
      if (static_cast<int>(out.size()) == count) break;
    }
  }
  return out + secondsNow();
}

std::string OrvHubCommunicationModel::getUUID() {
  std::string bytes = randomBytes(16);
  // Keeps the low four bits and sets the high ones to 4: 0xAB becomes 0x4B.
  bytes[6] = static_cast<char>((bytes[6] & 0x0f) | 0x40);  // version 4
  // Keeps the low six bits and sets the top two to binary 10: 0xFF becomes 0xBF, so the digit here
  // is 8, 9, A or B.
  bytes[8] = static_cast<char>((bytes[8] & 0x3f) | 0x80);  // RFC 4122 variant
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Dashes before these bytes give groups of 8, 4, 4, 4 and 12 digits.
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    const unsigned value = static_cast<unsigned char>(bytes[i]);
    text += kHex[value >> 4];
    text += kHex[value & 0x0f];
  }
  return text;
}
