/*
 * Gives the view kit one shared vocabulary: short names for the graphics types, a few small value
 * types, and the numbers for styles, states and options. Scoped enumerations stand for one choice
 * out of several, while the unsigned constants are mostly bits meant to be joined with |. Some of
 * those constants are instead small numbers packed into a field of a larger mask, as with the
 * animation curve and transition, and must be read by shifting and masking. Everything here is a
 * plain value or an inline function without state, so the order of calls does not matter.
 */
#pragma once

#include <compare>
#include <cstdint>
#include <limits>

#include "platform/gfx/Color.h"
#include "platform/gfx/Geometry.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/TextLayout.h"

// Plain values and enumerations of the view kit. Enumerations keep the phone
// platform's numbering, so that values written in the system's own terms
// ("mask value 8", "accessory type 4") mean the same here.
namespace ui {

using Point = gfx::Point;
using Size = gfx::Size;
using Rect = gfx::Rect;
using AffineTransform = gfx::AffineTransform;
using Color = gfx::Color;
using Image = gfx::Image;
using Font = gfx::UIFont;
using TextAlignment = gfx::TextAlignment;
using LineBreakMode = gfx::LineBreakMode;

// Distances measured inward from each edge. A negative value moves its edge outward when applied
// by insetRect().
struct EdgeInsets {
  double top = 0;
  double left = 0;
  double bottom = 0;
  double right = 0;
  friend bool operator==(const EdgeInsets&, const EdgeInsets&) = default;
};

// The rectangle left inside `r` by the insets.
inline Rect insetRect(const Rect& r, const EdgeInsets& in) {
  // Insets of top 5, left 10, bottom 5 and right 20 turn (0, 0, 100, 50) into (10, 5, 70, 40).
  // Nothing is clamped: left and right insets of 20 each on a width of 30 give a width of -10, so
  // callers with small rectangles must check.
  return {r.x + in.left, r.y + in.top, r.width - in.left - in.right, r.height - in.top - in.bottom};
}

// A row (table) or item (collection) within a section.
struct IndexPath {
  // The section has to stay declared before the row: the defaulted comparison goes field by field
  // in this order, which sorts section 0, row 9 before section 1, row 0. The factories' braces
  // depend on it too.
  int section = 0;
  int row = 0;

