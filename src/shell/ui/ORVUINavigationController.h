#pragma once

#include <memory>
#include <string>

#include "platform/ui/NavigationController.h"

// Base of the program's navigation stacks: opaque navigation bar and toolbar,
// and no autorotation. It does not track screen appearance. Main thread only.
class ORVUINavigationController : public ui::NavigationController {
 public:
  // The platform's initialiser (a layout name, and optionally the root screen).
  explicit ORVUINavigationController(std::shared_ptr<ui::ViewController> root = nullptr,
                                     std::string nibName = {});
  ~ORVUINavigationController() override;

  // Sets both bars not translucent.
  void viewDidLoad() override;
  bool shouldAutorotate() const override { return false; }
  void didReceiveMemoryWarning() override;
};
