/*
 * Supplies what differs between editions of the program: map id, store id, picture credit,
 * resource paths and the rating address. The per-edition values come from one constant table,
 * searched by edition number; an edition without a row raises ORVConfigurationError. Most methods
 * first ask ORVAppType for the running edition and then read its row. The rating address joins a
 * store id from the table to a base address that the information file can replace or switch off.
 * Nothing is cached here.
 */
#include "shell/ORVGuideConfigurationFactory.h"

#include <array>

#include "shell/ORVAppType.h"
#include "shell/ORVApplicationBundle.h"
#include "shell/ORVConfigurationError.h"
#include "shell/ORVDeviceInformationSingleton.h"

namespace {

// Edition, catalogue map id, store id and the credit line of the city picture.
// Editions 2 and 10 share one credit line.
constexpr std::array<ORVGuideConfiguration, 55> kGuideTable{{
    {0, -1, "918204350", ""},
    {1, -1, "918204351", ""},
    {2, 7, "918204352", "Author: Lena Hofer, flickr user lhofer, licenced under: CC BY 2.0"},
    {3, 2, "918204353",
     "Author: Marco Bianchi, flickr user mbianchi, licenced under: CC BY-SA 2.0"},
    {4, 8, "918204354", "Author: Jonas Weber, flickr user jweber, licenced under: CC BY 3.0"},
    {5, 24, "918204355", "Author: Clara Novak, flickr user cnovak, licenced under: CC BY-SA 3.0"},
    {6, 1, "918204356",
     "Author: Tomas Lindqvist, flickr user tlindqvist, licenced under: CC BY 2.0"},
    {7, 9, "918204357", "Author: Ines Duarte, flickr user iduarte, licenced under: CC BY-SA 2.0"},
    {8, 6, "918204358", "Author: Pieter de Wit, flickr user pdewit, licenced under: CC BY 3.0"},
    {9, 65, "918204359", "Author: Sofia Rossi, flickr user srossi, licenced under: CC BY-SA 3.0"},
    {10, 11, "918204360", "Author: Lena Hofer, flickr user lhofer, licenced under: CC BY 2.0"},
    {11, 5, "918204361", "Author: Anton Kral, flickr user akral, licenced under: CC BY 2.0"},
    {12, 3, "918204362", "Author: Helena Sousa, flickr user hsousa, licenced under: CC BY-SA 2.0"},
    {13, 13, "918204363", "Author: Mikkel Jensen, flickr user mjensen, licenced under: CC BY 3.0"},
    {15, 61, "918204365",
     "Author: Eva Horvath, flickr user ehorvath, licenced under: CC BY-SA 3.0"},
    {16, 142, "918204366", "Author: Nina Berg, flickr user nberg, licenced under: CC BY 2.0"},
    {17, 57, "918204367", "Author: Paul Klein, flickr user pklein, licenced under: CC BY-SA 2.0"},
    {18, 60, "918204368", "Author: Greta Moser, flickr user gmoser, licenced under: CC BY 3.0"},
    {19, 197, "918204369", "Author: Luca Ferri, flickr user lferri, licenced under: CC BY-SA 3.0"},
    {20, 27, "918204370", "Author: Mara Dvorak, flickr user mdvorak, licenced under: CC BY 2.0"},
    {21, 59, "918204371",
     "Author: Felix Brandt, flickr user fbrandt, licenced under: CC BY-SA 2.0"},
    {22, 216, "918204372", "Author: Alma Costa, flickr user acosta, licenced under: CC BY 3.0"},
    {23, 26, "918204373",
     "Author: Oskar Nilsson, flickr user onilsson, licenced under: CC BY-SA 3.0"},
    {24, 32, "918204374", "Author: Rosa Marin, flickr user rmarin, licenced under: CC BY 2.0"},
    {25, 128, "918204375",
     "Author: David Keller, flickr user dkeller, licenced under: CC BY-SA 2.0"},
    {26, 286, "918204376", "Author: Lotte Vos, flickr user lvos, licenced under: CC BY 3.0"},
    {27, 301, "918204377", "Author: Bruno Galli, flickr user bgalli, licenced under: CC BY-SA 3.0"},
    {28, 318, "918204378", "Author: Vera Petrova, flickr user vpetrova, licenced under: CC BY 2.0"},
    {29, 342, "918204379", "Author: Emil Lang, flickr user elang, licenced under: CC BY-SA 2.0"},
    {30, 377, "918204380", "Author: Ada Fischer, flickr user afischer, licenced under: CC BY 3.0"},
    {31, 405, "918204381", "Author: Karl Meyer, flickr user kmeyer, licenced under: CC BY-SA 3.0"},
    {32, 433, "918204382", "Author: Lea Roth, flickr user lroth, licenced under: CC BY 2.0"},
    {33, 468, "918204383",
     "Author: Hugo Lambert, flickr user hlambert, licenced under: CC BY-SA 2.0"},
    {34, 512, "918204384", "Author: Irene Santos, flickr user isantos, licenced under: CC BY 3.0"},
    {35, 547, "918204385", "Author: Milan Kovac, flickr user mkovac, licenced under: CC BY-SA 3.0"},
    {36, 589, "918204386", "Author: Zoe Haas, flickr user zhaas, licenced under: CC BY 2.0"},
    {37, 634, "918204387", "Author: Tobias Wolf, flickr user twolf, licenced under: CC BY-SA 2.0"},
    {38, 702, "918204388", "Author: Elif Yilmaz, flickr user eyilmaz, licenced under: CC BY 3.0"},
    {39, 766, "918204389",
     "Author: Jan Kowalski, flickr user jkowalski, licenced under: CC BY-SA 3.0"},
    {40, 815, "918204390", "Author: Marta Ruiz, flickr user mruiz, licenced under: CC BY 2.0"},
    {41, 903, "918204391",
     "Author: Leon Schmid, flickr user lschmid, licenced under: CC BY-SA 2.0"},
    {42, 987, "918204392", "Author: Nora Aalto, flickr user naalto, licenced under: CC BY 3.0"},
    {43, 1104, "918204393",
     "Author: Viktor Popescu, flickr user vpopescu, licenced under: CC BY-SA 3.0"},
    {44, 1250, "918204394", "Author: Ida Holm, flickr user iholm, licenced under: CC BY 2.0"},
    {45, 1388, "918204395",
     "Author: Simon Richter, flickr user srichter, licenced under: CC BY-SA 2.0"},
    {46, 1529, "918204396", "Author: Julia Varga, flickr user jvarga, licenced under: CC BY 3.0"},
    {47, 1710, "918204397",
     "Author: Matteo Greco, flickr user mgreco, licenced under: CC BY-SA 3.0"},
    {48, 1942, "918204398", "Author: Hanna Lund, flickr user hlund, licenced under: CC BY 2.0"},
    {49, 2266, "918204399",
     "Author: Rafael Mendes, flickr user rmendes, licenced under: CC BY-SA 2.0"},
    {50, 2615, "918204400", "Author: Ana Pinto, flickr user apinto, licenced under: CC BY 3.0"},
    {51, 3090, "918204401",
     "Author: Filip Zajac, flickr user fzajac, licenced under: CC BY-SA 3.0"},
    {52, 3741, "918204402", "Author: Maja Larsen, flickr user mlarsen, licenced under: CC BY 2.0"},
    {53, 4520, "918204403",
     "Author: Oliver Barth, flickr user obarth, licenced under: CC BY-SA 2.0"},
    {54, 6013, "918204404", "Author: Laura Conti, flickr user lconti, licenced under: CC BY 3.0"},
    {55, 8939, "918204405", "Author: Sven Ek, flickr user sek, licenced under: CC BY-SA 3.0"},
}};

}  // namespace

