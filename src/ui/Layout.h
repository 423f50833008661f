// Layout: the main window as data. One row per control (named or not), page by page, with
// everything a toolkit needs to build the widget: kind, parent, place, text, items, max
// length, hint, font and design-time state. Both windows (Qt and Win32) build their controls
// from this table, FormState takes its start state from it, and the tests walk it. No toolkit
// types here.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "ui/Controls.h"

namespace kvor {

enum class ControlKind : std::uint8_t {
  Edit,         // one-line text box
  MaskedEdit,   // one-line text box that shows one mask character per character typed
  List,         // drop-down list: the user can only pick an item
  Combo,        // drop-down list that also takes typed text (ComboBox9, ComboBox33)
  CheckBox,
  RadioButton,
  PushButton,
  Label,        // static text; the program may change it
  Panel,        // bevelled frame (bevel width 3) grouping controls; no text
  Page,         // a page of the tab control; its text is the tab's caption
  Picture,      // Image1: shows a picture of ImageList1 stretched to its place, transparent
  TabControl,   // PageControl1, tabs drawn as flat buttons
};

// Which calls of Controls apply to a kind of control (Controls.h tells what they do).
constexpr bool KindHasText(ControlKind k) {
  return k != ControlKind::Panel && k != ControlKind::Picture && k != ControlKind::TabControl;
}
constexpr bool KindHasItems(ControlKind k) {
  return k == ControlKind::List || k == ControlKind::Combo;
}
constexpr bool KindHasCheck(ControlKind k) {
  return k == ControlKind::CheckBox || k == ControlKind::RadioButton;
}
// Edits and combos: a text the user types.
constexpr bool KindIsTyped(ControlKind k) {
  return k == ControlKind::Edit || k == ControlKind::MaskedEdit || k == ControlKind::Combo;
}
constexpr bool KindTakesFocus(ControlKind k) {
  switch (k) {
    case ControlKind::Edit:
    case ControlKind::MaskedEdit:
    case ControlKind::List:
    case ControlKind::Combo:
    case ControlKind::CheckBox:
    case ControlKind::RadioButton:
    case ControlKind::PushButton:
      return true;
    default:
      return false;
  }
}

enum class FontFace : std::uint8_t { TimesNewRoman, Tahoma };

struct FontSpec {
  FontFace face;
  std::uint8_t pixels;  // character height in pixels
  bool bold;
  bool italic;
  bool red;             // red text instead of the usual black

  constexpr bool operator==(const FontSpec&) const = default;
};

// The window's base font and the ones the rows use.
inline constexpr FontSpec kBaseFont{FontFace::TimesNewRoman, 15, true, false, false};
inline constexpr FontSpec kRedFont{FontFace::TimesNewRoman, 15, true, false, true};
inline constexpr FontSpec kTahoma13{FontFace::Tahoma, 13, false, false, false};
inline constexpr FontSpec kTahoma13Bold{FontFace::Tahoma, 13, true, false, false};
inline constexpr FontSpec kTahoma13Italic{FontFace::Tahoma, 13, false, true, false};
inline constexpr FontSpec kTahoma11{FontFace::Tahoma, 11, false, false, false};
inline constexpr FontSpec kTahoma11Bold{FontFace::Tahoma, 11, true, false, false};

// Horizontal placement of a static text within its place; it is always centred vertically, so
// that a text beside a control lines up with the control's text.
enum class TextAlign : std::uint8_t { Left, Center, Right };

// Pixels from the top-left corner of the parent's client area: the window's client area for
// PageControl1 and Panel6, the page's client area (below the tab row) for a page's children,
// the panel's top-left corner for the controls inside a panel. A page's place is the client
// area of the tab control below its row of tabs, nominally kPageClientWidth x kPageClientHeight.
// (The given place of PageControl1 reaches 2 pixels below the window's client area; the
// window clips it.)
struct Place {
  std::int16_t x, y, width, height;

