/*
 * Fakes keyboard input over an X connection of its own, separate from the one the tested program
 * uses. Tap and Type look up keysyms and hand them to Press, which turns each into key-down and
 * key-up events. FocusAnotherProgram uses the same connection, so its window belongs to a
 * different X client.
 */
#include "server_keys.h"

#include <X11/XKBlib.h>
#include <X11/keysym.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace kvor {
namespace {

Display* Of(void* d) { return static_cast<Display*>(d); }

}  // namespace

ServerKeys::ServerKeys() : display_(XOpenDisplay(nullptr)) {}

ServerKeys::~ServerKeys() {
  if (display_ == nullptr) return;
  // The window goes first, since destroying it needs the open connection.
  if (other_ != 0) XDestroyWindow(Of(display_), other_);
  XCloseDisplay(Of(display_));
}

bool ServerKeys::FocusAnotherProgram() {
  Display* d = Of(display_);
  if (d == nullptr) return false;
  // Made once and reused; later calls only move the focus. X refuses focus to an unviewable
  // window, hence mapping first.
  if (other_ == 0) {
    other_ = XCreateSimpleWindow(d, DefaultRootWindow(d), 900, 600, 100, 100, 0, 0, 0);
    XMapRaised(d, other_);
    XSync(d, False);
  }
  XSetInputFocus(d, other_, RevertToParent, CurrentTime);
  XSync(d, False);
  return true;
}

bool ServerKeys::Ready() const {
  int event = 0, error = 0, major = 0, minor = 0;
  return display_ != nullptr && XTestQueryExtension(Of(display_), &event, &error, &major, &minor);
}

bool ServerKeys::Tap(const char* keysym, bool control) { return Press(XStringToKeysym(keysym), control); }

// Stops at the first character without a key; those before it stay typed.
bool ServerKeys::Type(const std::string& text) {
  for (const char ch : text) {
    const char* name = nullptr;
    switch (ch) {
      case '/': name = "slash"; break;
      case '.': name = "period"; break;
      case '-': name = "minus"; break;
      case '_': name = "underscore"; break;
      default: break;
    }
    // A letter or digit is its own keysym name; '_' needs "underscore".
    const std::string own(1, ch);
    if (!Press(XStringToKeysym(name != nullptr ? name : own.c_str()), false)) return false;
  }
  return true;
}

bool ServerKeys::Press(unsigned long keysym, bool control) {
  Display* d = Of(display_);
  if (d == nullptr || keysym == NoSymbol) return false;
  const KeyCode code = XKeysymToKeycode(d, keysym);
  if (code == 0) return false;
  // Shift where the keysym is not the key's first level (capitals, "_").
  const bool shift = XkbKeycodeToKeysym(d, code, 0, 0) != keysym;
  const KeyCode shiftCode = XKeysymToKeycode(d, XK_Shift_L);
  const KeyCode controlCode = XKeysymToKeycode(d, XK_Control_L);
  // Modifiers enclose the key and are released in reverse, so none stays held.
  if (control) XTestFakeKeyEvent(d, controlCode, True, CurrentTime);
  if (shift) XTestFakeKeyEvent(d, shiftCode, True, CurrentTime);
  XTestFakeKeyEvent(d, code, True, CurrentTime);
  XTestFakeKeyEvent(d, code, False, CurrentTime);
  if (shift) XTestFakeKeyEvent(d, shiftCode, False, CurrentTime);
  if (control) XTestFakeKeyEvent(d, controlCode, False, CurrentTime);
  // Sends the queued events without waiting for the server to handle them.
  XFlush(d);
  return true;
}

}  // namespace kvor
