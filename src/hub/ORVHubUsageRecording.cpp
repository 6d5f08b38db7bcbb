/*
 * The usage upload counts as configured when a server address is known and the information file
 * holds a non-empty pass phrase.
 */
#include "hub/ORVHubUsageRecording.h"

#include <optional>
#include <string>

#include "hub/OrvHubCommunicationModel.h"
#include "shell/ORVApplicationBundle.h"

bool ORVHubUsageRecording::uploadConfigured() {
  if (!OrvHubCommunicationModel::getServerString()) return false;
  const std::optional<std::string> phrase =
      ORVApplicationBundle::stringForInfoDictionaryKey(kPassphraseKey);
  return phrase && !phrase->empty();
}
