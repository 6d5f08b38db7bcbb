#pragma once

#include <string>

#include "platform/ui/ViewController.h"
#include "shell/ui/ORVTrackedScreen.h"

// Base of the plain screens: a platform screen with screen-appearance
// tracking (see ORVTrackedScreen). Main thread only.
class ORVUIViewController : public ORVTrackedScreen<ui::ViewController> {
 public:
  explicit ORVUIViewController(std::string nibName = {});
  ~ORVUIViewController() override;
};