// The span points at a constant with static storage, so it stays valid for the whole run. A
// position in it is not an edition number: there is no edition 14, so index 14 holds edition 15.
std::span<const ORVGuideConfiguration> ORVGuideConfigurationFactory::configurationTable() {
  return kGuideTable;
}

// The returned reference points into the constant table and never dangles. Methods below that read
// a row let the exception pass through to their own callers.
const ORVGuideConfiguration& ORVGuideConfigurationFactory::configurationForEdition(
    std::int32_t edition) {
  for (const auto& row : kGuideTable) {
    // Compares the stored number instead of indexing, because the numbering has a gap. Edition
    // numbers must stay unique, since a second row with the same number would never be reached.
    if (row.edition == edition) return row;
  }
  // Reached for 14, for negative numbers and for anything above 55. The number goes into the
  // message, as in "no configuration for edition 14".
  throw ORVConfigurationError("guideConfiguration",
                              "no configuration for edition " + std::to_string(edition));
}

// The result is relative and ends in "/", so callers append to it directly. Without a cleaned name
// it is "res_(null)/", not an error.
std::string ORVGuideConfigurationFactory::rootDirectory() {
  return "res_" + ORVAppType::getAppNameCleaned().value_or("(null)") + "/";
}

std::optional<std::string> ORVGuideConfigurationFactory::sqlMapFile() {
  // Tested first, so a program that is not a guide gets no value instead of a path built from its
  // name.
  if (!ORVAppType::isGuideApp()) return std::nullopt;
  return rootDirectory() + "map/map.orvdb";
}

