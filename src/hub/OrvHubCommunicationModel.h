#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/base/Mutex.h"

// The identity of this installation towards the Hub: the access token sent
// with every request and the installation id.
//
// Forms: the token is a random UUID's 32 upper-case hexadecimal digits
// followed by the current seconds since 1970; the installation id is 15
// characters of a-z, A-Z and 0-9 followed by the seconds. Both come from
// secure random bytes.
//
// Storage: the "AccessKey" row of the Hub database keeps the installation id
// and the time of storing, with "accessToken" NULL; the token itself lives in
// the secret store of the persistence controller. A token that an older
// version left in the row moves to the secret store once. The installation id
// is made once and kept across log-outs; the token changes only when none is
// stored (first start, after a log-out or a reset) and through removeAllKeys.
//
// Requests: every Hub URL is the server address, the path and the token
// query string ("access_token", "installation_uuid", "device", in that order,
// each value percent-encoded). The server address is the information file's
// "HUB_URL" (or the one a tool sets); an address that is not https is refused
// (logged once) unless its host is a loopback address, and then no URL is
// made.
//
// Threads: any thread; the keys are read under a lock. initKeys and
// removeAllKeys enter the Hub database queue and must not be called on it.
class OrvHubCommunicationModel {
 public:
  static constexpr int kInstallationIdLength = 15;

  // The one instance, created on first use with its keys loaded or made.
  static std::shared_ptr<OrvHubCommunicationModel> sharedInstance();
  static void resetSharedInstanceForTesting();

  std::string accessToken() const;
  void setAccessToken(std::string token);
  std::string installationUUID() const;
  void setInstallationUUID(std::string id);

  // Loads the keys, or makes and stores them: a stored row without a token
  // gets a new token (the installation id stays); no row gives a new token
  // and, unless this model holds one, a new installation id. An installation
  // id held here is never replaced.
  void initKeys();
  // A new token, stored with the unchanged installation id.
  void removeAllKeys();

  // The device string of the device record (the machine string).
  static std::string deviceInformation();
  // "access_token=<token>&installation_uuid=<id>&device=<device>", each value
  // percent-encoded.
  std::string getTokenString() const;
  // The server address; nothing when none is set or it is refused.
  static std::optional<std::string> getServerString();
  // Replaces the information file's address for this process (a tool's
  // --hub-url); nothing goes back to the information file's.
  static void setServerAddress(std::optional<std::string> address);
  // The URL of a Hub path: the server address and `path` joined by exactly
  // one "/", then "?", the token string and, when given, "&" and
  // `extraQuery`. Empty when there is no usable server address.
  std::string urlForPath(const std::string& path, const std::string& extraQuery = {}) const;
  // Whether an address may carry the keys: https, or any scheme of the web
  // to a loopback host (127.0.0.0/8, ::1, "localhost").
  static bool isAllowedServerAddress(const std::string& address);
  // The host of an address of the web, lower-cased, an IPv6 literal without
  // its brackets: the authority between "://" and the first "/", "?" or "#"
  // (as the HTTP client reads it: a backslash is part of it), less a
  // "user@" and a ":port". Empty when there is no scheme, no host or an
  // unclosed "[".
  static std::string hostOfAddress(const std::string& address);
  // RFC 3986 percent-encoding of everything but the unreserved characters.
  static std::string percentEncode(const std::string& text);

  // A new access token.
  static std::string generateAccesstoken();
  // `count` random characters of a-z, A-Z and 0-9, then the seconds since 1970.
  static std::string genRandStringLength(int count);
  // The text of a new random UUID (upper case, with dashes).
  static std::string getUUID();

 private:
  OrvHubCommunicationModel() = default;

  mutable base::Mutex keysMutex_;
  std::string accessToken_ ORV_GUARDED_BY(keysMutex_);
  std::string installationUUID_ ORV_GUARDED_BY(keysMutex_);
};
