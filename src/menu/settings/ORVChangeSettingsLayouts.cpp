/*
 * Builds the settings detail's table, rows and header view in code and registers the builder under
 * the screen's nib name, so the screen loads them like a nib. The builder collects the views in an
 * Outlets value, wires the switches to the owner when that is the settings screen, and hands the
 * outlets over last. Registration must come before the nib is loaded. It also makes sure that the
 * progress overlay's layout is there.
 */
#include "menu/settings/ORVChangeSettingsLayouts.h"

#include <memory>
#include <vector>

#include "menu/settings/ORVChangeSettingsViewController.h"
#include "platform/ui/Action.h"
#include "platform/ui/Label.h"
#include "platform/ui/Nib.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "shell/ui/ORVShellLayouts.h"
#include "shell/ui/ORVUIActivityIndicatorView.h"

namespace {

using ChangeSettingsObjects = std::vector<std::shared_ptr<ui::Object>>;
using Screen = ORVChangeSettingsViewController;

constexpr double kChangeSettingsRowHeight = 44;

// A row with a label on the left and a switch on the right.
void changeSettingsSwitchRow(double width, std::shared_ptr<ui::TableViewCell>& cell,
                             std::shared_ptr<ui::Label>& label,
                             std::shared_ptr<ui::Switch>& control) {
  cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default);
  cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  cell->setFrame({0, 0, width, kChangeSettingsRowHeight});
  control = std::make_shared<ui::Switch>();
  // The switch keeps its natural size and the label takes the rest. With a width of 320 and a 51
  // by 31 switch, switchX is 320 - 20 - 51 = 249 and y is (44 - 31) / 2 = 6.5. The label is then
  // 224 wide and ends at 239, 10 points before the switch.
  const ui::Size size = control->sizeThatFits({});
  const double switchX = width - 20 - size.width;
  control->setFrame(
      {switchX, (kChangeSettingsRowHeight - size.height) / 2, size.width, size.height});
  control->setAutoresizingMask(ui::kAutoresizingFlexibleLeftMargin);
  label = std::make_shared<ui::Label>(ui::Rect(15, 11, switchX - 25, 22));
  label->setBackgroundColor(ui::Color::clear());
  label->setAutoresizingMask(ui::kAutoresizingFlexibleWidth);
  cell->contentView()->addSubview(label);
  cell->contentView()->addSubview(control);
}

void wireSwitch(const std::shared_ptr<ui::Switch>& control, const std::shared_ptr<Screen>& screen,
                void (Screen::*method)(ui::Object*), const char* selector) {
  // Without a screen there is no target for the action, so the switch stays unwired.
  if (!screen) return;
  control->addTargetActionForControlEvents(ui::makeAction(screen, method, selector),
                                           ui::kControlEventValueChanged);
}

ChangeSettingsObjects changeSettingsLayout(ui::Object* owner) {
  const ui::Rect bounds = ui::Screen::mainScreen().bounds();
  auto table = std::make_shared<ui::TableView>(bounds, ui::TableViewStyle::Grouped);
  table->setAutoresizingMask(ui::kAutoresizingFlexibleWidth | ui::kAutoresizingFlexibleHeight);
  table->setRowHeight(kChangeSettingsRowHeight);

  Screen::Outlets o;
  changeSettingsSwitchRow(bounds.width, o.usageTrackingCell, o.usageTrackingCellLabel,
                          o.usageTracking);
  changeSettingsSwitchRow(bounds.width, o.locationAtStartCell, o.locationAtStartCellLabel,
                          o.locationAtStart);
  changeSettingsSwitchRow(bounds.width, o.hubActivatedCell, o.hubActivatedCellLabel,
                          o.hubActivated);
  o.hubSyncPolicyView =
      std::make_shared<ui::View>(ui::Rect(0, 0, bounds.width, Screen::kHeaderHeight));
  o.hubSyncPolicyView->setAutoresizingMask(ui::kAutoresizingFlexibleWidth);
  o.hubSyncPolicyView->setBackgroundColor(ui::Color::clear());

  // The list is filled before the outlets are moved away below. Labels and switches are not in it,
  // since the content views of their cells hold them.
  ChangeSettingsObjects objects{table, o.usageTrackingCell, o.locationAtStartCell,
                                o.hubActivatedCell, o.hubSyncPolicyView};
  // With another owner, or none, the views are still returned, but the switches have no actions
  // and no outlets are set.
  if (auto* screen = dynamic_cast<Screen*>(owner)) {
    const auto self = screen->self<Screen>();
    wireSwitch(o.usageTracking, self, &Screen::usageTrackingValueChanged,
               "usageTrackingValueChanged:");
    wireSwitch(o.locationAtStart, self, &Screen::locationAtStartValueChanged,
               "locationAtStartValueChanged:");
    wireSwitch(o.hubActivated, self, &Screen::hubActivatedValueChanged,
               "hubActivatedValueChanged:");
    screen->setOutlets(std::move(o));
  }
  return objects;
}

}  // namespace

void ORVChangeSettingsLayouts::registerLayouts() {
  // The shell's layouts bring the progress overlay.
  if (!ui::Nib::exists(ORVUIActivityIndicatorView::kLayoutName)) {
    ORVShellLayouts::registerLayouts();
  }
  ui::Nib::registerNib(ORVChangeSettingsViewController::kNibName, &changeSettingsLayout);
}

void ORVChangeSettingsLayouts::registerLayoutsOnce() {
  // Both names are checked, because registerLayouts provides both: if just the overlay's layout is
  // absent, the settings layout is registered again along with it.
  if (!ui::Nib::exists(ORVChangeSettingsViewController::kNibName) ||
      !ui::Nib::exists(ORVUIActivityIndicatorView::kLayoutName)) {
    registerLayouts();
  }
}
