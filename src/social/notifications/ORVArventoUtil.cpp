#include "social/notifications/ORVArventoUtil.h"

bool ORVArventoUtil::showOptInScreenIfRequiredFromSourceWithCustomURLString(
    int, const std::optional<std::string>&) {
  return false;
}
bool ORVArventoUtil::isUserQualifiedForPopup() {
  return false;
}
bool ORVArventoUtil::shouldShowFirstArventoPopup() {
  return false;
}
bool ORVArventoUtil::shouldShowSecondArventoPopup() {
  return false;
}
bool ORVArventoUtil::willArventoOptInPopopAppear() {
  return false;
}
bool ORVArventoUtil::isUserQualifiedForDrawerOptIn() {
  return false;
}
bool ORVArventoUtil::isCurrentDeviceLanguageSupported() {
  return false;
}
std::string ORVArventoUtil::currentDeviceLanguage() {
  return {};
}
std::optional<std::string> ORVArventoUtil::buildOptInURLWithParametersWithURLStringWithTrigger(
    const std::string&, int) {
  return std::nullopt;
}
void ORVArventoUtil::showArventoOptInScreenActionWithURLSyncAfterClose(const std::string&, bool) {}