  constexpr bool operator==(const Place&) const = default;
};

inline constexpr int kPageClientWidth = 651;
inline constexpr int kPageClientHeight = 331;
// Between the tab control's edge, its rows of tabs and its pages.
inline constexpr int kTabBorder = 2;

// The mark of a value that differs from its default: a triangle of this size over the top left
// corner of its control, in this colour.
struct Rgb {
  std::uint8_t red, green, blue;
};
inline constexpr int kValueMarkSize = 7;
inline constexpr Rgb kValueMarkColour{0, 102, 204};

struct ControlSpec {
  Control id;          // Control::None for an unnamed static text
  ControlKind kind;
  Control parent;      // a page, a panel, PageControl1, or Control::None for the window
  Place place;
  const char* text;    // caption or design-time text; "" for none
  std::span<const char* const> items;  // fixed item list of a list or combo
  std::uint8_t maxLength;  // characters the user can type into an edit; 0 for no limit
  const char* hint;    // "" for none
  FontSpec font;
  TextAlign align;     // static texts only
  Control buddy;       // static texts: the control they stand beside, or Control::None
  std::int8_t itemIndex;  // design-time item index of a list, -1 for none
  bool checked;        // design-time state of a check box or radio button
  // Push buttons and radio buttons: the letter of the caption (its first occurrence) that,
  // with Alt, presses the control, shown underlined; "" for none.
  const char* accelerator;
  bool upperCase;      // edits: letters are taken in upper case as they are typed
  // Static texts: the lines the text may take, its words wrapped, from the top; 1: one line,
  // centred vertically.
  std::uint8_t lines = 1;
};

// Every row, parents before their children, pages in page order.
std::span<const ControlSpec> WindowLayout();
// The row of a named control; nullptr for Control::None.
const ControlSpec* FindLayout(Control c);
const ControlSpec& LayoutOf(Control c);

// Pages of PageControl1 by index, 0..8; the index by which the whole program refers to them.
inline constexpr int kPageCount = 9;
Control PageControl(int page);             // Control::None outside 0..8
int PageIndex(Control page);               // -1 when `page` is no page
// The page on which a control lies (through its panels); -1 for the side panel and others.
int PageOf(Control c);

// A caption as the toolkits take it: "&" before the control's accelerator letter, and any "&"
// of the text itself doubled so that it shows as it is. And back: the caption as the program
// knows it.
std::string MarkedCaption(Control c, std::string_view caption);
std::string UnmarkedCaption(std::string_view marked);

// The control whose accelerator is `letter` (a letter of either case, UTF-8), Control::None
// when none has it.
Control AcceleratorControl(std::string_view letter);

// Ctrl with a Latin letter: the push button that it presses, as a click on it would.
struct CtrlShortcut {
  char key;  // 'O': Ctrl+O
  Control button;
};
std::span<const CtrlShortcut> CtrlShortcuts();

// What an edit or a combo shows after `typed` was typed into it emptied: no more characters
// than its max length, letters in upper case where the box takes them so.
std::string TypedText(Control c, std::string_view typed);
// Letters in upper case (Latin and Cyrillic; the rest as they are).
std::string UpperCaseLetters(std::string_view text);

// The static text beside a control ("Температура куба, С >" for Edit14), "" when it has none.
const char* TextBeside(Control c);

// The window frame and the components that have no place on screen.
struct FrameSpec {
  const char* designCaption;   // never shows: FormCreate sets runCaption
  const char* runCaption;
  int clientWidth, clientHeight;  // fixed; no maximise button; at the screen's top-left corner
  FontSpec baseFont;
  int designPage;              // page open in the design; the program opens page 0 at start-up
  const char* dialogFilter;    // OpenDialog1 and SaveDialog1, VCL style "name|pattern|..."
  const char* defaultSuffix;   // SaveDialog1: added to a name typed without an extension
  int timerInterval;           // Timer1, in ms; stopped at start
  int pictureSize;             // ImageList1: square pictures of this many pixels (the pictures
                               // themselves: ui/ResultPictures.h)
};
const FrameSpec& WindowFrame();

}  // namespace kvor
