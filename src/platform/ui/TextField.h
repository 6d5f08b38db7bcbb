#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Control.h"
#include "platform/ui/TextUtf16.h"

namespace ui {

class TextField;

class TextFieldDelegate {
 public:
  virtual ~TextFieldDelegate() = default;
  virtual bool textFieldShouldBeginEditing(TextField& field) {
    (void)field;
    return true;
  }
  virtual void textFieldDidBeginEditing(TextField& field) { (void)field; }
  virtual bool textFieldShouldEndEditing(TextField& field) {
    (void)field;
    return true;
  }
  virtual void textFieldDidEndEditing(TextField& field) { (void)field; }
  // The range is in UTF-16 code units of the present text.
  virtual bool textFieldShouldChangeCharactersInRangeReplacementString(
      TextField& field, const Range& range, const std::string& replacement) {
    (void)field, (void)range, (void)replacement;
    return true;
  }
  virtual bool textFieldShouldClear(TextField& field) {
    (void)field;
    return true;
  }
  virtual bool textFieldShouldReturn(TextField& field) {
    (void)field;
    return true;
  }
};

// A one-line text input. Editing begins when it becomes first responder (a
// tap does that), asking the delegate first; every keystroke asks the
// delegate about the change, then sends the editing-changed event and the
// platform's "UITextFieldTextDidChangeNotification". Setting the text from
// code asks and tells nobody. Main thread only.
class TextField : public Control {
 public:
  static constexpr const char* kTextDidBeginEditingNotification =
      "UITextFieldTextDidBeginEditingNotification";
  static constexpr const char* kTextDidChangeNotification = "UITextFieldTextDidChangeNotification";
  static constexpr const char* kTextDidEndEditingNotification =
      "UITextFieldTextDidEndEditingNotification";

  TextField();
  explicit TextField(const Rect& frame);
  ~TextField() override;

  const std::string& text() const { return text_; }
  void setText(std::string text);
  const std::string& placeholder() const { return placeholder_; }
  void setPlaceholder(std::string placeholder);
  Font font() const { return font_; }
  void setFont(const Font& font);
  Color textColor() const { return textColor_; }
  void setTextColor(const Color& color);
  TextAlignment textAlignment() const { return alignment_; }
  void setTextAlignment(TextAlignment alignment);
  // Room kept free before the text (a search field's magnifier glass).
  double leadingInset() const { return leadingInset_; }
  void setLeadingInset(double inset);
  TextBorderStyle borderStyle() const { return borderStyle_; }
  void setBorderStyle(TextBorderStyle style);
  TextFieldViewMode clearButtonMode() const { return clearButtonMode_; }
  void setClearButtonMode(TextFieldViewMode mode) { clearButtonMode_ = mode; }
  bool clearsOnBeginEditing() const { return clearsOnBeginEditing_; }
  void setClearsOnBeginEditing(bool on) { clearsOnBeginEditing_ = on; }
  bool isSecureTextEntry() const { return secure_; }
  void setSecureTextEntry(bool secure);
  KeyboardType keyboardType() const { return keyboardType_; }
  void setKeyboardType(KeyboardType type) { keyboardType_ = type; }
  ReturnKeyType returnKeyType() const { return returnKeyType_; }
  void setReturnKeyType(ReturnKeyType type) { returnKeyType_ = type; }
  TextAutocorrectionType autocorrectionType() const { return autocorrection_; }
  void setAutocorrectionType(TextAutocorrectionType type) { autocorrection_ = type; }
  TextAutocapitalizationType autocapitalizationType() const { return autocapitalization_; }
  void setAutocapitalizationType(TextAutocapitalizationType type) { autocapitalization_ = type; }
  std::shared_ptr<View> inputAccessoryView() const override { return accessory_; }
  void setInputAccessoryView(std::shared_ptr<View> view) { accessory_ = std::move(view); }
  std::weak_ptr<TextFieldDelegate> delegate() const { return delegate_; }
  void setDelegate(std::weak_ptr<TextFieldDelegate> delegate) { delegate_ = std::move(delegate); }
  bool isEditing() const { return isFirstResponder(); }

  // The most UTF-16 units typing or pasting may make the text (setText()
  // is not bound): what goes beyond is left out.
  static constexpr std::int64_t kDefaultMaximumLength = 1000;
  std::int64_t maximumLength() const { return maximumLength_; }
  void setMaximumLength(std::int64_t length) { maximumLength_ = length; }

  // The selection (UTF-16 units); typing replaces it. A caret (length 0) at
  // the end by default and after setText().
  Range selectedRange() const;
  void setSelectedRange(const Range& range);

  // What the keyboard does: type a text at the caret, delete the character
  // before or after it, replace a range (paste), press return, tap the clear
  // button. Each returns whether the text changed (return: whether it was
  // allowed). Deleting asks the delegate about the change as typing does.
  bool insertText(const std::string& text);
  bool deleteBackward();
  bool deleteForward();
  // The caret keys: a selection collapses to its start (backward, to the
  // start) or its end. False when the field is not editing or the caret
  // stays where it is.
  bool moveCaret(CaretMove move);
  bool replaceTextInRange(const Range& range, const std::string& replacement);
  bool returnKeyPressed();
  bool clearButtonTapped();

  bool canBecomeFirstResponder() const override;
  bool becomeFirstResponder() override;
  bool resignFirstResponder() override;
  bool isTextInput() const override { return true; }
  void touchesEnded(const Touches& touches) override;
  void drawRect(gfx::GraphicsContext& context, const Rect& rect) override;
  std::optional<Color> appearanceTintColor() const override;
  Size sizeThatFits(const Size& size) const override;

 protected:
  void didBecomeFirstResponder() override;
  void didResignFirstResponder() override;

 private:
  void changed();

  std::string text_;
  // The selection; none: a caret at the end of the text.
  std::optional<Range> selection_;
  std::string placeholder_;
  Font font_ = Font::system(17);
  Color textColor_ = Color::black();
  TextAlignment alignment_ = TextAlignment::Left;
  TextBorderStyle borderStyle_ = TextBorderStyle::None;
  double leadingInset_ = 0;
  TextFieldViewMode clearButtonMode_ = TextFieldViewMode::Never;
  bool clearsOnBeginEditing_ = false;
  bool secure_ = false;
  KeyboardType keyboardType_ = KeyboardType::Default;
  ReturnKeyType returnKeyType_ = ReturnKeyType::Default;
  TextAutocorrectionType autocorrection_ = TextAutocorrectionType::Default;
  TextAutocapitalizationType autocapitalization_ = TextAutocapitalizationType::Sentences;
  std::shared_ptr<View> accessory_;
  std::weak_ptr<TextFieldDelegate> delegate_;
  std::int64_t maximumLength_ = kDefaultMaximumLength;
};

}  // namespace ui
