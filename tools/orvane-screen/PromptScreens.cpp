#include "PromptScreens.h"

#include <cstdio>

namespace orvscreen {

bool isPromptScreen(const std::string& screenName) {
  return screenName == "prompts";
}

int runPromptScreen(const base::CommandLine&, const std::string&) {
  std::fprintf(stderr, "orvane-screen: prompts: not built yet\n");
  return 1;
}

}  // namespace orvscreen
