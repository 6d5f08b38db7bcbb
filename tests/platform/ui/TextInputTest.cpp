// Text fields, text views, search bars and the search display controller;
// the first responder and the keyboard notifications.
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "UiTestSupport.h"
#include "platform/base/NotificationCenter.h"
#include "platform/gfx/RecordingContext.h"
#include "platform/ui/Action.h"
#include "platform/ui/Appearance.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/SearchDisplayController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextUtf16.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/Types.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"

namespace uitest {
namespace {

using namespace ui;
namespace t = ui::testing;

// Each test builds real controls, puts them in a window through the fixture, drives them with
// simulated typing and taps or with direct calls, and then checks text, focus, notifications,
// recorded drawing or snapshot pixels. SetUp makes a plain controller and its window, and add
// hangs a view into that controller's view. The search display tests put a SearchScreen in the
// window instead, which logs its delegate calls in one list so that their order can be compared.
// Caret and editing calls need the control to be first responder, so tests take the focus before
// they edit.
class TextInputTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    controller = std::make_shared<ViewController>();
    window = showInWindow(controller);
  }
  // Hands back the same pointer with its concrete type, so a test can create, attach and keep a
  // view in one expression. The view goes into the fixture's own controller, even after a test has
  // replaced the window with another screen's.
  template <class T>
  std::shared_ptr<T> add(std::shared_ptr<T> view) {
    controller->view()->addSubview(view);
    return view;
  }
  std::shared_ptr<ViewController> controller;
  std::shared_ptr<Window> window;
};

TEST_F(TextInputTest, Utf16RangesCountSurrogatePairsAsTwoUnits) {
  EXPECT_EQ(utf16Length("abc"), 3);
  // The ü takes two bytes in UTF-8 but one UTF-16 unit, so the count is 6 where a byte count would
  // give 7.
  EXPECT_EQ(utf16Length("Zürich"), 6);
  // One unit for each letter and two for the emoji make 4, although the string holds six bytes.
  EXPECT_EQ(utf16Length("a\U0001F600b"), 4);
  // The range starts at unit 1 and is two units long, which is exactly the emoji, so only the two
  // letters stay around the x.
  EXPECT_EQ(replaceUtf16Range("a\U0001F600b", {1, 2}, "x"), "axb");
  EXPECT_EQ(replaceUtf16Range("abc", {2, 10}, "Z"), "abZ") << "a range past the end is cut";
  EXPECT_EQ(utf16Prefix("a\U0001F600b", 2), "a") << "half a pair is not taken";
  // The bytes 0xFF and 0xFE can't occur in valid UTF-8. Counting them instead of failing keeps a
  // length defined for any string.
  EXPECT_EQ(utf16Length("\xff\xfe"), 2) << "malformed bytes count one each";
}

TEST_F(TextInputTest, TrimmingTakesUnicodeWhiteSpaceAndLineBreaksFromBothEnds) {
  struct Case {
    const char* in;
    const char* out;
  };
  // Inner spaces stay, and a text made only of white space becomes empty. The last case is a lone
  // byte A0, which is not the no-break space (C2 A0 in UTF-8), so the trimming has to decode
  // characters rather than compare single bytes.
  for (const Case& c : std::vector<Case>{
           {"  Tapas bars \n", "Tapas bars"},
           {"\t\r\n", ""},
           {"", ""},
           {"\u00a0Caf\u00e9\u3000", "Caf\u00e9"},
           {"a  b", "a  b"},
           {"\u2028x\u2029", "x"},
           {"\xa0x", "\xa0x"},
       }) {
    EXPECT_EQ(trimmedWhitespaceAndNewlines(c.in), c.out) << c.in;
  }
}

TEST_F(TextInputTest, DelegateLimitsTheLengthAndReturnClosesTheKeyboard) {
  // A password field that accepts at most 20 UTF-16 units (as a sign-up form does).
  struct Limit : TextFieldDelegate {
    // The field asks before it makes the change, so f.text() is still the old text and the
    // replaced range has to be subtracted. At 20 units, typing one more gives 20 + 1 - 0 = 21 and
    // is refused, while typing over one selected unit gives 20 + 1 - 1 = 20 and is accepted. A
    // deletion passes an empty string and only lowers the sum.
    bool textFieldShouldChangeCharactersInRangeReplacementString(TextField& f, const Range& r,
                                                                 const std::string& s) override {
      return utf16Length(f.text()) + utf16Length(s) - r.length <= 20;
    }
    bool textFieldShouldReturn(TextField& f) override {
      // The delegate gives up the focus itself. The test relies on this for the focus to be gone
      // after Return, while the exit event is still counted once.
      f.resignFirstResponder();
      return true;
    }
  };
  auto limit = std::make_shared<Limit>();
  auto field = add(std::make_shared<TextField>(Rect(20, 100, 280, 30)));
  field->setDelegate(limit);
  // The control event and the notification below add to the same changes counter, so one accepted
  // keystroke counts twice.
  int changes = 0, exits = 0;
  field->addTargetActionForControlEvents(makeAction("changed:", [&](Object*) { ++changes; }),
                                         kControlEventEditingChanged);
  field->addTargetActionForControlEvents(makeAction("exit:", [&](Object*) { ++exits; }),
                                         kControlEventEditingDidEndOnExit);
  auto observer = base::NotificationCenter::defaultCenter().addObserver(
      TextField::kTextDidChangeNotification, field.get(),
      [&](const base::Notification&) { ++changes; });

  // The text has 23 characters. The delegate refuses X, Y and Z, yet typeText still reports
  // success, so the cut shows only in the text that is left.
  ASSERT_TRUE(t::typeText(*field, "12345678901234567890XYZ"));
  EXPECT_EQ(field->text(), "12345678901234567890");
  EXPECT_EQ(changes, 40) << "twenty accepted keystrokes, each an event and a notification";
  ASSERT_TRUE(t::clearText(*field));
  ASSERT_TRUE(t::typeText(*field,
                          "\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600"
                          "\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600"));
  // Ten emoji make 20 units. The eleventh would make 22, so it is refused whole and no half of it
  // is added.
  EXPECT_EQ(utf16Length(field->text()), 20) << "ten pairs fit, the eleventh does not";
  EXPECT_TRUE(field->isFirstResponder());
  ASSERT_TRUE(t::pressReturn(*field));
  EXPECT_FALSE(field->isFirstResponder());
  EXPECT_EQ(exits, 1);
  field->setText("from code");  // tells nobody
  EXPECT_EQ(field->text(), "from code");
}