  // The arguments come in the opposite order to the fields: forRow(3, 1) is section 1, row 3.
  static IndexPath forRow(int row, int section) { return {section, row}; }
  static IndexPath forItem(int item, int section) { return {section, item}; }
  // An item is stored in the row field, so forItem(3, 1) equals forRow(3, 1).
  int item() const { return row; }
  friend bool operator==(const IndexPath&, const IndexPath&) = default;
  friend auto operator<=>(const IndexPath&, const IndexPath&) = default;
};

// A range of a text in UTF-16 code units, as text inputs report it.
struct Range {
  // The largest 64-bit value marks a missing location. Test for it before adding a length, since
  // the sum would overflow a signed integer.
  static constexpr std::int64_t kNotFound = std::numeric_limits<std::int64_t>::max();
  std::int64_t location = 0;
  std::int64_t length = 0;
  friend bool operator==(const Range&, const Range&) = default;
};

// Autoresizing mask bits.
inline constexpr unsigned kAutoresizingNone = 0;
// Bits 1, 2 and 4 run along the horizontal axis and 8, 16 and 32 along the vertical one. Flexible
// width and height together are 2 | 16 = 18.
inline constexpr unsigned kAutoresizingFlexibleLeftMargin = 1;
inline constexpr unsigned kAutoresizingFlexibleWidth = 2;
inline constexpr unsigned kAutoresizingFlexibleRightMargin = 4;
inline constexpr unsigned kAutoresizingFlexibleTopMargin = 8;
inline constexpr unsigned kAutoresizingFlexibleHeight = 16;
inline constexpr unsigned kAutoresizingFlexibleBottomMargin = 32;

// These are single choices, not bits: Top | Left would be 5 | 7 = 7, which is Left, and not
// TopLeft (9).
enum class ContentMode {
  ScaleToFill = 0,
  ScaleAspectFit = 1,
  ScaleAspectFill = 2,
  Redraw = 3,
  Center = 4,
  Top = 5,
  Bottom = 6,
  Left = 7,
  Right = 8,
  TopLeft = 9,
  TopRight = 10,
  BottomLeft = 11,
  BottomRight = 12,
};

// Control states (bits) and control events (bits).
inline constexpr unsigned kControlStateNormal = 0;
// States combine, so highlighted and selected is 1 | 4 = 5. Normal is 0 and cannot be found with
// &; compare the whole state with it instead.
inline constexpr unsigned kControlStateHighlighted = 1;
inline constexpr unsigned kControlStateDisabled = 2;
inline constexpr unsigned kControlStateSelected = 4;

inline constexpr unsigned kControlEventTouchDown = 1u << 0;
inline constexpr unsigned kControlEventTouchDownRepeat = 1u << 1;
inline constexpr unsigned kControlEventTouchDragInside = 1u << 2;
inline constexpr unsigned kControlEventTouchDragOutside = 1u << 3;
inline constexpr unsigned kControlEventTouchDragEnter = 1u << 4;
inline constexpr unsigned kControlEventTouchDragExit = 1u << 5;
inline constexpr unsigned kControlEventTouchUpInside = 1u << 6;
inline constexpr unsigned kControlEventTouchUpOutside = 1u << 7;
inline constexpr unsigned kControlEventTouchCancel = 1u << 8;
// Bit 12 lies just above the touch group, so a change of value matches neither the touch mask nor
// the editing mask, only kControlEventAllEvents.
inline constexpr unsigned kControlEventValueChanged = 1u << 12;
inline constexpr unsigned kControlEventEditingDidBegin = 1u << 16;
inline constexpr unsigned kControlEventEditingChanged = 1u << 17;
inline constexpr unsigned kControlEventEditingDidEnd = 1u << 18;
inline constexpr unsigned kControlEventEditingDidEndOnExit = 1u << 19;
// Covers bits 0 to 11, of which the touch events above use 0 to 8.
inline constexpr unsigned kControlEventAllTouchEvents = 0x0FFF;
// Covers bits 16 to 19, exactly the four editing events.
inline constexpr unsigned kControlEventAllEditingEvents = 0x000F0000;
inline constexpr unsigned kControlEventAllEvents = 0xFFFFFFFF;

enum class ContentHorizontalAlignment { Center = 0, Left = 1, Right = 2, Fill = 3 };
enum class ContentVerticalAlignment { Center = 0, Top = 1, Bottom = 2, Fill = 3 };

enum class UserInterfaceIdiom { Unspecified = -1, Phone = 0, Pad = 1 };

// The values double as shift counts for the masks below, so renumbering one would break
// orientationMaskBit(). They begin at 1, which leaves bit 0 of a mask unused.
enum class InterfaceOrientation {
  Portrait = 1,
  PortraitUpsideDown = 2,
  LandscapeRight = 3,
  LandscapeLeft = 4,
};
inline constexpr unsigned kInterfaceOrientationMaskPortrait = 1u << 1;
inline constexpr unsigned kInterfaceOrientationMaskPortraitUpsideDown = 1u << 2;
inline constexpr unsigned kInterfaceOrientationMaskLandscapeRight = 1u << 3;
inline constexpr unsigned kInterfaceOrientationMaskLandscapeLeft = 1u << 4;
inline constexpr unsigned kInterfaceOrientationMaskLandscape = (1u << 3) | (1u << 4);
// All four orientation bits: 2 + 4 + 8 + 16 = 30.
inline constexpr unsigned kInterfaceOrientationMaskAll = 30;
// The full mask without the upside-down bit: 30 - 4 = 26.
inline constexpr unsigned kInterfaceOrientationMaskAllButUpsideDown = 26;
// Gives the bit to test against a mask: LandscapeRight (3) becomes 1 << 3 = 8, which is in
// kInterfaceOrientationMaskAllButUpsideDown (26), while PortraitUpsideDown becomes 4, which is
// not.
inline unsigned orientationMaskBit(InterfaceOrientation o) {
  return 1u << static_cast<int>(o);
}
inline bool isLandscape(InterfaceOrientation o) {
  return o == InterfaceOrientation::LandscapeLeft || o == InterfaceOrientation::LandscapeRight;
}

enum class ApplicationState { Active = 0, Inactive = 1, Background = 2 };
enum class StatusBarStyle { Default = 0, LightContent = 1 };
enum class BarStyle { Default = 0, Black = 1 };
// Any also serves as the fallback key when a bar looks up its background image for a position.
enum class BarPosition { Any = 0, Bottom = 1, Top = 2, TopAttached = 3 };
enum class BarMetrics { Default = 0, Compact = 1 };

enum class BarButtonItemStyle { Plain = 0, Bordered = 1, Done = 2 };
enum class BarButtonSystemItem {
  Done = 0,
  Cancel = 1,
  Edit = 2,
  Save = 3,
  Add = 4,
  FlexibleSpace = 5,
  FixedSpace = 6,
  Compose = 7,
  Reply = 8,
  Action = 9,
  Organize = 10,
  Bookmarks = 11,
  Search = 12,
  Refresh = 13,
  Stop = 14,
  Camera = 15,
  Trash = 16,
  Play = 17,
  Pause = 18,
  Rewind = 19,
  FastForward = 20,
  Undo = 21,
  Redo = 22,
  PageCurl = 23,
};

enum class ButtonType {
  Custom = 0,
  System = 1,
  DetailDisclosure = 2,
  InfoLight = 3,
  InfoDark = 4,
  ContactAdd = 5,
};

enum class TableViewStyle { Plain = 0, Grouped = 1 };
enum class TableViewCellStyle { Default = 0, Value1 = 1, Value2 = 2, Subtitle = 3 };
enum class TableViewCellAccessoryType {
  None = 0,
  DisclosureIndicator = 1,
  DetailDisclosureButton = 2,
  Checkmark = 3,
  DetailButton = 4,
};
enum class TableViewCellSelectionStyle { None = 0, Blue = 1, Gray = 2, Default = 3 };
enum class TableViewCellEditingStyle { None = 0, Delete = 1, Insert = 2 };
enum class TableViewCellSeparatorStyle { None = 0, SingleLine = 1, SingleLineEtched = 2 };
// The numbers jump from 6 to 100, so they do not suit indexing a table.
enum class TableViewRowAnimation {
  Fade = 0,
  Right = 1,
  Left = 2,
  Top = 3,
  Bottom = 4,
  None = 5,
  Middle = 6,
  Automatic = 100,
};
enum class TableViewScrollPosition { None = 0, Top = 1, Middle = 2, Bottom = 3 };

enum class CollectionViewScrollDirection { Vertical = 0, Horizontal = 1 };
// Where an item comes to rest when scrolled to (bits).
inline constexpr unsigned kCollectionViewScrollPositionNone = 0;
// Bits 0 to 2 place the item vertically and bits 3 to 5 horizontally, so one of each can be
// joined: top and left is 1 | 8 = 9.
inline constexpr unsigned kCollectionViewScrollPositionTop = 1u << 0;
inline constexpr unsigned kCollectionViewScrollPositionCenteredVertically = 1u << 1;
inline constexpr unsigned kCollectionViewScrollPositionBottom = 1u << 2;
inline constexpr unsigned kCollectionViewScrollPositionLeft = 1u << 3;
inline constexpr unsigned kCollectionViewScrollPositionCenteredHorizontally = 1u << 4;
inline constexpr unsigned kCollectionViewScrollPositionRight = 1u << 5;

enum class ActivityIndicatorViewStyle { WhiteLarge = 0, White = 1, Gray = 2 };
enum class ProgressViewStyle { Default = 0, Bar = 1 };
enum class SegmentedControlStyle { Plain = 0, Bordered = 1, Bar = 2 };

// Automatic is negative, so the value must be kept in a signed type when stored as a number.
enum class ActionSheetStyle { Automatic = -1, Default = 0, BlackOpaque = 1, BlackTranslucent = 2 };
enum class AlertViewStyle {
  Default = 0,
  SecureTextInput = 1,
  PlainTextInput = 2,
  LoginAndPasswordInput = 3,
};

enum class ModalPresentationStyle {
  None = -1,
  FullScreen = 0,
  PageSheet = 1,
  FormSheet = 2,
  CurrentContext = 3,
  Custom = 4,
  OverFullScreen = 5,
  OverCurrentContext = 6,
  Popover = 7,
};
enum class ModalTransitionStyle {
  CoverVertical = 0,
  FlipHorizontal = 1,
  CrossDissolve = 2,
  PartialCurl = 3,
};

inline constexpr unsigned kPopoverArrowDirectionUp = 1;
inline constexpr unsigned kPopoverArrowDirectionDown = 2;
inline constexpr unsigned kPopoverArrowDirectionLeft = 4;
inline constexpr unsigned kPopoverArrowDirectionRight = 8;
// All four directions joined: 1 + 2 + 4 + 8 = 15.
inline constexpr unsigned kPopoverArrowDirectionAny = 15;

// Bits of a view controller's extended layout edges.
inline constexpr unsigned kRectEdgeNone = 0;
// The edges are numbered top, left, bottom, right, unlike the popover arrows: 2 is the left edge
// here but the downward arrow there, so the two sets cannot be exchanged.
inline constexpr unsigned kRectEdgeTop = 1;
inline constexpr unsigned kRectEdgeLeft = 2;
inline constexpr unsigned kRectEdgeBottom = 4;
inline constexpr unsigned kRectEdgeRight = 8;
inline constexpr unsigned kRectEdgeAll = 15;

enum class TextBorderStyle { None = 0, Line = 1, Bezel = 2, RoundedRect = 3 };
enum class TextFieldViewMode { Never = 0, WhileEditing = 1, UnlessEditing = 2, Always = 3 };
enum class TextAutocorrectionType { Default = 0, No = 1, Yes = 2 };
enum class TextAutocapitalizationType { None = 0, Words = 1, Sentences = 2, AllCharacters = 3 };
enum class KeyboardType {
  Default = 0,
  ASCIICapable = 1,
  NumbersAndPunctuation = 2,
  URL = 3,
  NumberPad = 4,
  PhonePad = 5,
  NamePhonePad = 6,
  EmailAddress = 7,
  DecimalPad = 8,
};
enum class ReturnKeyType {
  Default = 0,
  Go = 1,
  Google = 2,
  Join = 3,
  Next = 4,
  Route = 5,
  Search = 6,
  Send = 7,
  Yahoo = 8,
  Done = 9,
};

enum class GestureRecognizerState {
  Possible = 0,
  Began = 1,
  Changed = 2,
  Ended = 3,
  Cancelled = 4,
  Failed = 5,
};
// Another name for Ended with the same value, so a switch cannot have a case for both.
inline constexpr GestureRecognizerState kGestureRecognizerStateRecognized =
    GestureRecognizerState::Ended;

// View animation options (bits); the curve sits in bits 16-19, the
// transition in bits 20-23.
inline constexpr unsigned kViewAnimationOptionAllowUserInteraction = 1u << 1;
inline constexpr unsigned kViewAnimationOptionBeginFromCurrentState = 1u << 2;
inline constexpr unsigned kViewAnimationOptionRepeat = 1u << 3;
inline constexpr unsigned kViewAnimationOptionAutoreverse = 1u << 4;
// The curve is a number in a field, not a set of flags: joining ease-in and ease-out gives 1 | 2 =
// 3, which is linear. Read it with (options >> 16) & 0xF; options that name no curve give 0,
// ease-in-out.
inline constexpr unsigned kViewAnimationOptionCurveEaseInOut = 0u << 16;
inline constexpr unsigned kViewAnimationOptionCurveEaseIn = 1u << 16;
inline constexpr unsigned kViewAnimationOptionCurveEaseOut = 2u << 16;
inline constexpr unsigned kViewAnimationOptionCurveLinear = 3u << 16;
// The transition is a number as well, read with (options >> 20) & 0xF. Joining the flips from left
// and right would give 1 | 2 = 3, the upward curl, so pass one at most.
inline constexpr unsigned kViewAnimationOptionTransitionNone = 0u << 20;
inline constexpr unsigned kViewAnimationOptionTransitionFlipFromLeft = 1u << 20;
inline constexpr unsigned kViewAnimationOptionTransitionFlipFromRight = 2u << 20;
inline constexpr unsigned kViewAnimationOptionTransitionCurlUp = 3u << 20;
inline constexpr unsigned kViewAnimationOptionTransitionCurlDown = 4u << 20;
inline constexpr unsigned kViewAnimationOptionTransitionCrossDissolve = 5u << 20;
inline constexpr unsigned kViewAnimationOptionTransitionFlipFromTop = 6u << 20;
inline constexpr unsigned kViewAnimationOptionTransitionFlipFromBottom = 7u << 20;

// The numbers equal those in the curve field of the animation options, so a value shifted left by
// 16 gives the matching option; keep the two in step.
enum class ViewAnimationCurve { EaseInOut = 0, EaseIn = 1, EaseOut = 2, Linear = 3 };

// Scroll deceleration rates.
inline constexpr double kScrollViewDecelerationRateNormal = 0.998;
inline constexpr double kScrollViewDecelerationRateFast = 0.99;

// Remote notification types (bits), also used for user notification types.
inline constexpr unsigned kRemoteNotificationTypeNone = 0;
// Types combine: badge, sound and alert together are 1 | 2 | 4 = 7.
inline constexpr unsigned kRemoteNotificationTypeBadge = 1;
inline constexpr unsigned kRemoteNotificationTypeSound = 2;
inline constexpr unsigned kRemoteNotificationTypeAlert = 4;

enum class BackgroundFetchResult { NewData = 0, NoData = 1, Failed = 2 };
inline constexpr double kApplicationBackgroundFetchIntervalMinimum = 0;
// The largest finite double, so an ordinary elapsed time compares below it.
inline constexpr double kApplicationBackgroundFetchIntervalNever =
    std::numeric_limits<double>::max();

// The standard tint of controls and bar items.
inline Color defaultTintColor() {
  // The divisor is a floating-point number on purpose: 122 / 255 in integers would be 0, while
  // this gives about 0.478 for green.
  return Color::rgb(0, 122 / 255.0, 1.0);
}

}  // namespace ui
