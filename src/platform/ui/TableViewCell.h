#pragma once

#include <memory>
#include <string>

#include "platform/ui/View.h"

namespace ui {

class Button;
class ImageView;
class Label;
class TableView;

// One row of a table: a content view with the standard text label, detail
// label (the value-1, value-2 and subtitle styles) and image view, an
// accessory (disclosure indicator, checkmark, detail button or a custom
// view) and the row's selected and highlighted looks. Selection and highlight
// are passed on to the highlightable views inside the content view. A cell
// given back to the table's reuse queue is prepared for reuse when it is
// handed out again. Main thread only.
class TableViewCell : public View {
 public:
  explicit TableViewCell(TableViewCellStyle style = TableViewCellStyle::Default,
                         std::string reuseIdentifier = {});
  ~TableViewCell() override;

  const std::string& reuseIdentifier() const { return reuseIdentifier_; }
  TableViewCellStyle style() const { return style_; }
  std::shared_ptr<View> contentView() const { return contentView_; }
  std::shared_ptr<Label> textLabel();
  // Null for the default style, which has no detail label.
  std::shared_ptr<Label> detailTextLabel();
  std::shared_ptr<ImageView> imageView();

  TableViewCellAccessoryType accessoryType() const { return accessoryType_; }
  void setAccessoryType(TableViewCellAccessoryType type);
  std::shared_ptr<View> accessoryView() const { return accessoryView_; }
  void setAccessoryView(std::shared_ptr<View> view);
  TableViewCellAccessoryType editingAccessoryType() const { return editingAccessoryType_; }
  void setEditingAccessoryType(TableViewCellAccessoryType type);
  std::shared_ptr<View> editingAccessoryView() const { return editingAccessoryView_; }
  void setEditingAccessoryView(std::shared_ptr<View> view);
  TableViewCellSelectionStyle selectionStyle() const { return selectionStyle_; }
  void setSelectionStyle(TableViewCellSelectionStyle style);
  std::shared_ptr<View> selectedBackgroundView() const { return selectedBackgroundView_; }
  void setSelectedBackgroundView(std::shared_ptr<View> view);
  std::shared_ptr<View> backgroundView() const { return backgroundView_; }
  void setBackgroundView(std::shared_ptr<View> view);
  int indentationLevel() const { return indentationLevel_; }
  void setIndentationLevel(int level);
  double indentationWidth() const { return indentationWidth_; }
  void setIndentationWidth(double width);

  bool isSelected() const { return selected_; }
  void setSelected(bool selected) { setSelectedAnimated(selected, false); }
  virtual void setSelectedAnimated(bool selected, bool animated);
  bool isHighlighted() const { return highlighted_; }
  void setHighlighted(bool highlighted) { setHighlightedAnimated(highlighted, false); }
  virtual void setHighlightedAnimated(bool highlighted, bool animated);
  bool isEditing() const { return editing_; }
  void setEditing(bool editing) { setEditingAnimated(editing, false); }
  virtual void setEditingAnimated(bool editing, bool animated);
  bool showingDeleteConfirmation() const { return deleteButton_ != nullptr; }

  // Called when the cell comes out of the reuse queue; the default clears the
  // highlight, the selection and the editing state.
  virtual void prepareForReuse();

  void layoutSubviews() override;
  void drawRect(gfx::GraphicsContext& context, const Rect& rect) override;

  // Used by the table: the swipe-to-delete button (`title`) and the
  // editing control; the accessory's detail button.
  void showDeleteConfirmation(const std::string& title);
  void hideDeleteConfirmation();
  std::shared_ptr<Button> deleteConfirmationButton() const { return deleteButton_; }
  std::shared_ptr<View> editingControl() const { return editingControl_; }
  std::shared_ptr<Button> accessoryButton() const { return accessoryButton_; }
  // Whether the row shows the editing control (set by the table).
  void setShowsEditingControl(bool shows);

 private:
  TableView* table() const;
  void passHighlightToContent();
  void rebuildAccessory();
  double accessoryWidth() const;
  // The line under the row, as the table draws it (none when it draws none).
  void layoutSeparator();

  std::string reuseIdentifier_;
  TableViewCellStyle style_;
  std::shared_ptr<View> contentView_;
  std::shared_ptr<Label> textLabel_;
  std::shared_ptr<Label> detailTextLabel_;
  std::shared_ptr<ImageView> imageView_;
  TableViewCellAccessoryType accessoryType_ = TableViewCellAccessoryType::None;
  std::shared_ptr<View> accessoryView_;
  TableViewCellAccessoryType editingAccessoryType_ = TableViewCellAccessoryType::None;
  std::shared_ptr<View> editingAccessoryView_;
  std::shared_ptr<View> shownAccessory_;  // the accessory view on screen now
  std::shared_ptr<Button> accessoryButton_;
  TableViewCellSelectionStyle selectionStyle_ = TableViewCellSelectionStyle::Default;
  std::shared_ptr<View> selectedBackgroundView_;
  std::shared_ptr<View> backgroundView_;
  int indentationLevel_ = 0;
  double indentationWidth_ = 10;
  bool selected_ = false;
  bool highlighted_ = false;
  bool editing_ = false;
  bool showsEditingControl_ = false;
  std::shared_ptr<Button> deleteButton_;
  std::shared_ptr<View> editingControl_;
  std::shared_ptr<View> separatorView_;
};

}  // namespace ui
