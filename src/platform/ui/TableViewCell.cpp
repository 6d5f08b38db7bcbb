/*
 * Builds one row of a table and keeps its views in step with the row's state. The labels and image
 * view are made on first request inside the content view, while the accessory, editing control,
 * delete button and separator sit beside it as subviews of the cell. Setters store a value, add or
 * remove views where needed, and ask for layout or redraw; layoutSubviews then works out the
 * frames from the views that exist at that moment. Taps on the built-in controls go to the table
 * that is the cell's direct superview, with the index path looked up when the tap arrives.
 */
#include "platform/ui/TableViewCell.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/gfx/GraphicsContext.h"
#include "platform/ui/Button.h"
#include "platform/ui/Highlightable.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"

namespace ui {

namespace {

constexpr double kMargin = 15;
// Used both as the control's initial width and as the left edge of the content view while the
// control is shown, so the two cannot drift apart.
constexpr double kEditingControlWidth = 38;

// The standard accessory marks: a chevron or a checkmark.
class AccessoryMark : public View {
 public:
  explicit AccessoryMark(TableViewCellAccessoryType type) : View(Rect(0, 0, 13, 13)), type_(type) {
    setOpaque(false);
    // A touch on the mark is not taken by the mark itself, so it can count as a touch on the row.
    setUserInteractionEnabled(false);
  }
  void drawRect(gfx::GraphicsContext& ctx, const Rect& rect) override {
    (void)rect;
    const Rect b = bounds();
    ctx.setLineWidth(2);
    ctx.setLineCap(gfx::LineCap::Square);
    ctx.beginPath();
    if (type_ == TableViewCellAccessoryType::Checkmark) {
      ctx.setStrokeColor(tintColor());
      // In the 13 by 13 box the stroke runs (1, 6.5), (5, 11), (12, 1). The insets leave room for
      // the 2-wide line, which reaches 1 to each side of its path.
      ctx.moveTo(b.x + 1, b.midY());
      ctx.addLineTo(b.x + 5, b.maxY() - 2);
      ctx.addLineTo(b.maxX() - 1, b.y + 1);
    } else {
      // Any type other than the checkmark draws the chevron, in a fixed grey instead of the tint:
      // (3.5, 1.5), (9.5, 6.5), (3.5, 11.5).
      ctx.setStrokeColor(Color::rgb255(199, 199, 204));
      ctx.moveTo(b.midX() - 3, b.y + 1.5);
      ctx.addLineTo(b.midX() + 3, b.midY());
      ctx.addLineTo(b.midX() - 3, b.maxY() - 1.5);
    }
    ctx.strokePath();
  }

