#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace orvane {

class feature;
class rule;
// A font at one point size, defined by the font engine.
class renderer_font;

// The renderer's caches, one set per thread. Each function creates its map on
// the thread's first call and returns the same map on every later call of the
// thread; the maps live until the thread ends. Renderer use only (see renderer_globals.h). None has
// a size limit: they are filled when a style is loaded and emptied as a whole.

// Rules of the loaded style by rule id. Filled by style loading (the first
// rule of a repeated id stays); emptied when the renderer switches maps.
std::map<int, std::shared_ptr<rule>>& rulesMapCache();

// An ordered list of rules (descending layer, then descending id).
using rule_list = std::vector<std::shared_ptr<rule>>;
// Rule groups by group id. Groups of the binary map list the rules of
// rulesMapCache themselves, groups of the add-on database list copies of
// them; emptying the map releases the copies.
std::map<int, rule_list>& ruleGroupCache();

// The fonts registered for each face key ("N", "I", "B"), by point size, in
// fall-back order. Filled by the font engine; never emptied.
using font_list = std::vector<std::shared_ptr<renderer_font>>;
std::map<std::string, std::map<int, font_list>>& rendererFontMapCache();

// Feature caches: nothing fills them; emptying them (on memory warnings)
// releases no feature.
std::map<int, feature*>& featureMapCacheLevel1();
std::map<int, feature*>& featureMapCacheLevel2();

}  // namespace orvane
