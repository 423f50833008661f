// What every window's Controls must give back: the same as the in-memory window (FormState)
// after the same calls. Each window's runner calls these on its real window.
#pragma once

#include <functional>
#include <string>

#include "ui/Controls.h"

namespace kvor::same_controls {

// What a control shows on the screen, read from its toolkit's own control rather than through
// Controls: a button's caption with the '&' before its letter.
using ShownText = std::function<std::string(Control)>;

// Every control of `window` holds what it holds in `memory`: texts, items, item indices,
// checks, enabled states and hints, and the caption, the open page and the picture.
void ExpectSame(const Controls& window, const Controls& memory);

// `window` just created (FormCreate has run): the program sets controls of every kind on
// several pages (a text longer than typing allows, a list's text that is no item, the item with
// an empty text, new items, a radio button checked and unchecked again, a disabled edit, a hint
// and a label with markup and '&', a page's caption, a page outside 0..8, the picture), each
// call on `window` and on a FormState alike, and the two must agree; calls that don't fit the
// control are refused by both. Afterwards Edit73 holds "fourteen_chars", ComboBox9 "9", Label108
// kLabelWithMarkup, Edit15's hint kHintWithMarkup, Tab_Disp's caption "Экран", page 7 is open,
// Image1 shows the failure picture and Edit14 is disabled: what each runner then checks on its
// toolkit's own controls.
void BehaveAsTheInMemoryWindow(Controls& window);

// `window` just created: what the program sets runs no handler, though each of these calls would
// change something else if it ran its control's handler, and neither does the display of the
// settings, the series selector's index or the PID source's. `settle` lets the window handle
// what it has waiting (where a handler would run); `shown` reads what its controls show.
void ProgramChangesRaiseNoHandler(Controls& window, const std::function<void()>& settle,
                                  const ShownText& shown);

// `window` just created: the captions of the side panel's buttons show the letter that Alt
// presses them with, and a '&' in a caption that the program sets shows as it is.
void ExpectMarkedCaptions(Controls& window, const ShownText& shown);

inline constexpr const char* kLabelWithMarkup = "<i>&Улица</i>, C >";
inline constexpr const char* kHintWithMarkup = "<b>подсказка</b>";

}  // namespace kvor::same_controls
