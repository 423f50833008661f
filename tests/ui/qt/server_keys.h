// Keys pressed on the X server through XTest, as from its keyboard: they reach the program as
// a user's keys do. Kept apart from Qt's headers, which Xlib's macros would break.
#pragma once

#include <string>

namespace kvor {

class ServerKeys {
 public:
  ServerKeys();  // on the display of DISPLAY
  ~ServerKeys();
  ServerKeys(const ServerKeys&) = delete;
  ServerKeys& operator=(const ServerKeys&) = delete;

  // Whether the X server is there and has XTest.
  bool Ready() const;
  // One key by its keysym name ("Return", "Tab", "a"), with Control held if asked; false when
  // the key is not on the keyboard.
  bool Tap(const char* keysym, bool control = false);
  // Letters, digits and / . - _
  bool Type(const std::string& text);
  // A window of another program is mapped and given the keyboard focus, as when the user goes
  // to another program.
  bool FocusAnotherProgram();

 private:
  bool Press(unsigned long keysym, bool control);

  void* display_;
  unsigned long other_ = 0;
};

}  // namespace kvor