// Typing and pasting keep a text to its field's limit (a sensible one when
// the field gives none): what goes beyond is left out, a character never
// split; deleting is always allowed. A text set from code is not bound.
TEST_F(TextInputTest, TypingAndPastingKeepTheTextWithinTheFieldsLimit) {
  // Neither control gets a delegate here, so the maximum length alone decides what is left out.
  auto field = add(std::make_shared<TextField>(Rect(20, 100, 280, 30)));
  auto view = add(std::make_shared<TextView>(Rect(20, 140, 280, 200)));
  EXPECT_EQ(field->maximumLength(), TextField::kDefaultMaximumLength);
  EXPECT_EQ(view->maximumLength(), TextView::kDefaultMaximumLength);
  const std::string pasted(100000, 'q');
  const std::string emoji = "\U0001F600";
  struct Case {
    const char* name;
    std::int64_t limit;  // 0: the default
    std::string first, second;
    // A length of -1 means that the limit in force is expected. With the default limits this holds
    // only as long as neither default is above the 100,000 letters pasted.
    std::int64_t length;  // UTF-16 units after both
  };
  // With a limit of 5, "abc" and then "defgh" leave "abcde". After "abcd" an emoji would make 6
  // units, so with a limit of 5 it is dropped and 4 remain, while a limit of 6 takes it.
  const Case cases[] = {
      {"100,000 letters pasted", 0, pasted, "", -1}, {"typing at a full text", 5, "abcde", "f", 5},
      {"a pasted text cut", 5, "abc", "defgh", 5},   {"a pair never split", 5, "abcd", emoji, 4},
      {"a pair that fits", 6, "abcd", emoji, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both controls run through the same cases, since each has its own maximum length and default.
    // They take turns as first responder, the one taking the focus from the other.
    for (const bool isField : {true, false}) {
      SCOPED_TRACE(isField ? "text field" : "text view");
      const std::int64_t limit = c.limit > 0 ? c.limit
                                             : (isField ? TextField::kDefaultMaximumLength
                                                        : TextView::kDefaultMaximumLength);
      const std::int64_t expected = c.length >= 0 ? c.length : limit;
      std::string text;
      if (isField) {
        // Emptying the text first keeps the previous case's characters from counting against the
        // new limit.
        field->setText("");
        field->setMaximumLength(limit);
        ASSERT_TRUE(field->becomeFirstResponder());
        field->insertText(c.first);
        // The result is not checked, because in some cases this second text is refused in full and
        // in others it is taken in part or whole.
        field->insertText(c.second);
        text = field->text();
      } else {
        view->setText("");
        view->setMaximumLength(limit);
        ASSERT_TRUE(view->becomeFirstResponder());
        view->insertText(c.first);
        view->insertText(c.second);
        text = view->text();
      }
      EXPECT_EQ(utf16Length(text), expected);
      // Here size() counts bytes, so this compares the whole result with the start of the joined
      // input. Together with the length check it shows that characters were dropped only from the
      // end, and none from the middle.
      EXPECT_EQ(text, (c.first + c.second).substr(0, text.size()));
    }
  }
  // Deleting at a full text, and a text set from code beyond the limit.
  ASSERT_TRUE(field->becomeFirstResponder());
  field->setMaximumLength(3);
  // Six letters set from code stay, although the limit is now 3.
  field->setText("abcdef");
  EXPECT_EQ(field->text(), "abcdef");
  EXPECT_FALSE(field->insertText("g"));
  // One deletion takes the text from six letters to five, still above the limit of 3. Deleting
  // must work there, or a user could never shorten such a text.
  EXPECT_TRUE(field->deleteBackward());
  EXPECT_EQ(field->text(), "abcde");
}

TEST_F(TextInputTest, CaretKeysMoveTheCaretAndTypingAndDeletingHappenAtIt) {
  // Each case: a start text (the caret at its end), then keys; "<" ">" move
  // back and forward, "^" "$" to the start and the end, "B" deletes
  // backwards, "D" forwards, anything else is typed.
  struct Case {
    const char* start;
    const char* keys;
    const char* text;
    std::int64_t caret;
  };
  auto field = add(std::make_shared<TextField>(Rect(10, 10, 200, 30)));
  ASSERT_TRUE(field->becomeFirstResponder());
  // In "<<D" the caret goes from 3 to 1 and b is deleted, which leaves "ac" with the caret at 1.
  // In "^BD" the B has nothing before the caret and changes nothing, then D takes the a. In the
  // last case the caret goes 0, 1, 3 over the pair, and typing x ends at 4.
  for (const Case& c : std::vector<Case>{
           {"abc", "<<D", "ac", 1},
           {"abc", "<<B", "bc", 0},
           {"bc", "^a", "abc", 1},
           {"abc", "^$x", "abcx", 4},
           {"abc", "^<", "abc", 0},
           {"abc", ">D", "abc", 3},
           {"abc", "^BD", "bc", 0},
           // A surrogate pair is one character for the caret and for deleting.
           {"a\U0001F600b", "<<", "a\U0001F600b", 1},
           {"a\U0001F600b", "<<D", "ab", 1},
           {"a\U0001F600b", "<B", "ab", 1},
           {"a\U0001F600b", "^>>x", "a\U0001F600xb", 4},
       }) {
    // Setting the text puts the caret back at the end, so one focused field can serve all the
    // cases without state left from the one before.
    field->setText(c.start);
    for (const char* k = c.keys; *k; ++k) {
      switch (*k) {
        case '<':
          field->moveCaret(CaretMove::Backward);
          break;
        case '>':
          field->moveCaret(CaretMove::Forward);
          break;
        case '^':
          field->moveCaret(CaretMove::ToStart);
          break;
        case '$':
          field->moveCaret(CaretMove::ToEnd);
          break;
        case 'B':
          // The result of this and the other keys is ignored on purpose: several cases press a key
          // at the edge of the text, where nothing can happen.
          field->deleteBackward();
          break;
        case 'D':
          field->deleteForward();
          break;
        default:
          field->insertText(std::string(1, *k));
          break;
      }
    }
    EXPECT_EQ(field->text(), c.text) << c.start << " + " << c.keys;
    // The caret is a selection of length 0, and its place is counted in UTF-16 units, not in
    // characters or bytes.
    EXPECT_EQ(field->selectedRange(), (Range{c.caret, 0})) << c.start << " + " << c.keys;
  }
}

TEST_F(TextInputTest, DeletingAfterTheCaretAsksTheDelegateAboutThatRange) {
  struct Recorder : TextFieldDelegate {
    bool textFieldShouldChangeCharactersInRangeReplacementString(TextField&, const Range& r,
                                                                 const std::string& s) override {
      // Keeps each range the field asks about and the latest replacement, then answers with allow,
      // which starts as false so that the first deletion is refused.
      asked.push_back(r);
      replacement = s;
      return allow;
    }
    std::vector<Range> asked;
    // Starts as a question mark so that the empty string expected later can only have come from a
    // call by the field.
    std::string replacement = "?";
    bool allow = false;
  };
  auto recorder = std::make_shared<Recorder>();
  auto field = add(std::make_shared<TextField>(Rect(10, 10, 200, 30)));
  field->setDelegate(recorder);
  field->setText("list");
  ASSERT_TRUE(field->becomeFirstResponder());
  field->moveCaret(CaretMove::ToStart);
  EXPECT_FALSE(field->deleteForward()) << "a refused change is not made";
  EXPECT_EQ(field->text(), "list");
  // With the caret at 0, deleting forwards asks about the one unit after it, the "l", with an
  // empty replacement.
  EXPECT_EQ(recorder->asked, (std::vector<Range>{{0, 1}}));
  EXPECT_EQ(recorder->replacement, "");
  // The delegate would now agree, so the false returned below must come from the missing text
  // after the caret. The count of one question shows that the delegate was not even asked.
  recorder->allow = true;
  field->moveCaret(CaretMove::ToEnd);
  EXPECT_FALSE(field->deleteForward()) << "nothing after the caret";
  EXPECT_EQ(recorder->asked.size(), 1u);
  // Without the focus the caret keys do nothing.
  ASSERT_TRUE(field->resignFirstResponder());
  EXPECT_FALSE(field->moveCaret(CaretMove::ToStart));
  // The caret stayed at 4, the end of "list", both when the focus was given up and when the move
  // was refused.
  EXPECT_EQ(field->selectedRange(), (Range{4, 0}));
}

TEST_F(TextInputTest, TextViewCaretKeysMoveWithinTheWholeText) {
  auto view = add(std::make_shared<TextView>(Rect(10, 50, 200, 100)));
  view->setText("one\ntwo");
  ASSERT_TRUE(view->becomeFirstResponder());
  EXPECT_TRUE(view->moveCaret(CaretMove::ToStart));
  // Deleting the first letter leaves "ne" on the first line. One step forward puts the caret after
  // the n, where the x goes in.
  EXPECT_TRUE(view->deleteForward());
  EXPECT_TRUE(view->moveCaret(CaretMove::Forward));
  view->insertText("x");
  EXPECT_EQ(view->text(), "nxe\ntwo");
  EXPECT_TRUE(view->moveCaret(CaretMove::ToEnd));
  EXPECT_FALSE(view->moveCaret(CaretMove::Forward));
  // The changed text has 7 units, with the line break counted as one. The caret crosses from one
  // line to the next like any other character.
  EXPECT_EQ(view->selectedRange(), (Range{7, 0}));
}

TEST_F(TextInputTest, ATextViewBeingEditedShowsItsCaretAtTheTextBeforeIt) {
  auto view = add(std::make_shared<TextView>(Rect(10, 50, 200, 100)));
  // The tint is set to a known colour because the search for the caret below goes by it.
  view->setTintColor(Color::rgb255(0, 122, 255));
  // The caret: a fill two points wide in the tint, or nothing.
  const auto caret = [&]() -> std::optional<Rect> {
    gfx::RecordingContext recording(200, 100);
    // Drawing straight into a recording avoids comparing pixels and gives the caret's exact
    // rectangle.
    view->drawRect(recording, view->bounds());
    for (const auto& call : recording.callsOf(gfx::RecordingContext::Kind::Fill)) {
      // Both the width and the colour must match exactly. If the caret were drawn with another
      // width, this would report that there is none.
      if (call.bounds.width == 2 && call.color == Color::rgb255(0, 122, 255)) return call.bounds;
    }
    return std::nullopt;
  };
  view->setText("one");
  EXPECT_FALSE(caret()) << "not being edited";
  ASSERT_TRUE(view->becomeFirstResponder());
  ASSERT_TRUE(view->moveCaret(CaretMove::ToStart));
  const auto atStart = caret();
  ASSERT_TRUE(atStart) << "an empty place to type shows where the text goes";
  ASSERT_TRUE(view->moveCaret(CaretMove::ToEnd));
  const auto atEnd = caret();
  ASSERT_TRUE(atEnd);
  // The three letters must move the caret by more than ten points, without tying the test to the
  // font's exact widths.
  EXPECT_GT(atEnd->x, atStart->x + 10) << "after \"one\"";
  EXPECT_EQ(atEnd->y, atStart->y);
  // On the next line after a line break, back at the left.
  view->insertText("\n");
  const auto nextLine = caret();
  ASSERT_TRUE(nextLine);
  EXPECT_GT(nextLine->y, atEnd->y);
  EXPECT_EQ(nextLine->x, atStart->x);
  ASSERT_TRUE(view->resignFirstResponder());
  EXPECT_FALSE(caret());
}

TEST_F(TextInputTest, KeyboardShowsForTheFirstInputAndHidesWhenTheLastLetsGo) {
  std::vector<std::string> notes;
  std::vector<double> heights;
  auto& center = base::NotificationCenter::defaultCenter();
  std::vector<base::ObserverToken> tokens;
  for (const char* name : {Keyboard::kWillShowNotification, Keyboard::kDidShowNotification,
                           Keyboard::kWillHideNotification, Keyboard::kDidHideNotification}) {
    // A null object leaves the sender open, and the lambda keeps the order of the names and the
    // end height sent with each.
    tokens.push_back(
        center.addObserver(name, nullptr, [&notes, &heights](const base::Notification& n) {
          notes.push_back(n.name);
          // The user info is dereferenced without a check, so each of the four notifications has
          // to carry it with an end frame.
          heights.push_back((*n.userInfo)[Keyboard::kFrameEndUserInfoKey]["height"].get<double>());
        }));
  }
  auto a = add(std::make_shared<TextField>(Rect(20, 100, 280, 30)));
  auto b = add(std::make_shared<TextField>(Rect(20, 140, 280, 30)));
  auto accessory = std::make_shared<View>(Rect(0, 0, 320, 50));
  b->setInputAccessoryView(accessory);
  ASSERT_TRUE(t::tap(*a));
  EXPECT_TRUE(a->isFirstResponder());
  EXPECT_TRUE(Keyboard::isVisible());
  // The keyboard fills the bottom 216 points of a 568 point high window, so its top is at 352.
  EXPECT_EQ(Keyboard::frame(), Rect(0, 568 - 216, 320, 216));
  ASSERT_TRUE(t::tap(*b));
  EXPECT_TRUE(b->isFirstResponder());
  EXPECT_FALSE(a->isFirstResponder());
  EXPECT_EQ(notes, (std::vector<std::string>{Keyboard::kWillShowNotification,
                                             Keyboard::kDidShowNotification}))
      << "moving between fields keeps the keyboard";
  // The call goes to the controller's view, not to the field, and finds the first responder among
  // the views below it.
  EXPECT_TRUE(controller->view()->endEditing(false));
  EXPECT_FALSE(Keyboard::isVisible());
  ASSERT_EQ(notes.size(), 4u);
  EXPECT_EQ(notes[2], Keyboard::kWillHideNotification);
  EXPECT_EQ(heights.front(), 216);

  // A field that refuses to end editing keeps the keyboard unless forced.
  struct Stubborn : TextFieldDelegate {
    bool textFieldShouldEndEditing(TextField&) override { return false; }
  };
  auto stubborn = std::make_shared<Stubborn>();
  // This delegate is set only now, because with it the unforced endEditing above would have been
  // refused.
  b->setDelegate(stubborn);
  ASSERT_TRUE(t::tap(*b));
  EXPECT_FALSE(controller->view()->endEditing(false));
  EXPECT_TRUE(b->isFirstResponder());
  // The second field has an accessory view 50 points high, so the height announced is 216 + 50 =
  // 266. The first field had none and gave 216.
  EXPECT_EQ(heights.back(), 266) << "the accessory bar rides on the keyboard";
  // Forcing goes past the delegate's refusal, and the keyboard goes with the focus.
  EXPECT_TRUE(controller->view()->endEditing(true));
  EXPECT_FALSE(b->isFirstResponder());
  EXPECT_FALSE(Keyboard::isVisible());
}

// Nothing draws a keyboard: the accessory bar of the input being edited
// lies over its window's foot, where a tap reaches it, while it is edited.
TEST_F(TextInputTest, TheAccessoryBarOfTheEditedInputShowsAtTheWindowsFoot) {
  auto plain = add(std::make_shared<TextField>(Rect(20, 100, 280, 30)));
  auto note = add(std::make_shared<TextView>(Rect(0, 140, 320, 120)));
  auto bar = std::make_shared<View>(Rect(0, 0, 320, 44));
  int taps = 0;
  auto save = std::make_shared<Button>(Rect(260, 0, 60, 44), ButtonType::Custom);
  save->addTargetActionForControlEvents(makeAction("save", [&taps](Object*) { ++taps; }),
                                        kControlEventTouchUpInside);
  bar->addSubview(save);
  note->setInputAccessoryView(bar);

  ASSERT_TRUE(t::tap(*plain));
  // The focused field has no accessory view of its own, so the bar of the other input must stay
  // out of the window.
  EXPECT_FALSE(bar->superview());
  ASSERT_TRUE(t::tap(*note));
  ASSERT_EQ(bar->superview(), window.get()) << "the bar is not shown";
  // The bar keeps its 44 points of height and is moved to y = 524, against the window's lower
  // edge.
  EXPECT_EQ(bar->frame(), Rect(0, 568 - 44, 320, 44));
  // The button can be reached only through the bar in the window, so this also shows that the bar
  // takes touches.
  ASSERT_TRUE(t::tap(*save));
  EXPECT_EQ(taps, 1);
  ASSERT_TRUE(t::tap(*plain));
  EXPECT_FALSE(bar->superview()) << "the bar stayed for another input";
  ASSERT_TRUE(t::tap(*note));
  EXPECT_TRUE(controller->view()->endEditing(true));
  EXPECT_FALSE(bar->superview()) << "the bar stayed after the editing";

  // An input that takes the focus before it reaches the window (a table row
  // being reloaded) gets its bar once it is there.
  auto row = std::make_shared<TextView>(Rect(0, 300, 320, 60));
  row->setInputAccessoryView(bar);
  // Taking the focus works outside a window, but there is no foot yet to lay the bar on, so it has
  // no superview until the view is added.
  ASSERT_TRUE(row->becomeFirstResponder());
  EXPECT_FALSE(bar->superview());
  add(row);
  // The run loop has to turn once before the check, since the bar need not be placed within the
  // call that adds the input.
  t::pump();
  EXPECT_EQ(bar->superview(), window.get()) << "the bar did not follow the input";
  EXPECT_TRUE(row->resignFirstResponder());
  EXPECT_FALSE(bar->superview());
}

TEST_F(TextInputTest, TextViewEditsAtItsSelectionAndGrowsItsContent) {
  struct Notes : TextViewDelegate {
    std::vector<std::string> calls;
    void textViewDidBeginEditing(TextView&) override { calls.push_back("begin"); }
    void textViewDidChange(TextView&) override { calls.push_back("change"); }
    void textViewDidEndEditing(TextView&) override { calls.push_back("end"); }
  };
  auto notes = std::make_shared<Notes>();
  auto view = add(std::make_shared<TextView>(Rect(0, 100, 320, 60)));
  view->setFont(Font::system(15));
  view->setDelegate(notes);
  ASSERT_TRUE(t::typeText(*view, "Hello"));
  // Moves the caret to the start. The four units of "Oh. " leave it at 4, so the deletion that
  // follows takes the space and gives "Oh.Hello".
  view->setSelectedRange({0, 0});
  view->insertText("Oh. ");
  EXPECT_EQ(view->text(), "Oh. Hello");
  view->deleteBackward();
  EXPECT_EQ(view->text(), "Oh.Hello");
  const double oneLine = view->contentSize().height;
  // The text has 8 units at this point, so this is its end.
  view->setSelectedRange({8, 0});
  ASSERT_TRUE(t::typeText(*view, "\nsecond line\nthird line"));
  // Three lines must be higher than twice the single line, so the content grows with each line
  // break and not just once.
  EXPECT_GT(view->contentSize().height, oneLine * 2);
  EXPECT_TRUE(view->resignFirstResponder());
  EXPECT_EQ(notes->calls.front(), "begin");
  EXPECT_EQ(notes->calls.back(), "end");
  view->setEditable(false);
  // A text view that can't be edited refuses the focus, so no keyboard would come up for it.
  EXPECT_FALSE(view->becomeFirstResponder());
}

// A screen with a search bar and a search display over a result list.
class SearchScreen : public ViewController,
                     public SearchBarDelegate,
                     public SearchDisplayDelegate,
                     public TableViewDataSource,
                     public TableViewDelegate {
 public:
  // Puts the bar either straight into the view or into a toolbar as an item, and creates the
  // search display after that, so that it is attached to a bar already in place. The screen itself
  // is the delegate and data source for all of them.
  void viewDidLoad() override {
    bar = std::make_shared<SearchBar>(Rect(0, 20, 320, 44));
    bar->setPlaceholder("Search Map");
    // The screen holds the bar and the display by shared pointer, so they get weak references back
    // to it. Strong ones would form a cycle that keeps all of them alive.
    bar->setDelegate(weakSelf<SearchBarDelegate>());
    if (onToolbar) {
      auto toolbar = std::make_shared<Toolbar>(Rect(0, 20, view()->bounds().width, 44));
      toolbar->setItems({BarButtonItem::withCustomView(bar)});
      view()->addSubview(toolbar);
    } else {
      view()->addSubview(bar);
    }
    display = std::make_shared<SearchDisplayController>(bar, self<ViewController>());
    display->attach();
    display->setDelegate(weakSelf<SearchDisplayDelegate>());
    display->setSearchResultsDataSource(weakSelf<TableViewDataSource>());
    display->setSearchResultsDelegate(weakSelf<TableViewDelegate>());
  }
  void searchBarTextDidChange(SearchBar&, const std::string& text) override {
    calls.push_back("textDidChange " + text);
    // The list is rebuilt from nothing at each change and an empty text matches nothing. Matching
    // is by prefix and minds the case: "C" finds Castle, Cathedral and City Park, "Ca" the first
    // two, "Cx" none.
    results.clear();
    for (const char* place : {"Castle", "Cathedral", "City Park", "Zoo"}) {
      if (!text.empty() && std::string(place).find(text) == 0) results.push_back(place);
    }
  }
  void searchBarCancelButtonClicked(SearchBar&) override { calls.push_back("cancel"); }
  void searchBarSearchButtonClicked(SearchBar&) override { calls.push_back("search"); }
  void searchDisplayControllerWillBeginSearch(SearchDisplayController&) override {
    calls.push_back("willBegin");
  }
  void searchDisplayControllerDidEndSearch(SearchDisplayController&) override {
    calls.push_back("didEnd");
  }
  void searchDisplayControllerDidShowSearchResultsTableView(SearchDisplayController&,
                                                            TableView&) override {
    calls.push_back("showResults");
  }
  void searchDisplayControllerDidHideSearchResultsTableView(SearchDisplayController&,
                                                            TableView&) override {
    calls.push_back("hideResults");
  }
  int tableViewNumberOfRowsInSection(TableView&, int) override {
    // The row count and the cells read the same list, and rows index it directly, so the table has
    // to ask for the count again whenever the list has changed.
    return static_cast<int>(results.size());
  }
  std::shared_ptr<TableViewCell> tableViewCellForRowAtIndexPath(TableView&,
                                                                const IndexPath& ip) override {
    auto cell = std::make_shared<TableViewCell>(TableViewCellStyle::Default, "result");
    cell->textLabel()->setText(results[static_cast<std::size_t>(ip.row)]);
    return cell;
  }
  void tableViewDidSelectRowAtIndexPath(TableView&, const IndexPath& ip) override {
    calls.push_back("chose " + results[static_cast<std::size_t>(ip.row)]);
  }

  // Has to be set before the view is loaded, since viewDidLoad reads it once.
  bool onToolbar = false;
  std::shared_ptr<SearchBar> bar;
  std::shared_ptr<SearchDisplayController> display;
  std::vector<std::string> results;
  std::vector<std::string> calls;
};

TEST_F(TextInputTest, SearchDisplayShowsResultsWhileTheBarHoldsText) {
  auto screen = std::make_shared<SearchScreen>();
  window = showInWindow(screen);
  ASSERT_TRUE(t::typeText(*screen->bar, "C"));
  EXPECT_TRUE(screen->display->isActive());
  EXPECT_TRUE(screen->bar->showsCancelButton());
  auto results = screen->display->searchResultsTableView();
  EXPECT_TRUE(results->window());
  // The bar starts at y = 20 and is 44 high, so the results begin at 64.
  EXPECT_EQ(results->frame().y, 64) << "below the bar";
  ASSERT_TRUE(t::typeText(*screen->bar, "a"));
  EXPECT_EQ(results->numberOfRowsInSection(0), 2);
  ASSERT_TRUE(t::pressSearch(*screen->bar));
  // The pair is section 0, row 1, which is Cathedral once "Ca" has been typed.
  ASSERT_TRUE(t::selectRow(*results, {0, 1}));
  ASSERT_TRUE(t::tap(*screen->bar->cancelButton()));
  EXPECT_FALSE(screen->display->isActive());
  EXPECT_FALSE(results->window());
  EXPECT_FALSE(screen->bar->isEditingText());
  // The delegate hears of the text before the results are shown, so the list is filled by then.
  // Cancelling is reported before the table goes and the search ends, and it adds no text change
  // to the list.
  EXPECT_EQ(screen->calls, (std::vector<std::string>{
                               "willBegin", "textDidChange C", "showResults", "textDidChange Ca",
                               "search", "chose Cathedral", "cancel", "hideResults", "didEnd"}));
  // Text set from code does not reach the bar's delegate.
  screen->calls.clear();
  screen->bar->setText("Zoo");
  EXPECT_TRUE(screen->calls.empty());
}

// Whether a pixel of a snapshot is (about) a colour.
bool near(const gfx::Rgba8& p, const Color& c) {
  // The snapshot has bytes and Color has fractions of 1, so the fraction is scaled by 255. The
  // difference is taken in doubles and can go below zero, and up to 3 steps are allowed for
  // rounding. Alpha is not compared.
  const auto close = [](std::uint8_t a, double b) { return std::abs(a - b * 255) <= 3; };
  return close(p.r, c.red) && close(p.g, c.green) && close(p.b, c.blue);
}

// A search bar delegate that places the bar.
struct BarPlacer : SearchBarDelegate {
  BarPosition position = BarPosition::Any;
  BarPosition positionForBar(View&) override { return position; }
};

TEST_F(TextInputTest, ASearchBarAttachedToTheTopColoursTheStatusBarAboveIt) {
  const Color red = Color::rgb255(247, 70, 61);
  struct Case {
    const char* name;
    BarPosition position;
    double y;
    bool inToolbar;
    bool coloured;
  };
  // Only the first case meets all the conditions: attached to the top, starting at y = 20, and not
  // inside a toolbar. Each of the others breaks one of them.
  for (const Case& c :
       {Case{"attached, right under the status bar", BarPosition::TopAttached, 20, false, true},
        Case{"at the top, not attached", BarPosition::Top, 20, false, false},
        Case{"attached, lower down", BarPosition::TopAttached, 100, false, false},
        Case{"attached, but an item of a toolbar", BarPosition::TopAttached, 20, true, false}}) {
    SCOPED_TRACE(c.name);
    auto placer = std::make_shared<BarPlacer>();
    placer->position = c.position;
    auto bar = std::make_shared<SearchBar>(Rect(0, 0, 320, 44));
    bar->setBarTintColor(red);
    bar->setDelegate(placer);
    // The holder is the view that is added and later removed: the bar itself, or the toolbar
    // around it. In the toolbar case the y position belongs to the toolbar.
    std::shared_ptr<View> holder = bar;
    if (c.inToolbar) {
      auto toolbar = std::make_shared<Toolbar>(Rect(0, c.y, 320, 44));
      toolbar->setItems({BarButtonItem::withCustomView(bar)});
      holder = toolbar;
    } else {
      bar->setFrame(Rect(0, c.y, 320, 44));
    }
    add(holder);
    const gfx::Image shot = window->snapshot();
    // Ten points above the bar (in the status bar for the bars at 20), left
    // of the clock and right of the signal marks.
    const gfx::Rgba8 above = shot.pixel(200, static_cast<int>((c.y - 10) * 2));
    // A snapshot has two pixels to a point. For a bar at 20 the pixel read is at (20 - 10) * 2 =
    // 20, for the one at 100 it is at 180.
    EXPECT_EQ(near(above, red), c.coloured);
    EXPECT_TRUE(near(shot.pixel(200, static_cast<int>((c.y + 3) * 2)), red)) << "the bar itself";
    // The colour above the bar and the height the bar reports must agree: 20 points when it
    // reaches up under the status bar, otherwise 0.
    EXPECT_EQ(bar->heightUnderStatusBar(), c.coloured ? 20 : 0);
    // Without this, the bar of one case would still be in the window and could colour the pixels
    // of the next.
    holder->removeFromSuperview();
  }
}

TEST_F(TextInputTest, TheCaretStandsBeforeThePlaceholderAndTheTextWithoutCoveringALetter) {
  // As on the map screen: a white bar tint, and the field's own blue from
  // the application's look.
  const Color blue = Color::rgb255(66, 107, 242);
  // This look is shared by the whole program, so it is set before the bar is created and reset at
  // the end of the test.
  Appearance::forKind(Appearance::Kind::TextField, Appearance::Container::SearchBar).tintColor =
      blue;
  auto bar = add(std::make_shared<SearchBar>(Rect(0, 100, 320, 44)));
  // The bar's tint is white and the field's is blue, so blue caret pixels show that the field's
  // own tint is used and not the bar's.
  bar->setTintColor(Color::white(1));
  bar->setPlaceholder("Search Map");
  auto field = bar->searchField();
  // Where the field's text begins, in window pixels: after its border and
  // the magnifier glass.
  const Rect inWindow = field->convertRectToView(field->bounds(), nullptr);
  // The text starts 7 points plus the leading inset inside the field, and doubling turns points
  // into snapshot pixels. The checks below depend on this matching the field's own layout.
  const int textX = static_cast<int>((inWindow.x + 7 + field->leadingInset()) * 2);
  // Four pixels are left out at the top, the bottom and the right, so that the field's edge does
  // not enter the comparison.
  const int y0 = static_cast<int>(inWindow.y * 2) + 4;
  const int y1 = static_cast<int>(inWindow.maxY() * 2) - 4;
  const int x1 = static_cast<int>(inWindow.maxX() * 2) - 4;
  // Counts the pixels that differ from x to the right, so 0 means the two pictures are the same
  // there.
  const auto sameFrom = [&](const gfx::Image& a, const gfx::Image& b, int x) {
    int differ = 0;
    for (int yy = y0; yy < y1; ++yy) {
      for (int xx = x; xx < x1; ++xx) differ += a.pixel(xx, yy) == b.pixel(xx, yy) ? 0 : 1;
    }
    return differ;
  };
  const auto caretPixels = [&](const gfx::Image& shot) {
    int n = 0;
    for (int yy = y0; yy < y1; ++yy) {
      // Starts 8 pixels, or 4 points, before the text, where the caret should stand when it is at
      // the beginning.
      for (int xx = textX - 8; xx < x1; ++xx) n += near(shot.pixel(xx, yy), blue) ? 1 : 0;
    }
    return n;
  };
  struct Case {
    const char* name;
    std::string text;
    std::int64_t caret;
  };
  for (const Case& c : {Case{"placeholder", "", 0}, Case{"caret before the text", "Sé", 0}}) {
    SCOPED_TRACE(c.name);
    bar->setText(c.text);
    // Taken before the bar has the focus, so that any difference from the later picture comes from
    // the editing.
    const gfx::Image idle = window->snapshot();
    ASSERT_TRUE(bar->becomeFirstResponder());
    // A text set from code leaves the caret at its end, so it is moved to the front, where it
    // could cover the first letter.
    field->setSelectedRange({c.caret, 0});
    const gfx::Image editing = window->snapshot();
    EXPECT_EQ(sameFrom(idle, editing, textX), 0) << "the caret covers the first letter";
    EXPECT_GT(caretPixels(editing), 20) << "no blue caret just before the text";
    EXPECT_EQ(caretPixels(idle), 0);
    // The caret must be gone before the next case takes its idle picture.
    ASSERT_TRUE(bar->resignFirstResponder());
  }
  Appearance::resetForTesting();
}

TEST_F(TextInputTest, AResultsTableWithoutRowsSaysNoResultsWhileTheBarHoldsAText) {
  auto screen = std::make_shared<SearchScreen>();
  window = showInWindow(screen);
  ASSERT_TRUE(t::typeText(*screen->bar, "C"));
  auto results = screen->display->searchResultsTableView();
  // The label is looked for only after a layout pass, here and after each later change of the
  // text.
  window->layoutIfNeeded();
  EXPECT_FALSE(screen->display->noResultsLabel()) << "two places start with C";
  // The bar now holds "Cx", which matches no place, so the table has no rows.
  ASSERT_TRUE(t::typeText(*screen->bar, "x"));
  window->layoutIfNeeded();
  auto label = screen->display->noResultsLabel();
  ASSERT_TRUE(label);
  EXPECT_EQ(label->text(), "No Results");
  // In the middle of the table, within what it shows.
  const Rect inTable = label->frame();
  EXPECT_GT(inTable.y, 0);
  EXPECT_LT(inTable.maxY(), results->bounds().maxY());
  ASSERT_TRUE(window->writeSnapshot(outputFile("search-no-results-phone.png")));
  // Rows again: the label goes.
  ASSERT_TRUE(screen->bar->searchField()->deleteBackward());
  window->layoutIfNeeded();
  EXPECT_FALSE(screen->display->noResultsLabel());
}

TEST_F(TextInputTest, OnATabletToolbarTheResultsShowInAPopoverUnderTheBar) {
  // The tablet has to be chosen before the window is made, and the toolbar flag before the
  // screen's view loads.
  useTablet();
  auto screen = std::make_shared<SearchScreen>();
  screen->onToolbar = true;
  window = showInWindow(screen);
  ASSERT_TRUE(t::typeText(*screen->bar, "C"));
  auto popover = screen->display->searchResultsPopover();
  ASSERT_TRUE(popover && popover->isPopoverVisible());
  auto results = screen->display->searchResultsTableView();
  ASSERT_TRUE(results->window());
  // The table lies inside the popover, so its bounds are converted to window coordinates before
  // they are compared with the toolbar's lower edge at 20 + 44 = 64.
  const Rect inWindow = results->convertRectToView(results->bounds(), nullptr);
  EXPECT_EQ(inWindow.width, 320);
  EXPECT_GE(inWindow.y, 64) << "under the toolbar";
  // The bar stays usable while the popover is open.
  ASSERT_TRUE(t::typeText(*screen->bar, "a"));
  EXPECT_EQ(results->numberOfRowsInSection(0), 2);
  ASSERT_TRUE(window->writeSnapshot(outputFile("search-results-popover-tablet.png")));
  // Choosing a row leaves the search active. It ends only with the tap outside below.
  ASSERT_TRUE(t::selectRow(*results, {0, 0}));
  // A tap outside the popover ends the search.
  ASSERT_TRUE(t::tapOutsidePopover());
  EXPECT_FALSE(screen->display->isActive());
  EXPECT_FALSE(results->window());
  EXPECT_FALSE(screen->display->searchResultsPopover());
  // There is no "cancel" in this list, because the search was ended by a tap outside the popover
  // and not by the bar's button. The results are still hidden before the end is reported.
  EXPECT_EQ(screen->calls, (std::vector<std::string>{"willBegin", "textDidChange C", "showResults",
                                                     "textDidChange Ca", "chose Castle",
                                                     "hideResults", "didEnd"}));
}

}  // namespace
}  // namespace uitest
