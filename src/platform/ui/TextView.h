#pragma once

#include <memory>
#include <string>

#include "platform/ui/ScrollView.h"
#include "platform/ui/TextUtf16.h"

namespace ui {

class TextView;

class TextViewDelegate : public virtual ScrollViewDelegate {
 public:
  virtual bool textViewShouldBeginEditing(TextView& view) {
    (void)view;
    return true;
  }
  virtual void textViewDidBeginEditing(TextView& view) { (void)view; }
  virtual bool textViewShouldEndEditing(TextView& view) {
    (void)view;
    return true;
  }
  virtual void textViewDidEndEditing(TextView& view) { (void)view; }
  // The range is in UTF-16 code units of the present text.
  virtual bool textViewShouldChangeTextInRangeReplacementText(TextView& view, const Range& range,
                                                              const std::string& text) {
    (void)view, (void)range, (void)text;
    return true;
  }
  virtual void textViewDidChange(TextView& view) { (void)view; }
};

// A scrolling, multi-line text input. Editing begins when it becomes first
// responder (a tap on an editable view does that), asking the delegate; each
// keystroke asks the delegate, then tells it and posts the platform's
// "UITextViewTextDidChangeNotification". Setting the text from code tells
// nobody. The content size follows the wrapped text. Main thread only.
class TextView : public ScrollView {
 public:
  static constexpr const char* kTextDidBeginEditingNotification =
      "UITextViewTextDidBeginEditingNotification";
  static constexpr const char* kTextDidChangeNotification = "UITextViewTextDidChangeNotification";
  static constexpr const char* kTextDidEndEditingNotification =
      "UITextViewTextDidEndEditingNotification";

  TextView();
  explicit TextView(const Rect& frame);
  ~TextView() override;

  const std::string& text() const { return text_; }
  void setText(std::string text);
  Font font() const { return font_; }
  void setFont(const Font& font);
  Color textColor() const { return textColor_; }
  void setTextColor(const Color& color);
  TextAlignment textAlignment() const { return alignment_; }
  void setTextAlignment(TextAlignment alignment);
  bool isEditable() const { return editable_; }
  void setEditable(bool editable);
  bool isSelectable() const { return selectable_; }
  void setSelectable(bool selectable) { selectable_ = selectable; }
  EdgeInsets textContainerInset() const { return textInset_; }
  void setTextContainerInset(const EdgeInsets& inset);
  TextAutocorrectionType autocorrectionType() const { return autocorrection_; }
  void setAutocorrectionType(TextAutocorrectionType type) { autocorrection_ = type; }
  TextAutocapitalizationType autocapitalizationType() const { return autocapitalization_; }
  void setAutocapitalizationType(TextAutocapitalizationType type) { autocapitalization_ = type; }
  KeyboardType keyboardType() const { return keyboardType_; }
  void setKeyboardType(KeyboardType type) { keyboardType_ = type; }
  ReturnKeyType returnKeyType() const { return returnKeyType_; }
  void setReturnKeyType(ReturnKeyType type) { returnKeyType_ = type; }
  std::shared_ptr<View> inputAccessoryView() const override { return accessory_; }
  void setInputAccessoryView(std::shared_ptr<View> view) { accessory_ = std::move(view); }
  // The most UTF-16 units typing or pasting may make the text (setText()
  // is not bound): what goes beyond is left out.
  static constexpr std::int64_t kDefaultMaximumLength = 10000;
  std::int64_t maximumLength() const { return maximumLength_; }
  void setMaximumLength(std::int64_t length) { maximumLength_ = length; }
  // The selection (UTF-16 units); typing replaces it. At the end by default.
  Range selectedRange() const;
  void setSelectedRange(const Range& range);
  std::weak_ptr<TextViewDelegate> delegate() const { return delegate_; }
  void setDelegate(std::weak_ptr<TextViewDelegate> delegate);

  // What the keyboard does; each returns whether the text changed.
  bool insertText(const std::string& text);
  bool deleteBackward();
  bool deleteForward();
  // The caret keys (the start and the end are those of the whole text): a
  // selection collapses to its start (backward, to the start) or its end.
  // False when the view is not editing or the caret stays where it is.
  bool moveCaret(CaretMove move);
  bool replaceTextInRange(const Range& range, const std::string& replacement);
  // Scrolling a range into view: headless, the start of the text stays shown.
  void scrollRangeToVisible(const Range& range) { (void)range; }

  bool canBecomeFirstResponder() const override { return editable_; }
  bool becomeFirstResponder() override;
  bool resignFirstResponder() override;
  bool isTextInput() const override { return editable_; }
  void touchesEnded(const Touches& touches) override;
  void layoutSubviews() override;
  void drawRect(gfx::GraphicsContext& context, const Rect& rect) override;

 protected:
  void didBecomeFirstResponder() override;
  void didResignFirstResponder() override;

 private:
  void changed();
  void updateContentSize();

  std::string text_;
  Font font_ = Font::system(12);
  Color textColor_ = Color::black();
  TextAlignment alignment_ = TextAlignment::Left;
  bool editable_ = true;
  bool selectable_ = true;
  EdgeInsets textInset_{8, 0, 8, 0};
  TextAutocorrectionType autocorrection_ = TextAutocorrectionType::Default;
  TextAutocapitalizationType autocapitalization_ = TextAutocapitalizationType::Sentences;
  KeyboardType keyboardType_ = KeyboardType::Default;
  ReturnKeyType returnKeyType_ = ReturnKeyType::Default;
  std::shared_ptr<View> accessory_;
  std::optional<Range> selection_;
  std::weak_ptr<TextViewDelegate> delegate_;
  std::int64_t maximumLength_ = kDefaultMaximumLength;
};

}  // namespace ui
