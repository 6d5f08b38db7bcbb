/*
 * Makes both bars of a navigation stack opaque once its view has loaded, and leaves construction
 * and memory warnings to the platform class.
 */
#include "shell/ui/ORVUINavigationController.h"

#include "platform/ui/NavigationBar.h"
#include "platform/ui/Toolbar.h"

ORVUINavigationController::ORVUINavigationController(std::shared_ptr<ui::ViewController> root,
                                                     std::string nibName)
    : ui::NavigationController(std::move(root), std::move(nibName)) {}

ORVUINavigationController::~ORVUINavigationController() = default;

void ORVUINavigationController::viewDidLoad() {
  // The platform's own loading runs before the bars are changed.
  ui::NavigationController::viewDidLoad();
  navigationBar()->setTranslucent(false);
  toolbar()->setTranslucent(false);
}

void ORVUINavigationController::didReceiveMemoryWarning() {
  ui::NavigationController::didReceiveMemoryWarning();
}
