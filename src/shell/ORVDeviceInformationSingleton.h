#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "shell/ORVDeviceInformation.h"

// Facts about the device, the application package and the user's languages.
// Class operations only.
//
// Threads: any thread (main, Hub sync, drawing threads). Each cached value is
// computed once under a lock by the first caller; later calls read it.
// Cached for the process (until ORVShellSetup resets the caches in tests):
// the device record, the short identifier, the user agent, the interface
// language, the content language code and number, and the system-generation
// flag. A change of the preferred languages takes effect at the next start.
//
// Preferred languages: the user default "AppleLanguages" when it holds a
// non-empty list of strings; otherwise the entries of LANGUAGE (":"-separated),
// then LC_ALL, LC_MESSAGES and LANG, each reduced to its language code
// ("de_AT.UTF-8" -> "de", "C" and "POSIX" -> "en"); "en" when nothing is set.
class ORVDeviceInformationSingleton {
 public:
  ORVDeviceInformationSingleton() = delete;

  // Content languages (the language of map names and articles).
  static constexpr const char* kContentLanguageCodes[5] = {"en", "de", "fr", "it", "es"};

  // Built on the first call from the machine string of device::facts().
  static ORVDeviceInformation getDeviceInformation();
  // "CFBundleIdentifier" of the information file; read on every call.
  static std::optional<std::string> getAppIdentifier();
  // The bundle identifier after its last "."; cached once found, nothing (and
  // asked again next time) without an identifier or without a ".".
  static std::optional<std::string> getAppIdentifierShort();
  // "CFBundleDisplayName" of the localised information file, else of the
  // information file; read on every call.
  static std::optional<std::string> getAppName();
  // "<name> <version>": "CFBundleName" (its UTF-8 bytes read back as ISO-8859-1)
  // and "CFBundleShortVersionString"; cached. Nothing (not cached) without a
  // bundle name. Sent as the "User-Agent" of Hub requests.
  static std::optional<std::string> UserAgent();
  // The first preferred language, unfiltered ("de-AT", "pt"); cached.
  static std::string currentUserLanguageString();
  // The content language code: the first preferred language when it is exactly
  // "de", "fr", "es" or "it", else "en"; cached. Always one of the five codes,
  // so it may be formatted into SQL identifiers ("name_de").
  static std::string getSupportedLanguageString();
  // Its number: en 0, de 1, fr 2, it 3, es 4; cached.
  static std::int32_t getSupportedLanguage();
  // The system version's first "."-separated component, as an integer, is
  // above 7; cached.
  static bool isIOS8Version();
  // The model number is one of 4, 5, 6, 7, 14, 15, 16, 17, 18.
  static bool isOlderDeviceType();
  // Whether the network is reachable over Wi-Fi now: the answer of the source
  // installed by the start-up controller; false while none is installed.
  static bool checkWiFiReachability();
  static void setWiFiReachabilitySource(std::function<bool()> source);
  // The device identifier: the user default "DEVID-ODIN1"; when absent it is
  // computed (ODIN1(), or 40 random hex digits on a machine without a network
  // interface with a hardware address), stored and written out at once.
  // Nothing only when no identifier could be made at all.
  static std::optional<std::string> unqiuetDeviceDistinctID();

  // The user's preferred languages as described above (not cached).
  static std::vector<std::string> preferredLanguages();
  // The language code of one locale text: "de_AT.UTF-8" -> "de", "C"/"POSIX" ->
  // "en"; nothing for an empty text.
  static std::optional<std::string> languageCodeOfLocale(const std::string& locale);

  static void resetForTesting();
};

// The ODIN-1 identifier of the network interface that stands for "en0"
// (device::facts().networkInterface): SHA-1 of its 6-byte hardware address as
// 40 lower-case hex digits. Nothing without such an interface or address.
std::optional<std::string> ODIN1();
// The same for a given hardware address.
std::string ODIN1ForHardwareAddress(const std::array<std::uint8_t, 6>& address);
