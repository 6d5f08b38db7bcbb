/*
 * Checks the facts the shell reports about its device and app: model numbers, the older-device and
 * system flags, languages, names, the user agent, the stored identifier and WiFi state. Most tests
 * put their input into launch options, environment variables, stored defaults or bundle files,
 * configure the shell and then read the answers back through static functions. Language answers
 * are kept after the first read, so new language input shows only after the caches are reset. The
 * two plain table tests need no configured shell, because they turn one string directly into a
 * result.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "ShellTestSupport.h"
#include "platform/base/UserDefaults.h"
#include "platform/device/DeviceFacts.h"
#include "shell/ORVDeviceInformationSingleton.h"
#include "shell/ORVShellSetup.h"

namespace {

using shelltest::ShellTest;

// Strings outside the table share 42 with "x86_64". The last rows show how strict the match is:
// "iphone5,2" fails on letter case, and "iPad4,10" is not taken for "iPad4,1" (31) by its prefix.
// Numbers are not unique either: "iPad3,1" and "iPad3,2" both give 20, so a number cannot be
// turned back into a machine string.
TEST(DeviceModelTable, MachineStringsGiveTheirModelNumbers) {
  struct Case {
    const char* machine;
    int model;
  } cases[] = {
      {"iPhone1,1", 0},  {"iPod1,1", 1},    {"iPhone1,2", 2},  {"iPod2,1", 3},    {"iPhone2,1", 4},
      {"iPod3,1", 5},    {"iPad1,1", 6},    {"iPhone3,1", 7},  {"iPhone5,3", 8},  {"iPhone5,4", 9},
      {"iPhone6,1", 10}, {"iPhone6,2", 11}, {"iPhone7,2", 12}, {"iPhone7,1", 13}, {"iPod4,1", 14},
      {"iPad2,1", 15},   {"iPad2,2", 16},   {"iPad2,3", 17},   {"iPad2,4", 18},   {"iPhone4,1", 19},
      {"iPad3,1", 20},   {"iPad3,2", 20},   {"iPad3,3", 22},   {"iPod5,1", 23},   {"iPhone5,1", 24},
      {"iPhone5,2", 24}, {"iPad3,4", 25},   {"iPad3,6", 27},   {"iPad2,5", 28},   {"iPad2,6", 29},
      {"iPad2,7", 30},   {"iPad4,1", 31},   {"iPad4,2", 32},   {"iPad4,3", 33},   {"iPad4,4", 34},
      {"iPad4,5", 35},   {"iPad4,6", 36},   {"iPad4,7", 37},   {"iPad4,8", 38},   {"iPad4,9", 39},
      {"iPad5,3", 40},   {"iPad5,4", 41},   {"i386", 43},      {"x86_64", 42},    {"iPad3,5", 42},
      {"iphone5,2", 42}, {"", 42},          {"iPad4,10", 42},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ORVDeviceInformation::modelNumberForMachineString(c.machine), c.model) << c.machine;
  }
}

class DeviceInformationTest : public ShellTest {
 protected:
  // Starts from fresh options on each call, so nothing set for an earlier machine carries over. A
  // loop can therefore call it once per case.
  void configureMachine(const std::string& machine, const std::string& version = "8.0") {
    ORVLaunchOptions o = options();
    o.machine = machine;
    o.systemVersion = version;
    configure(o);
  }
  // Storing the list is not enough: languages already worked out would still be returned until the
  // caches are reset.
  void setAppleLanguages(const nlohmann::json& languages) {
    base::UserDefaults::standard().setObject("AppleLanguages", languages);
    ORVShellSetup::resetCachesForTesting();
  }
};

TEST_F(DeviceInformationTest, DeviceRecordAndOlderDevices) {
  // The line runs through the middle of one family: "iPad2,4" (model 18) counts as older and
  // "iPad2,5" (model 28) does not, so a test on the "iPad2" prefix would be wrong. The simulator
  // string "x86_64" counts as a current device.
  for (const auto& [machine, older] :
       std::vector<std::pair<std::string, bool>>{{"iPhone2,1", true},
                                                 {"iPod3,1", true},
                                                 {"iPad1,1", true},
                                                 {"iPhone3,1", true},
                                                 {"iPod4,1", true},
                                                 {"iPad2,1", true},
                                                 {"iPad2,4", true},
                                                 {"iPad2,5", false},
                                                 {"iPhone5,2", false},
                                                 {"x86_64", false}}) {
    configureMachine(machine);
    auto info = ORVDeviceInformationSingleton::getDeviceInformation();
    EXPECT_EQ(info.deviceString, machine);
    EXPECT_EQ(info.device, ORVDeviceInformation::modelNumberForMachineString(machine));
    EXPECT_EQ(ORVDeviceInformationSingleton::isOlderDeviceType(), older) << machine;
  }
}

TEST_F(DeviceInformationTest, SystemGenerationFlag) {
  // The leading number has to be compared as a number. As text "10.3" sorts before "8.0" and would
  // wrongly count as the older system. A version without dots and an empty one are both accepted
  // as input and give false.
  struct Case {
    const char* version;
    bool ios8;
  } cases[] = {{"8.0", true}, {"7.1.2", false}, {"10.3", true}, {"7", false}, {"", false}};
  for (const auto& c : cases) {
    configureMachine("x86_64", c.version);
    EXPECT_EQ(ORVDeviceInformationSingleton::isIOS8Version(), c.ios8) << c.version;
  }
}

// The interface language is what the user asked for; the content language is that language if it
// is one of en, de, fr, it or es (numbers 0, 1, 2, 3, 4 in the order en, de, fr, it, es), and
// otherwise "en". A usable stored list beats the environment, where LANGUAGE comes before LC_ALL
// and LC_ALL before LANG. Only the first usable entry counts: the list "de-AT", "de" gives
// interface "de-AT", which is not reduced to "de", so the content is "en" with number 0.
TEST_F(DeviceInformationTest, LanguagesFromStoredListOrEnvironment) {
  struct Case {
    std::optional<nlohmann::json> appleLanguages;
    std::map<std::string, std::string> env;
    const char* interface;
    const char* content;
    int number;
  } cases[] = {
      {std::nullopt, {{"LANG", "de_AT.UTF-8"}}, "de", "de", 1},
      {std::nullopt, {{"LANGUAGE", "pt:fr"}, {"LANG", "fr_FR.UTF-8"}}, "pt", "en", 0},
      {std::nullopt, {{"LANGUAGE", ":it"}}, "it", "it", 3},
      {std::nullopt, {{"LC_ALL", "es_ES.UTF-8"}, {"LANG", "de_DE.UTF-8"}}, "es", "es", 4},
      {std::nullopt, {{"LC_MESSAGES", "fr_CH@euro"}}, "fr", "fr", 2},
      {std::nullopt, {{"LANG", "C"}}, "en", "en", 0},
      {std::nullopt, {{"LANG", "C.UTF-8"}}, "en", "en", 0},
      {std::nullopt, {{"LANG", "POSIX"}}, "en", "en", 0},
      {std::nullopt, {}, "en", "en", 0},
      {nlohmann::json{"de-AT", "de"}, {{"LANG", "de_DE.UTF-8"}}, "de-AT", "en", 0},
      {nlohmann::json{"en-GB"}, {}, "en-GB", "en", 0},
      {nlohmann::json{"fr", "de"}, {}, "fr", "fr", 2},
      {nlohmann::json{"pt"}, {{"LANG", "de_DE.UTF-8"}}, "pt", "en", 0},
      {nlohmann::json::array(), {{"LANG", "it_IT.UTF-8"}}, "it", "it", 3},
      {nlohmann::json{"", 7, "es"}, {}, "es", "es", 4},
  };
  configure(options());
  // The cases have no names, so failure messages identify them by position.
  int i = 0;
  for (const auto& c : cases) {
    // Clears all four variables, so that neither the locale of the machine running the test nor
    // the previous case can decide the result.
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"})
      setEnv(name, std::nullopt);
    for (const auto& [name, value] : c.env) setEnv(name, value);
    if (c.appleLanguages) {
      base::UserDefaults::standard().setObject("AppleLanguages", *c.appleLanguages);
    } else {
      // Having no stored list and having an empty one are separate cases, so the key is removed
      // here instead of being set to an empty array. Both fall back to the environment.
      base::UserDefaults::standard().removeObjectForKey("AppleLanguages");
    }
    // Without this each case after the first would get the languages of the first one.
    ORVShellSetup::resetCachesForTesting();
    EXPECT_EQ(ORVDeviceInformationSingleton::currentUserLanguageString(), c.interface)
        << "case " << i;
    EXPECT_EQ(ORVDeviceInformationSingleton::getSupportedLanguageString(), c.content)
        << "case " << i;
    EXPECT_EQ(ORVDeviceInformationSingleton::getSupportedLanguage(), c.number) << "case " << i;
    ++i;
  }
}

// The first read fixes the languages. Later changes to the defaults or the environment must not
// switch a running app halfway, so all three functions keep answering for "it".
TEST_F(DeviceInformationTest, LanguagesAreKeptForTheProcess) {
  configure(options());
  setAppleLanguages({"it"});
  EXPECT_EQ(ORVDeviceInformationSingleton::getSupportedLanguage(), 3);
  // Written directly and not through setAppleLanguages, because that helper would reset the caches
  // and defeat the test.
  base::UserDefaults::standard().setObject("AppleLanguages", nlohmann::json{"de"});
  setEnv("LANG", "fr_FR.UTF-8");
  EXPECT_EQ(ORVDeviceInformationSingleton::currentUserLanguageString(), "it");
  EXPECT_EQ(ORVDeviceInformationSingleton::getSupportedLanguageString(), "it");
  EXPECT_EQ(ORVDeviceInformationSingleton::getSupportedLanguage(), 3);
}

TEST_F(DeviceInformationTest, IdentifiersNamesAndUserAgent) {
  writeInfo({{"CFBundleName", "Zürich"}, {"CFBundleDisplayName", "Orvane Maps"}});
  writeResource("de.lproj/InfoPlist.json", R"({"CFBundleDisplayName": "Orvane Karten"})");
  configureWithBundleId("com.orvane.citymapslite");
  EXPECT_EQ(ORVDeviceInformationSingleton::getAppIdentifier(), "com.orvane.citymapslite");
  // The short form is the part after the last dot.
  EXPECT_EQ(ORVDeviceInformationSingleton::getAppIdentifierShort(), "citymapslite");
  EXPECT_EQ(ORVDeviceInformationSingleton::getAppName(), "Orvane Maps");
  // The name's UTF-8 bytes read as ISO-8859-1.
  EXPECT_EQ(ORVDeviceInformationSingleton::UserAgent(), "Z\u00c3\u00bcrich 2.4.1");

  // The regional code still finds de.lproj by its language part, although the same code gives no
  // German content language. For "fr" there is no localized name, so the one in the main info
  // applies.
  setAppleLanguages({"de-AT"});
  EXPECT_EQ(ORVDeviceInformationSingleton::getAppName(), "Orvane Karten");
  setAppleLanguages({"fr"});
  EXPECT_EQ(ORVDeviceInformationSingleton::getAppName(), "Orvane Maps");

  // A null name leaves no user agent at all, not one with an empty name, and an identifier without
  // a dot has no short form.
  writeInfo({{"CFBundleName", nullptr}});
  configureWithBundleId("nodots");
  EXPECT_FALSE(ORVDeviceInformationSingleton::UserAgent());
  EXPECT_FALSE(ORVDeviceInformationSingleton::getAppIdentifierShort());
}

TEST_F(DeviceInformationTest, Odin1HashesTheHardwareAddress) {
  // Fixes the exact digest for known address bytes. Identifiers are stored and compared as text,
  // so a change in digits or letter case would make a known device look new.
  EXPECT_EQ(ODIN1ForHardwareAddress({0x00, 0x11, 0x22, 0x33, 0x44, 0x55}),
            "81981e4d41e4f19f489a808b1e4a5b58b7dad4cf");
  configure(options());  // no interface
  // A missing interface setting and an unknown interface name both end in an empty result, not in
  // a hash of nothing.
  EXPECT_FALSE(ODIN1());
  ORVLaunchOptions o = options();
  o.networkInterface = "no-such-interface0";
  configure(o);
  EXPECT_FALSE(ODIN1());

  std::string real = device::firstHardwareInterface();
  // Comes after the checks that hold on every machine, so a skip loses only the part that needs
  // real hardware.
  if (real.empty()) GTEST_SKIP() << "this machine has no interface with a hardware address";
  o.networkInterface = real;
  configure(o);
  EXPECT_EQ(ODIN1(), ODIN1ForHardwareAddress(*device::hardwareAddress(real)));
  // This is the first request for the identifier in this test. Once one is stored, the stored
  // value is returned instead, as the next test shows.
  EXPECT_EQ(ORVDeviceInformationSingleton::unqiuetDeviceDistinctID(), ODIN1());
}

TEST_F(DeviceInformationTest, DeviceIdentifierIsMadeOnceAndStored) {
  configure(options());  // no interface: a random identifier
  auto id = ORVDeviceInformationSingleton::unqiuetDeviceDistinctID();
  ASSERT_TRUE(id);
  // The random identifier has the same form as an ODIN1 hash, 40 lowercase hex digits.
  EXPECT_EQ(id->size(), 40u);
  EXPECT_EQ(id->find_first_not_of("0123456789abcdef"), std::string::npos) << *id;
  EXPECT_EQ(base::UserDefaults::standard().stringForKey("DEVID-ODIN1"), id);
  EXPECT_EQ(ORVDeviceInformationSingleton::unqiuetDeviceDistinctID(), id);

  // Written out at once: a new start on the same storage reads it back.
  configure(options());
  EXPECT_EQ(ORVDeviceInformationSingleton::unqiuetDeviceDistinctID(), id);

  // A stored value wins and is returned as it stands, even when it does not look like a hash.
  base::UserDefaults::standard().setString("DEVID-ODIN1", "stored-before");
  EXPECT_EQ(ORVDeviceInformationSingleton::unqiuetDeviceDistinctID(), "stored-before");
}

TEST_F(DeviceInformationTest, WiFiReachabilityAsksTheInstalledSource) {
  configure(options());
  // With no source installed the answer is false.
  EXPECT_FALSE(ORVDeviceInformationSingleton::checkWiFiReachability());
  bool reachable = true;
  // The source reads the variable by reference. The change below therefore shows that it is asked
  // on each call and that its first answer is not kept.
  ORVDeviceInformationSingleton::setWiFiReachabilitySource([&] { return reachable; });
  EXPECT_TRUE(ORVDeviceInformationSingleton::checkWiFiReachability());
  reachable = false;
  EXPECT_FALSE(ORVDeviceInformationSingleton::checkWiFiReachability());
}

// The code ends at the first "_", "." or "@", so "sr@latin" gives "sr". "C" and "POSIX" name no
// language and stand for "en", with or without an encoding. When nothing is left before the
// separator, as in ".UTF-8", there is no code, which lets a caller tell that apart from English.
TEST(LocaleCodes, ReduceToTheLanguage) {
  struct Case {
    const char* locale;
    std::optional<std::string> code;
  } cases[] = {
      {"de_AT.UTF-8", "de"}, {"pt", "pt"},       {"C", "en"},        {"POSIX", "en"},
      {"C.UTF-8", "en"},     {"sr@latin", "sr"}, {"", std::nullopt}, {".UTF-8", std::nullopt}};
  for (const auto& c : cases) {
    EXPECT_EQ(ORVDeviceInformationSingleton::languageCodeOfLocale(c.locale), c.code) << c.locale;
  }
}

}  // namespace
