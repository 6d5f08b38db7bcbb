#pragma once

#include <memory>
#include <string>
#include <vector>

class ORVTutorialPageCell;
class ORVTutorialViewController;
namespace ui {
class View;
}

// The tutorial's storyboards as registered with ui::Storyboard:
// "ORVGeneralTutorial_iPhone" and "ORVGeneralTutorial_iPad", whose initial
// controller is an ORVTutorialViewController; the container's view with its
// outlets; and the page cells by reuse identifier. One layout serves both
// idioms: it reads the device's idiom for its sizes. Main thread.
class ORVTutorialStoryboards {
 public:
  ORVTutorialStoryboards() = delete;

  static constexpr const char* kPhoneName = "ORVGeneralTutorial_iPhone";
  static constexpr const char* kTabletName = "ORVGeneralTutorial_iPad";
  // Page cells: a page with title and text; the first page with the swipe
  // hint; the last page with the done button; a page with two vote buttons;
  // the push pre-ask page with yes and no.
  static constexpr const char* kPageCell = "TutorialPageCell";
  static constexpr const char* kFirstPageCell = "TutorialFirstPageCell";
  static constexpr const char* kLastPageCell = "TutorialLastPageCell";
  static constexpr const char* kVotePageCell = "VoteTutorialPageCell";
  static constexpr const char* kPushPreAskCell = "PushPreAskCell";

  // Registers both storyboards (again: replaces them).
  static void registerStoryboards();
  // The container's view tree; connects the controller's outlets.
  static std::shared_ptr<ui::View> containerView(ORVTutorialViewController& controller);
  // The reuse identifiers the storyboard knows.
  static std::vector<std::string> pageCellTypes();
  // A new page cell of that type (null for an unknown type).
  static std::shared_ptr<ORVTutorialPageCell> pageCell(const std::string& type);
};
