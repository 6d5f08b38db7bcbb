/*
 * Answers questions about the device, the application package and the user's language, and keeps
 * most answers in file-level variables guarded by one mutex. The language answers form a chain:
 * the preferred list gives the first language, that gives a content code, and the code gives a
 * number. Each step stores its own result, so a later change of the settings does not reach steps
 * already taken. The device identifier goes another way: it lives in the user defaults and has its
 * own mutex.
 */
#include "shell/ORVDeviceInformationSingleton.h"

#include <cstdlib>
#include <mutex>

#include <nlohmann/json.hpp>

#include "platform/base/Log.h"
#include "platform/base/Mutex.h"
#include "platform/base/UserDefaults.h"
#include "platform/crypto/Digest.h"
#include "platform/crypto/Random.h"
#include "platform/device/DeviceFacts.h"
#include "shell/ORVApplicationBundle.h"

namespace {

constexpr const char* kDeviceIdKey = "DEVID-ODIN1";

// Guards every cached value below.
base::Mutex deviceInfoMutex;
std::optional<ORVDeviceInformation> cachedDevice;
std::optional<std::string> cachedShortIdentifier;
std::optional<std::string> cachedUserAgent;
std::optional<std::string> cachedUserLanguage;
std::optional<std::string> cachedContentLanguage;
// Real numbers run from 0 to 4, so 5 is free to mean "empty"; a sixth content language would
// collide with it.
std::int32_t cachedContentLanguageNumber = 5;  // 5: not yet computed
std::optional<bool> cachedIOS8;
std::function<bool()> wifiReachabilitySource;
// Serialises the read-compute-store of the device identifier.
base::Mutex deviceIdMutex;

// An unset variable becomes an empty string, because building a std::string from a null pointer is
// undefined. Callers therefore treat unset and empty alike.
std::string getenvString(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

// The UTF-8 bytes of `text` read as ISO-8859-1: every byte becomes the code
// point of the same value.
std::string utf8BytesAsLatin1(const std::string& text) {
  std::string out;
  out.reserve(text.size() * 2);
  for (unsigned char c : text) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      // A byte from 0x80 up becomes two UTF-8 bytes, the top two bits in the first and the low six
      // in the second. The two bytes C3 BC of "ü" thus become the four bytes C3 83 C2 BC.
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

}  // namespace

// The lock stays held while the facts are read, so the record is built once. Callers get a copy
// and cannot alter the cached one.
ORVDeviceInformation ORVDeviceInformationSingleton::getDeviceInformation() {
  base::LockGuard lock(deviceInfoMutex);
  if (!cachedDevice) {
    ORVDeviceInformation info;
    info.deviceString = device::facts().machine;
    info.device = ORVDeviceInformation::modelNumberForMachineString(info.deviceString);
    cachedDevice = info;
  }
  return *cachedDevice;
}

std::optional<std::string> ORVDeviceInformationSingleton::getAppIdentifier() {
  return ORVApplicationBundle::stringForInfoDictionaryKey("CFBundleIdentifier");
}

std::optional<std::string> ORVDeviceInformationSingleton::getAppIdentifierShort() {
  {
    base::LockGuard lock(deviceInfoMutex);
    if (cachedShortIdentifier) return cachedShortIdentifier;
  }
  // The lock is released during the lookup and taken again to store. Two threads may both compute
  // the value, but the second check keeps the first result, so all callers see the same one.
  auto identifier = getAppIdentifier();
  if (!identifier) return std::nullopt;
  auto dot = identifier->rfind('.');
  if (dot == std::string::npos) return std::nullopt;
  base::LockGuard lock(deviceInfoMutex);
  // "a.b.guide" gives "guide"; an identifier ending in "." gives an empty string, which is cached
  // too.
  if (!cachedShortIdentifier) cachedShortIdentifier = identifier->substr(dot + 1);
  return cachedShortIdentifier;
}

std::optional<std::string> ORVDeviceInformationSingleton::getAppName() {
  return ORVApplicationBundle::localizedStringForInfoDictionaryKey("CFBundleDisplayName");
}

std::optional<std::string> ORVDeviceInformationSingleton::UserAgent() {
  {
    base::LockGuard lock(deviceInfoMutex);
    if (cachedUserAgent) return cachedUserAgent;
  }
  auto name = ORVApplicationBundle::stringForInfoDictionaryKey("CFBundleName");
  if (!name) return std::nullopt;
  auto version = ORVApplicationBundle::stringForInfoDictionaryKey("CFBundleShortVersionString");
  // A missing version does not stop the agent from being made: the text then ends in "(null)" and
  // is cached in that form.
  std::string agent = utf8BytesAsLatin1(*name) + " " + version.value_or("(null)");
  base::LockGuard lock(deviceInfoMutex);
  if (!cachedUserAgent) cachedUserAgent = agent;
  return cachedUserAgent;
}

std::optional<std::string> ORVDeviceInformationSingleton::languageCodeOfLocale(
    const std::string& locale) {
  // The encoding or modifier is cut first, then the territory, so "C.UTF-8" becomes "C" and then
  // "en". Only "_" separates a territory here; "pt-BR" comes back unchanged.
  std::string code = locale.substr(0, locale.find_first_of(".@"));
  code = code.substr(0, code.find('_'));
  if (code.empty()) return std::nullopt;
  if (code == "C" || code == "POSIX") return std::string("en");
  return code;
}

std::vector<std::string> ORVDeviceInformationSingleton::preferredLanguages() {
  std::vector<std::string> languages;
  if (auto stored = base::UserDefaults::standard().arrayForKey("AppleLanguages")) {
    for (const auto& entry : *stored) {
      if (entry.is_string() && !entry.get_ref<const std::string&>().empty()) {
        languages.push_back(entry.get<std::string>());
      }
    }
    // Stored entries are returned as they are, without reduction to a language code. A list with
    // no usable entry falls through to the environment.
    if (!languages.empty()) return languages;
  }
  auto add = [&](const std::string& locale) {
    if (auto code = languageCodeOfLocale(locale)) languages.push_back(*code);
  };
  std::string list = getenvString("LANGUAGE");
  // The test is <= so that an empty list still makes one pass and ends; empty pieces, as in
  // "de::fr", are dropped by add.
  for (std::size_t start = 0; start <= list.size();) {
    std::size_t end = list.find(':', start);
    if (end == std::string::npos) end = list.size();
    add(list.substr(start, end - start));
    start = end + 1;
  }
  // Duplicates are kept: LANGUAGE "de:en" with LANG "de_DE.UTF-8" gives de, en, de. Order is what
  // counts, since the first entry becomes the user language.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) add(getenvString(name));
  // Guarantees a non-empty result, which currentUserLanguageString relies on when it calls
  // front().
  if (languages.empty()) languages.push_back("en");
  return languages;
}

std::string ORVDeviceInformationSingleton::currentUserLanguageString() {
  {
    base::LockGuard lock(deviceInfoMutex);
    if (cachedUserLanguage) return *cachedUserLanguage;
  }
  std::string first = preferredLanguages().front();
  base::LockGuard lock(deviceInfoMutex);
  if (!cachedUserLanguage) cachedUserLanguage = first;
  return *cachedUserLanguage;
}

std::string ORVDeviceInformationSingleton::getSupportedLanguageString() {
  {
    base::LockGuard lock(deviceInfoMutex);
    if (cachedContentLanguage) return *cachedContentLanguage;
  }
  // Called without the lock, because currentUserLanguageString takes the same mutex itself.
  std::string first = currentUserLanguageString();
  // The comparison is exact: "de" stays "de", but a stored "de-AT" gives "en".
  std::string code =
      (first == "de" || first == "fr" || first == "es" || first == "it") ? first : "en";
  base::LockGuard lock(deviceInfoMutex);
  if (!cachedContentLanguage) cachedContentLanguage = code;
  return *cachedContentLanguage;
}

std::int32_t ORVDeviceInformationSingleton::getSupportedLanguage() {
  {
    base::LockGuard lock(deviceInfoMutex);
    if (cachedContentLanguageNumber != 5) return cachedContentLanguageNumber;
  }
  std::string code = getSupportedLanguageString();
  std::int32_t number = 0;
  for (std::int32_t i = 0; i < 5; ++i) {
    // The index in kContentLanguageCodes is the number, so reordering that array changes the
    // results; "it" gives 3.
    if (code == kContentLanguageCodes[i]) number = i;
  }
  base::LockGuard lock(deviceInfoMutex);
  cachedContentLanguageNumber = number;
  return number;
}

bool ORVDeviceInformationSingleton::isIOS8Version() {
  base::LockGuard lock(deviceInfoMutex);
  if (!cachedIOS8) {
    std::string version = device::facts().systemVersion;
    // Only the part before the first dot is compared, as a number and not as text: "10.2" gives
    // 10, which is above 7, and "7.1" gives 7, which is not. An empty version reads as 0.
    std::string major = version.substr(0, version.find('.'));
    // The platform's integer reading: leading blanks and digits, 0 otherwise.
    cachedIOS8 = std::atoi(major.c_str()) > 7;
  }
  return *cachedIOS8;
}

// The cases are listed one by one because model numbers do not follow age: 14 is "iPod4,1", while
// the lower 8 is "iPhone5,3". The unknown model 42 counts as not older.
bool ORVDeviceInformationSingleton::isOlderDeviceType() {
  switch (getDeviceInformation().device) {
    case 4:
    case 5:
    case 6:
    case 7:
    case 14:
    case 15:
    case 16:
    case 17:
    case 18:
      return true;
    default:
      return false;
  }
}

bool ORVDeviceInformationSingleton::checkWiFiReachability() {
  std::function<bool()> source;
  {
    base::LockGuard lock(deviceInfoMutex);
    // The source is copied under the lock and called after its release, so a slow source does not
    // block other callers and may itself use this class.
    source = wifiReachabilitySource;
  }
  return source ? source() : false;
}

void ORVDeviceInformationSingleton::setWiFiReachabilitySource(std::function<bool()> source) {
  base::LockGuard lock(deviceInfoMutex);
  wifiReachabilitySource = std::move(source);
}

std::optional<std::string> ORVDeviceInformationSingleton::unqiuetDeviceDistinctID() {
  // Held from the lookup to the store; otherwise two first callers could each make a random
  // identifier and return different ones.
  base::LockGuard lock(deviceIdMutex);
  auto& defaults = base::UserDefaults::standard();
  if (auto stored = defaults.stringForKey(kDeviceIdKey)) return stored;
  std::optional<std::string> identifier = ODIN1();
  if (!identifier) {
    // No interface with a hardware address: a random identifier of the same
    // shape, stored once like the computed one.
    auto bytes = crypto::randomBytes(20);
    if (!bytes) {
      base::logError("device") << "cannot make a device identifier";
      return std::nullopt;
    }
    // 20 bytes give 40 hex digits, the same length as a SHA-1 digest in hex.
    identifier = crypto::toHex(*bytes);
  }
  defaults.setString(kDeviceIdKey, *identifier);
  defaults.synchronize();
  return identifier;
}

// Clears the in-memory values only; the identifier in the user defaults stays.
void ORVDeviceInformationSingleton::resetForTesting() {
  base::LockGuard lock(deviceInfoMutex);
  cachedDevice.reset();
  cachedShortIdentifier.reset();
  cachedUserAgent.reset();
  cachedUserLanguage.reset();
  cachedContentLanguage.reset();
  cachedContentLanguageNumber = 5;
  cachedIOS8.reset();
  wifiReachabilitySource = nullptr;
}

std::string ODIN1ForHardwareAddress(const std::array<std::uint8_t, 6>& address) {
  std::string digest =
      crypto::sha1(std::string_view(reinterpret_cast<const char*>(address.data()), address.size()));
  return crypto::toHex(digest);
}

std::optional<std::string> ODIN1() {
  std::string interfaceName = device::facts().networkInterface;
  if (interfaceName.empty()) return std::nullopt;
  auto address = device::hardwareAddress(interfaceName);
  if (!address) return std::nullopt;
  return ODIN1ForHardwareAddress(*address);
}
