#include "social/sharing/ORVTwitter.h"

bool ORVTwitter::isTwitterAllowed() { return false; }

void ORVTwitter::twitterViewControllerUrl(const std::optional<std::string>&,
                                          const std::shared_ptr<ui::ViewController>&,
                                          const std::optional<std::string>&) {}
