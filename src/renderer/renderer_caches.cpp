#include "renderer/renderer_caches.h"

#include "renderer/rule.h"

namespace orvane {

std::map<int, std::shared_ptr<rule>>& rulesMapCache() {
  static std::map<int, std::shared_ptr<rule>> cache;
  return cache;
}

std::map<int, rule_list>& ruleGroupCache() {
  static std::map<int, rule_list> cache;
  return cache;
}

std::map<std::string, std::map<int, font_list>>& rendererFontMapCache() {
  static std::map<std::string, std::map<int, font_list>> cache;
  return cache;
}

std::map<int, feature*>& featureMapCacheLevel1() {
  static std::map<int, feature*> cache;
  return cache;
}

std::map<int, feature*>& featureMapCacheLevel2() {
  static std::map<int, feature*> cache;
  return cache;
}

}  // namespace orvane
