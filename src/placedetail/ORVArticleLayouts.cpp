/*
 * Builds the view trees of the article screens in code and registers each builder with ui::Nib
 * under its controller's layout name. A builder receives the owner, creates the views at the main
 * screen's size and returns the top-level objects. The wiki and infobox builders also hand their
 * views to the owner when it has the expected controller type. Button taps travel back to the
 * viewer through weak references, so the views do not own their controller. Autoresizing masks
 * adapt the fixed starting frames when the size changes later.
 */
#include "placedetail/ORVArticleLayouts.h"

#include <memory>
#include <vector>

#include "placedetail/ORVInfoboxWebViewController.h"
#include "placedetail/ORVTOCTableViewController.h"
#include "placedetail/ORVWikiViewController.h"
#include "platform/gfx/GraphicsContext.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/Nib.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "platform/ui/WebView.h"
#include "shell/ORVLocalization.h"
#include "shell/ui/ORVUserInterfaceUtil.h"

namespace {

using Objects = std::vector<std::shared_ptr<ui::Object>>;
// For views that fill their parent: both dimensions follow it, while the margins stay fixed.
constexpr unsigned kFlexibleSize = ui::kAutoresizingFlexibleWidth | ui::kAutoresizingFlexibleHeight;
constexpr double kBarInset = 4;
constexpr double kBarHeight = 40;
constexpr double kButtonWidth = 36;
constexpr double kDoneWidth = 54;
// The gradient runs under the bar and a little below it.
constexpr double kGradientHeight = kBarInset + kBarHeight + 12;

// Opaque white at the top, fading to transparent white at the bottom.
class GradientView : public ui::View {
 public:
  using ui::View::View;
  // Paints 24 horizontal strips of falling opacity instead of using a gradient object. Strip 0 has
  // alpha 1, strip 12 has 0.5 and the last one 1/24, about 0.04. The dirty rectangle is ignored,
  // so each call repaints the whole view.
  void drawRect(gfx::GraphicsContext& context, const ui::Rect&) override {
    const ui::Rect b = bounds();
    constexpr int kBands = 24;
    for (int i = 0; i < kBands; ++i) {
      const double alpha = 1.0 - static_cast<double>(i) / kBands;
      context.setFillColor(gfx::Color::white(1, alpha));
      // Each strip is half a point taller than its share, so it overlaps the next one and rounding
      // leaves no hairline gaps between them.
      context.fillRect({b.x, b.y + b.height * i / kBands, b.width, b.height / kBands + 0.5});
    }
  }
};

// Only x varies between the icon buttons. The 2 point offset and the height of kBarHeight - 4 = 36
// centre the button vertically in the 40 point bar.
std::shared_ptr<ui::Button> barButton(double x, const char* image) {
  auto button = ui::Button::buttonWithType(ui::ButtonType::Custom);
  button->setFrame({x, 2, kButtonWidth, kBarHeight - 4});
  button->setImageForState(ui::imageNamed(image), ui::kControlStateNormal);
  return button;
}

// An action of the viewer that owns the layout.
template <class Method>
ui::Action onViewer(ui::Object* owner, const char* selector, Method method) {
  // The action holds the viewer weakly, because the viewer is given these buttons and a strong
  // reference would let the two keep each other alive. With no owner, or after the viewer is gone,
  // lock() yields null, so every handler has to test its viewer before using it.
  std::weak_ptr<ORVWikiViewController> weak;
  if (owner) weak = owner->weakSelf<ORVWikiViewController>();
  return ui::makeAction(selector,
                        [weak, method](ui::Object* sender) { method(weak.lock(), sender); });
}

// Builds the page, the fade and the button bar, wires the buttons to the owner and finally hands
// the parts over. Without a viewer as owner the views are still returned, but nothing is handed
// over.
Objects wikiLayout(ui::Object* owner) {
  const ui::Rect screen = ui::Screen::mainScreen().bounds();
  auto root = std::make_shared<ui::View>(screen);
  root->setBackgroundColor(ui::Color::white(1));
  root->setAutoresizingMask(kFlexibleSize);
  // A tablet keeps its status bar over the viewer; a phone's viewer hides it.
  const double statusBar = ui::isPad() ? 20 : 0;
  // The page starts right at the bar's lower edge: 0 + 4 + 40 = 44 on a phone and 20 + 4 + 40 = 64
  // on a tablet. The web view's height is reduced by the same amount, so that it ends at the
  // screen's bottom.
  const double top = statusBar + kBarInset + kBarHeight;
  // Articles are read at full size (the view does not scale pages to fit):
  // the page lays out at the view's width and what cannot shrink to it pans
  // sideways.
  auto webView = std::make_shared<ui::WebView>(ui::Rect(0, top, screen.width, screen.height - top));
  webView->setAutoresizingMask(kFlexibleSize);
  // The fade starts at the very top, behind the status bar area, and ends 12 points below the bar:
  // 56 points high on a phone, 76 on a tablet. Its lowest 12 points therefore lie over the page.
  auto gradient =
      std::make_shared<GradientView>(ui::Rect(0, 0, screen.width, statusBar + kGradientHeight));
  // No background and not opaque, so that the page shows through the strips with low alpha.
  gradient->setBackgroundColor(std::nullopt);
  gradient->setOpaque(false);
  gradient->setAutoresizingMask(ui::kAutoresizingFlexibleWidth);
  // The fade overlaps the top of the page, and without this it would take the touches meant for
  // the web view there.
  gradient->setUserInteractionEnabled(false);
  // The bar is inset by 4 points on the left and right, and only its width follows the screen.
  auto bar = std::make_shared<ui::View>(
      ui::Rect(kBarInset, statusBar + kBarInset, screen.width - 2 * kBarInset, kBarHeight));
  bar->setBackgroundColor(ui::Color::white(0.97));
  bar->layer().setBorderWidth(0.5);
  bar->layer().setBorderColor(ui::Color::white(0.8));
  bar->setAutoresizingMask(ui::kAutoresizingFlexibleWidth);

  ORVWikiViewController::Buttons buttons;
  buttons.done = ui::Button::buttonWithType(ui::ButtonType::System);
  buttons.done->setFrame({4, 2, kDoneWidth, kBarHeight - 4});
  buttons.done->setTitleForState(ORVLocalization::localizedString("Done"), ui::kControlStateNormal);
  // The icon buttons follow Done without gaps, each 36 points wide: contents at 62, back at 98,
  // forward at 134, map at 170, bookmark at 206, lists at 242 and rate at 278. Each += moves x
  // before the button is made, so inserting or reordering a button shifts those after it.
  double x = 4 + kDoneWidth + 4;
  buttons.toc = barButton(x, "ToolBarTOCIconBrown");
  buttons.back = barButton(x += kButtonWidth, "ToolBarLeftArrowIconBrown");
  buttons.forward = barButton(x += kButtonWidth, "ToolBarRightArrowIconBrown");
  buttons.pinToMap = barButton(x += kButtonWidth, "ToolBarShowOnMapIconBrown");
  buttons.bookmark = barButton(x += kButtonWidth, "ToolBarFavoritesBookBrown");
  buttons.lists = barButton(x += kButtonWidth, "ToolBarListIconBrown");
  buttons.rate = barButton(x += kButtonWidth, "ToolBarRateIconBrown");
  for (const auto& button : {buttons.done, buttons.toc, buttons.back, buttons.forward,
                             buttons.pinToMap, buttons.bookmark, buttons.lists, buttons.rate}) {
    bar->addSubview(button);
  }
  using Viewer = std::shared_ptr<ORVWikiViewController>;
  const unsigned tap = ui::kControlEventTouchUpInside;
  buttons.done->addTargetActionForControlEvents(onViewer(owner, "closeWikiView:",
                                                         [](Viewer v, ui::Object*) {
                                                           if (v) v->closeWikiView();
                                                         }),
                                                tap);
  buttons.toc->addTargetActionForControlEvents(
      onViewer(owner, "toggleTOCView:",
               [](Viewer v, ui::Object* sender) {
                 // Handlers that pass their button on take it from the sender, and do nothing when
                 // the sender is not a button or the viewer is gone.
                 if (auto* b = dynamic_cast<ui::Button*>(sender); v && b) v->toggleTOCView(*b);
               }),
      tap);
  buttons.back->addTargetActionForControlEvents(onViewer(owner, "goBack",
                                                         [](Viewer v, ui::Object*) {
                                                           if (v) v->goBack();
                                                         }),
                                                tap);
  buttons.forward->addTargetActionForControlEvents(onViewer(owner, "goForward",
                                                            [](Viewer v, ui::Object*) {
                                                              if (v) v->goForward();
                                                            }),
                                                   tap);
  buttons.pinToMap->addTargetActionForControlEvents(onViewer(owner, "showArticleOnMap:",
                                                             [](Viewer v, ui::Object*) {
                                                               if (v) v->showArticleOnMap();
                                                             }),
                                                    tap);
  buttons.bookmark->addTargetActionForControlEvents(onViewer(owner, "articleActionButtonPressed:",
                                                             [](Viewer v, ui::Object*) {
                                                               if (v)
                                                                 v->articleActionButtonPressed();
                                                             }),
                                                    tap);
  buttons.lists->addTargetActionForControlEvents(
      onViewer(owner, "openListManagement:",
               [](Viewer v, ui::Object* sender) {
                 if (auto* b = dynamic_cast<ui::Button*>(sender); v && b) v->openListManagement(*b);
               }),
      tap);
  buttons.rate->addTargetActionForControlEvents(
      onViewer(owner, "writeRecommendation:",
               [](Viewer v, ui::Object* sender) {
                 if (auto* b = dynamic_cast<ui::Button*>(sender); v && b)
                   v->writeRecommendation(*b);
               }),
      tap);

  // The order sets the stacking: the fade has to lie over the page, and the bar over the fade, or
  // its buttons would be covered.
  root->addSubview(webView);
  root->addSubview(gradient);
  root->addSubview(bar);
  // The cast gives null for a missing owner as well as for one of another type, so both cases skip
  // the handover.
  if (auto* viewer = dynamic_cast<ORVWikiViewController*>(owner)) {
    viewer->setWebView(webView);
    viewer->setTopBarView(bar);
    viewer->setGradientView(gradient);
    viewer->setButtons(buttons);
  }
  return {root};
}

// The owner is not used here: the table is only returned, with no outlet set and no data source
// attached.
Objects tocLayout(ui::Object*) {
  auto table =
      std::make_shared<ui::TableView>(ui::Screen::mainScreen().bounds(), ui::TableViewStyle::Plain);
  table->setAutoresizingMask(kFlexibleSize);
  return {table};
}

// The web view is itself the top-level object and fills the screen, with no container around it.
// The owner receives it only when it is the infobox controller.
Objects infoboxLayout(ui::Object* owner) {
  const ui::Rect screen = ui::Screen::mainScreen().bounds();
  auto webView = std::make_shared<ui::WebView>(screen);
  webView->setAutoresizingMask(kFlexibleSize);
  if (auto* infobox = dynamic_cast<ORVInfoboxWebViewController*>(owner)) {
    infobox->setInfoboxWebView(webView);
    // The page starts below the navigation bar.
    infobox->setEdgesForExtendedLayout(ui::kRectEdgeNone);
  }
  return {webView};
}

}  // namespace

// Stores only the builder functions under their names and creates no views yet. It has to run
// before one of these layouts is loaded by name.
void ORVArticleLayouts::registerLayouts() {
  ui::Nib::registerNib(ORVWikiViewController::kLayout, &wikiLayout);
  ui::Nib::registerNib(ORVTOCTableViewController::kLayout, &tocLayout);
  ui::Nib::registerNib(ORVInfoboxWebViewController::kLayout, &infoboxLayout);
}