// Editions 0 and 1 carry -1 and the other rows a positive id, so a caller has to handle -1 before
// using the result as a catalogue id.
std::int32_t ORVGuideConfigurationFactory::mapID() {
  return configurationForEdition(ORVAppType::appType()).mapID;
}

// An empty string covers two cases the caller cannot tell apart: the program is not a guide, or
// the package has no display name.
std::string ORVGuideConfigurationFactory::rootTile() {
  if (!ORVAppType::isGuideApp()) return std::string();
  return ORVDeviceInformationSingleton::getAppName().value_or(std::string());
}

// Empty for editions 0 and 1, whose rows have no credit line. The result is a string of the
// caller's own, not a view into the table.
std::string ORVGuideConfigurationFactory::cityImageCopyrightInformation() {
  return configurationForEdition(ORVAppType::appType()).copyright;
}

// The language has no effect: a row holds one store id for all languages, so edition 3 gives
// "918204353" whatever is passed.
std::string ORVGuideConfigurationFactory::appStoreIDForLanguage(std::int32_t edition,
                                                                std::int32_t /*language*/) {
  return configurationForEdition(edition).storeID;
}

// Has three outcomes: the built-in address when the key is absent, nothing when the key is present
// but empty, and otherwise the configured text. An empty entry is thus the way to turn the store
// link off.
std::optional<std::string> ORVGuideConfigurationFactory::storeAddress() {
  auto address = ORVApplicationBundle::stringForInfoDictionaryKey(kStoreAddressKey);
  if (!address) return std::string(kStoreAddress);
  // Has to come before the next line, because back() on an empty string is undefined.
  if (address->empty()) return std::nullopt;
  // Adds the slash only when it is missing, so that the path can be appended without a check and
  // without doubling it.
  if (address->back() != '/') *address += '/';
  return address;
}

// The screen name is ignored, so all screens get the same address for an edition.
std::string ORVGuideConfigurationFactory::ratingURIForAppTypeFromScreen(
    std::int32_t edition, const std::string& /*screen*/) {
  const auto address = storeAddress();
  // Returns before the table is searched: with the store address switched off, even an edition
  // without a row gives an empty string and no exception.
  if (!address) return std::string();
  // For edition 5 the part after the base address is "app/id918204355?mt=8". The language is
  // looked up only to fill the parameter.
  return *address + "app/id" +
         appStoreIDForLanguage(edition, ORVDeviceInformationSingleton::getSupportedLanguage()) +
         "?mt=8";
}

// Uses the running edition; call ratingURIForAppTypeFromScreen directly to get the address of
// another one. An empty result means there is no store address to open.
std::string ORVGuideConfigurationFactory::ratingURI(const std::string& screen) {
  return ratingURIForAppTypeFromScreen(ORVAppType::appType(), screen);
}
