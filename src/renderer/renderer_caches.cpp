/*
 * Hands out the calling thread's maps as function-local statics, built on first use, so no
 * start-up order matters. A returned reference must stay on its thread, since other threads would
 * reach the map without a lock.
 */
#include "renderer/renderer_caches.h"

#include "renderer/rule.h"

namespace orvane {

std::map<int, std::shared_ptr<rule>>& rulesMapCache() {
  thread_local std::map<int, std::shared_ptr<rule>> cache;
  return cache;
}

std::map<int, rule_list>& ruleGroupCache() {
  thread_local std::map<int, rule_list> cache;
  return cache;
}

std::map<std::string, std::map<int, font_list>>& rendererFontMapCache() {
  thread_local std::map<std::string, std::map<int, font_list>> cache;
  return cache;
}

std::map<int, feature*>& featureMapCacheLevel1() {
  thread_local std::map<int, feature*> cache;
  return cache;
}

std::map<int, feature*>& featureMapCacheLevel2() {
  thread_local std::map<int, feature*> cache;
  return cache;
}

}  // namespace orvane
