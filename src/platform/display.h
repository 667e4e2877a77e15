// Display back ends: what shows screen memory and where keys come from.
//
// The BIOS stand-in (bios.h) calls the back end at the presentation moments:
// a key wait, a key poll (at most about 60 times a second), a delay, before a
// child program starts, and at the end.  The back end pushes the keys it reads
// with PushKey and Ctrl+C with SignalCtrlBreak.
#pragma once

#include <functional>
#include <memory>

#include "platform/bios.h"

namespace platform {

// How the monochrome adapter shows an attribute, for every back end: the
// foreground and background 0 show nothing (00h, 08h, 80h, 88h),
// foreground 0 on 7 is black on the light background, and every other
// attribute light text on black, underlined when the foreground is 1; bit 3
// brightens the text.
struct MonoShow {
  bool Hidden = false, Reverse = false, Underline = false, Bright = false;
};
constexpr MonoShow MonoShowOf(uint8_t attr) {
  const int fg = attr & 7, bg = (attr >> 4) & 7;
  MonoShow s;
  s.Bright = (attr & 8) != 0;
  s.Hidden = fg == 0 && bg == 0;
  s.Reverse = fg == 0 && bg == 7;
  s.Underline = fg == 1;
  return s;
}

constexpr int kKeyLookIntervalUs = 1000;

class Display {
 public:
  virtual ~Display() = default;
  // Shows the current view (only what changed, where the back end can).
  virtual void Present(const VideoView& view) = 0;
  // Waits up to timeoutMs for input and pushes what arrived; 0 polls, a
  // negative time waits until input comes (no wake-up before).
  // Returns true if any key was pushed; false means the whole time passed
  // (a pause relies on that rather than on the clock).
  virtual bool WaitInput(int timeoutMs) = 0;
  // Rows the terminal can show (for the start-up row count), 0 if unknown.
  virtual int TerminalRows() = 0;
  // Hands the terminal to a child program in the state it expects, and
  // takes it back afterwards (the "interrupt vectors" moment).
  virtual void Suspend() = 0;
  virtual void Resume() = 0;
  // Gives the terminal back for good.
  virtual void Shutdown() = 0;
  // The console's bell (character 7).
  virtual void Bell() {}
  // True when WaitInput(0) costs a system call: the BIOS stand-in's key
  // poll then asks at most every kKeyLookIntervalUs (a key typed is still
  // seen within about a line of output, and a program that polls once per
  // line makes no system call for most of its lines).
  virtual bool CostlyPolls() const { return false; }
};

// The back end in use; null before one is installed.
Display* CurrentDisplay();
void InstallDisplay(std::unique_ptr<Display> display);

// A program's own display comes from its back end (backend.h:
// CurrentBackend().StartDisplay()).

// Tests: a back end that draws nothing and takes its keys from a script.
// StartHeadlessVideo installs it with an empty script, resets the video
// hardware and makes Halt throw ProgramEnded.
//
// The script is typed one key at a time, each when the program waits for a
// key (Int16 00h, the idle call); when it is used up and a key is waited for,
// the back end throws ScriptEnded.  A key poll or a pause takes only a key
// marked WhilePolled (a key pressed while the program is busy); a poll with
// nothing for it answers "no key".  The key {0, 0} is Ctrl+Break.
struct ScriptEnded {};
void StartHeadlessVideo(Adapter adapter, int rows);
// A script entry with ClickColumn set is a left click on that cell, one with
// Rows set the terminal resized to that height, instead of a key.
struct ScriptKey {
  uint8_t Ch, Scan;
  bool WhilePolled = false;
  uint8_t ClickColumn = 0, ClickRow = 0;
  uint8_t Rows = 0;
};
void QueueKeys(const ScriptKey* keys, int count);  // appended to the script
void QueueText(const char* text);                  // plain characters (3 is Ctrl+Break)
int ScriptLeft();                                  // keys not yet typed
int PresentCount();                                // how often Present ran
int HeadlessBells();                               // bells rung on the headless display
// Called with the view at every Present of the headless display and at
// every look for a key, as a user would see the screen while the program is
// busy; an empty observer stops it.  Lasts until the next StartHeadlessVideo.
void ObserveHeadless(std::function<void(const VideoView&)> observer);

}  // namespace platform