 private:
  TableViewCellAccessoryType type_;
};

// The red minus circle shown in front of an editable row while editing.
class EditingControl : public Control {
 public:
  EditingControl() : Control(Rect(0, 0, kEditingControlWidth, 44)) { setOpaque(false); }
  void drawRect(gfx::GraphicsContext& ctx, const Rect& rect) override {
    (void)rect;
    // The circle stays 22 across and centred whatever the frame, because layout stretches the
    // control to the row's height. In a 38 by 44 frame it starts at (8, 11), and the bar below
    // covers 12 by 2 from (13, 21).
    const Rect c(bounds().midX() - 11, bounds().midY() - 11, 22, 22);
    ctx.setFillColor(Color::rgb255(255, 59, 48));
    ctx.fillEllipseInRect(c);
    ctx.setFillColor(Color::white(1));
    ctx.fillRect(Rect(c.midX() - 6, c.midY() - 1, 12, 2));
  }
};

}  // namespace

TableViewCell::TableViewCell(TableViewCellStyle style, std::string reuseIdentifier)
    : View(Rect(0, 0, 320, 44)), reuseIdentifier_(std::move(reuseIdentifier)), style_(style) {
  setBackgroundColor(Color::white(1));
  contentView_ = std::make_shared<View>(bounds());
  contentView_->setAutoresizingMask(kAutoresizingFlexibleWidth | kAutoresizingFlexibleHeight);
  addSubview(contentView_);
}

TableViewCell::~TableViewCell() = default;

// Null unless the direct superview is a table, so a cell that is detached or wrapped in another
// view gets no separator and its taps do nothing.
TableView* TableViewCell::table() const {
  return dynamic_cast<TableView*>(superview());
}

// Creates the label on the first call, so merely asking for it adds a subview; layout tests the
// pointer and skips labels nobody asked for. Later calls return the same label with whatever font
// and colour the caller has set.
std::shared_ptr<Label> TableViewCell::textLabel() {
  if (!textLabel_) {
    textLabel_ = std::make_shared<Label>();
    textLabel_->setFont(Font::system(style_ == TableViewCellStyle::Value2 ? 12 : 17));
    if (style_ == TableViewCellStyle::Value2) {
      textLabel_->setTextColor(defaultTintColor());
      textLabel_->setTextAlignment(TextAlignment::Right);
    }
    contentView_->addSubview(textLabel_);
    setNeedsLayout();
  }
  return textLabel_;
}

std::shared_ptr<Label> TableViewCell::detailTextLabel() {
  if (style_ == TableViewCellStyle::Default) return nullptr;
  if (!detailTextLabel_) {
    detailTextLabel_ = std::make_shared<Label>();
    switch (style_) {
      case TableViewCellStyle::Value1:
        detailTextLabel_->setFont(Font::system(17));
        detailTextLabel_->setTextColor(Color::rgb255(142, 142, 147));
        detailTextLabel_->setTextAlignment(TextAlignment::Right);
        break;
      case TableViewCellStyle::Value2:
        detailTextLabel_->setFont(Font::boldSystem(15));
        break;
      default:
        detailTextLabel_->setFont(Font::system(12));
        break;
    }
    contentView_->addSubview(detailTextLabel_);
    setNeedsLayout();
  }
  return detailTextLabel_;
}

std::shared_ptr<ImageView> TableViewCell::imageView() {
  if (!imageView_) {
    imageView_ = std::make_shared<ImageView>();
    contentView_->addSubview(imageView_);
    setNeedsLayout();
  }
  return imageView_;
}

// Stores the mark for the normal mode. It shows only when the cell is not editing and no custom
// accessory view is set, since a custom view takes precedence in rebuildAccessory.
void TableViewCell::setAccessoryType(TableViewCellAccessoryType type) {
  accessoryType_ = type;
  rebuildAccessory();
}

void TableViewCell::setAccessoryView(std::shared_ptr<View> view) {
  accessoryView_ = std::move(view);
  rebuildAccessory();
}

void TableViewCell::setEditingAccessoryType(TableViewCellAccessoryType type) {
  editingAccessoryType_ = type;
  rebuildAccessory();
}

void TableViewCell::setEditingAccessoryView(std::shared_ptr<View> view) {
  editingAccessoryView_ = std::move(view);
  rebuildAccessory();
}

void TableViewCell::setSelectionStyle(TableViewCellSelectionStyle style) {
  selectionStyle_ = style;
  setNeedsDisplay();
}

// The new view is not added to the cell here; passHighlightToContent hands it to the highlight
// helper, and layout sizes it only while it is a direct subview.
void TableViewCell::setSelectedBackgroundView(std::shared_ptr<View> view) {
  if (selectedBackgroundView_) selectedBackgroundView_->removeFromSuperview();
  selectedBackgroundView_ = std::move(view);
  setNeedsLayout();
}

void TableViewCell::setBackgroundView(std::shared_ptr<View> view) {
  if (backgroundView_) backgroundView_->removeFromSuperview();
  backgroundView_ = std::move(view);
  // Index 0 puts it behind the content view and the other subviews.
  if (backgroundView_) insertSubviewAtIndex(backgroundView_, 0);
  setNeedsLayout();
}

void TableViewCell::setIndentationLevel(int level) {
  indentationLevel_ = level;
  setNeedsLayout();
}

void TableViewCell::setIndentationWidth(double width) {
  indentationWidth_ = width;
  setNeedsLayout();
}

// Must run after a change to editing_ or to any of the four accessory fields, as it picks from
// them afresh. Standard marks and buttons are made anew each time, so a pointer taken earlier from
// accessoryButton() no longer refers to the button on screen.
void TableViewCell::rebuildAccessory() {
  // The accessory of the present mode: a custom view, or the standard mark or
  // detail button.
  std::shared_ptr<View> custom = editing_ ? editingAccessoryView_ : accessoryView_;
  const TableViewCellAccessoryType type = editing_ ? editingAccessoryType_ : accessoryType_;
  // A custom view that is already showing stays in place; anything else is taken out before its
  // pointer is dropped, or it would remain as a stray subview.
  if (shownAccessory_ && shownAccessory_ != custom) shownAccessory_->removeFromSuperview();
  shownAccessory_.reset();
  accessoryButton_.reset();
  if (custom) {
    shownAccessory_ = custom;
  } else if (type == TableViewCellAccessoryType::DisclosureIndicator ||
             type == TableViewCellAccessoryType::Checkmark) {
    shownAccessory_ = std::make_shared<AccessoryMark>(type);
  } else if (type == TableViewCellAccessoryType::DetailButton ||
             type == TableViewCellAccessoryType::DetailDisclosureButton) {
    // The holder groups the button and the optional chevron so that layout can treat them as one
    // view. Its width is 22 for the button alone, or 42 with the chevron, which starts at 29 and
    // is 13 wide.
    auto holder = std::make_shared<View>(
        Rect(0, 0, type == TableViewCellAccessoryType::DetailButton ? 22 : 42, 22));
    holder->setOpaque(false);
    accessoryButton_ = Button::buttonWithType(ButtonType::DetailDisclosure);
    accessoryButton_->setFrame(Rect(0, 0, 22, 22));
    // The action keeps a plain pointer because the cell owns the button; a shared pointer to the
    // cell would form an ownership cycle. The row is looked up at tap time because a reused cell
    // can stand for a different row than when the button was made.
    TableViewCell* cell = this;
    accessoryButton_->addTargetActionForControlEvents(
        makeAction("accessoryButtonTapped:",
                   [cell](Object*) {
                     if (auto* t = cell->table()) {
                       if (auto ip = t->indexPathForCell(*cell)) {
                         t->userTappedAccessoryButton(*ip);
                       }
                     }
                   }),
        kControlEventTouchUpInside);
    holder->addSubview(accessoryButton_);
    if (type == TableViewCellAccessoryType::DetailDisclosureButton) {
      auto mark = std::make_shared<AccessoryMark>(TableViewCellAccessoryType::DisclosureIndicator);
      mark->setFrame(Rect(29, 4.5, 13, 13));
      holder->addSubview(mark);
    }
    shownAccessory_ = holder;
  }
  if (shownAccessory_ && shownAccessory_->superview() != this) addSubview(shownAccessory_);
  setNeedsLayout();
}

// Counts a margin on both sides: a 13-wide chevron gives 43. No accessory gives 0, without
// margins.
double TableViewCell::accessoryWidth() const {
  if (!shownAccessory_) return 0;
  return shownAccessory_->frame().width + 2 * kMargin;
}

void TableViewCell::setSelectedAnimated(bool selected, bool animated) {
  (void)animated;
  // An unchanged value stops here, so the content is not told again and no redraw is requested.
  if (selected == selected_) return;
  selected_ = selected;
  passHighlightToContent();
  setNeedsDisplay();
}

void TableViewCell::setHighlightedAnimated(bool highlighted, bool animated) {
  (void)animated;
  if (highlighted == highlighted_) return;
  highlighted_ = highlighted;
  passHighlightToContent();
  setNeedsDisplay();
}

// Works from both flags together, so ending a highlight on a row that is still selected leaves the
// content in its highlighted look. Selection style None turns the look off while the flags keep
// their values.
void TableViewCell::passHighlightToContent() {
  const bool on =
      (selected_ || highlighted_) && selectionStyle_ != TableViewCellSelectionStyle::None;
  detail::showCellHighlight(*this, *contentView_, selectedBackgroundView_,
                            backgroundView_ != nullptr, on);
}

void TableViewCell::setEditingAnimated(bool editing, bool animated) {
  (void)animated;
  if (editing == editing_) return;
  // The flag has to change before rebuildAccessory, which reads it to choose between the normal
  // and the editing accessory. Leaving editing also takes away an open delete button.
  editing_ = editing;
  if (!editing) hideDeleteConfirmation();
  rebuildAccessory();
  setNeedsLayout();
}

// Repeated calls with the same value neither add a second control nor replace the existing one.
// Whether the control exists is what layout uses to shift the content view to the right.
void TableViewCell::setShowsEditingControl(bool shows) {
  showsEditingControl_ = shows;
  if (shows && !editingControl_) {
    auto control = std::make_shared<EditingControl>();
    TableViewCell* cell = this;
    control->addTargetActionForControlEvents(
        makeAction("editingControlTapped:",
                   [cell](Object*) {
                     if (auto* t = cell->table()) {
                       if (auto ip = t->indexPathForCell(*cell)) {
                         t->userTappedEditingControl(*ip);
                       }
                     }
                   }),
        kControlEventTouchUpInside);
    editingControl_ = control;
    addSubview(editingControl_);
  } else if (!shows && editingControl_) {
    editingControl_->removeFromSuperview();
    editingControl_.reset();
  }
  setNeedsLayout();
}

void TableViewCell::showDeleteConfirmation(const std::string& title) {
  if (!deleteButton_) {
    deleteButton_ = Button::buttonWithType(ButtonType::Custom);
    deleteButton_->setBackgroundColor(Color::rgb255(255, 59, 48));
    deleteButton_->setTitleColorForState(Color::white(1), kControlStateNormal);
    TableViewCell* cell = this;
    deleteButton_->addTargetActionForControlEvents(
        makeAction("deleteConfirmationTapped:",
                   [cell](Object*) {
                     if (auto* t = cell->table()) {
                       if (auto ip = t->indexPathForCell(*cell)) {
                         t->userTappedDeleteConfirmation(*ip);
                       }
                     }
                   }),
        kControlEventTouchUpInside);
  }
  // Set outside the creation branch so that a second call updates the title of a button already on
  // screen.
  deleteButton_->setTitleForState(title, kControlStateNormal);
  if (deleteButton_->superview() != this) addSubview(deleteButton_);
  setNeedsLayout();
}

void TableViewCell::hideDeleteConfirmation() {
  if (!deleteButton_) return;
  deleteButton_->removeFromSuperview();
  // Dropping the pointer matters as much as removing the view: showingDeleteConfirmation() and
  // layoutSubviews both take a non-null pointer to mean that the button is showing.
  deleteButton_.reset();
  setNeedsLayout();
}

// Goes through the virtual setters, so subclass overrides see the reset too. Texts, images and
// accessories are left as they were, and whoever refills the row has to set them.
void TableViewCell::prepareForReuse() {
  setHighlightedAnimated(false, false);
  setSelectedAnimated(false, false);
  hideDeleteConfirmation();
}

// Works inwards from both edges: the editing control moves left, the delete button or accessory
// moves right, and the content view gets what remains. Labels and image are placed last because
// they depend on the content view's final size.
void TableViewCell::layoutSubviews() {
  const Rect b = bounds();
  // The row's editing control and delete button are found by the row's
  // identifier.
  const std::string& id = accessibilityIdentifier();
  if (editingControl_)
    editingControl_->setAccessibilityIdentifier(id.empty() ? id : id + ".editing");
  if (deleteButton_) deleteButton_->setAccessibilityIdentifier(id.empty() ? id : id + ".delete");
  if (backgroundView_) backgroundView_->setFrame(b);
  if (selectedBackgroundView_ && selectedBackgroundView_->superview() == this) {
    selectedBackgroundView_->setFrame(b);
  }
  double left = 0;
  if (editingControl_) {
    editingControl_->setFrame(Rect(0, 0, kEditingControlWidth, b.height));
    left = kEditingControlWidth;
  }
  double right = b.width;
  if (deleteButton_) {
    // The title gets 30 of padding, with 82 as the least width: a title 60 wide gives 90, and one
    // 40 wide gives 82.
    const double w = std::max(82.0, deleteButton_->sizeThatFits({0, 0}).width + 30);
    deleteButton_->setFrame(Rect(b.width - w, 0, w, b.height));
    right -= w;
  }
  if (shownAccessory_ && !deleteButton_) {
    const Rect a = shownAccessory_->frame();
    shownAccessory_->setFrame(
        Rect(right - kMargin - a.width, std::floor((b.height - a.height) / 2), a.width, a.height));
    // Takes off the accessory and its outer margin only, since the content view has its own right
    // margin. In a 320-wide row a 13-wide chevron sits at 292, the content view ends at 292 and
    // its text at 277.
    right -= accessoryWidth() - kMargin;
  } else if (shownAccessory_) {
    shownAccessory_->setFrame(Rect(b.width + 10, 0, 0, 0));
  }
  contentView_->setFrame(Rect(left, 0, std::max(0.0, right - left), b.height));
  layoutSeparator();

  // The standard subviews, by style.
  const Rect c = contentView_->bounds();
  // Indentation moves the image and labels inside the content view, not the view itself. Level 2
  // at the default width of 10 starts them at 35.
  double x = kMargin + indentationLevel_ * indentationWidth_;
  if (imageView_ && !imageView_->image().isNull()) {
    const Size s = imageView_->image().size();
    // Images taller than the row shrink in proportion and smaller ones keep their size: 100 by 88
    // in a 44-high row becomes 50 by 44. A zero height keeps the width as it is and avoids
    // dividing by zero.
    const double h = std::min(s.height, c.height);
    const double w = s.height > 0 ? s.width * h / s.height : s.width;
    imageView_->setFrame(Rect(x, std::floor((c.height - h) / 2), w, h));
    x += w + kMargin;
  }
  const double textRight = c.width - kMargin;
  const bool hasDetail = detailTextLabel_ && !detailTextLabel_->text().empty();
  switch (style_) {
    case TableViewCellStyle::Subtitle:
      if (textLabel_) {
        const double th = textLabel_->sizeThatFits({0, 0}).height;
        const double dh = hasDetail ? detailTextLabel_->sizeThatFits({0, 0}).height : 0;
        // Centres the two lines as one block: heights 20 and 15 in a 44-high row put the title at
        // 4 and the detail at 24. An empty detail counts as 0, so the title alone is centred at
        // 12.
        const double top = std::floor((c.height - th - dh) / 2);
        textLabel_->setFrame(Rect(x, top, std::max(0.0, textRight - x), th));
        if (detailTextLabel_) {
          detailTextLabel_->setFrame(Rect(x, top + th, std::max(0.0, textRight - x), dh));
        }
      }
      break;
    case TableViewCellStyle::Value1: {
      double dw = hasDetail ? detailTextLabel_->sizeThatFits({0, 0}).width : 0;
      // The detail may take at most half of the space, so a long value cannot push out the title.
      // With x at 15 and textRight at 305, a detail 200 wide is cut to 145, leaving the title 137
      // after the gap of 8.
      dw = std::min(dw, (textRight - x) / 2);
      if (detailTextLabel_) detailTextLabel_->setFrame(Rect(textRight - dw, 0, dw, c.height));
      if (textLabel_)
        textLabel_->setFrame(Rect(x, 0, std::max(0.0, textRight - dw - 8 - x), c.height));
      break;
    }
    case TableViewCellStyle::Value2:
      // The title column has a fixed width of 67 and the detail begins 6 after it, so details line
      // up across rows that share the same x.
      if (textLabel_) textLabel_->setFrame(Rect(x, 0, 67, c.height));
      if (detailTextLabel_) {
        detailTextLabel_->setFrame(Rect(x + 73, 0, std::max(0.0, textRight - x - 73), c.height));
      }
      break;
    case TableViewCellStyle::Default:
      if (textLabel_) textLabel_->setFrame(Rect(x, 0, std::max(0.0, textRight - x), c.height));
      break;
  }
}

void TableViewCell::drawRect(gfx::GraphicsContext& ctx, const Rect& rect) {
  (void)rect;
  const Rect b = bounds();
  // A selected background view replaces this fill. Selection styles other than None and Blue use
  // the grey.
  if ((selected_ || highlighted_) && selectionStyle_ != TableViewCellSelectionStyle::None &&
      !selectedBackgroundView_) {
    ctx.setFillColor(selectionStyle_ == TableViewCellSelectionStyle::Blue
                         ? Color::rgb255(0, 122, 255, 0.25)
                         : Color::rgb255(217, 217, 217));
    ctx.fillRect(b);
  }
}

void TableViewCell::layoutSeparator() {
  auto* t = table();
  if (!t || t->separatorStyle() == TableViewCellSeparatorStyle::None) {
    // The line is hidden, not destroyed, so it can be shown again if the table's style changes or
    // the cell joins a table.
    if (separatorView_) separatorView_->setHidden(true);
    return;
  }
  if (!separatorView_) {
    separatorView_ = std::make_shared<View>();
    separatorView_->setUserInteractionEnabled(false);
  }
  // Just above the content view, so that an opaque content does not hide the
  // line, while views added to the cell itself stay in front of it.
  const auto& views = subviews();
  const auto content = std::find(views.begin(), views.end(), contentView_);
  // The subviews are touched only when the line is not directly after the content view, so a
  // layout pass that finds it in place leaves their order alone.
  if (content == views.end() || content + 1 == views.end() || *(content + 1) != separatorView_) {
    if (separatorView_->superview() == this) separatorView_->removeFromSuperview();
    insertSubviewAboveSubview(separatorView_, contentView_.get());
  }
  // One device pixel high, across the row from the table's inset.
  const Rect b = bounds();
  // At scale 2 the line is 0.5 high and starts at 43.5 in a 44-high row. Scales below 1 count as
  // 1, which also rules out a division by zero.
  const double line = 1.0 / std::max(1.0, Screen::mainScreen().scale());
  const EdgeInsets in = t->separatorInset();
  separatorView_->setHidden(false);
  separatorView_->setBackgroundColor(t->separatorColor());
  separatorView_->setFrame(
      Rect(in.left, b.height - line, std::max(0.0, b.width - in.left - in.right), line));
}

}  // namespace ui
