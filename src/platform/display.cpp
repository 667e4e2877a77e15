/*
 * Owns the installed back end and supplies a headless one that plays a script into the BIOS key
 * buffer. Key waits, polls and pauses reach WaitInput, which uses up at most one entry per call.
 * The queue and count functions do nothing, or give 0, under another back end, so
 * StartHeadlessVideo must come first.
 */
#include "platform/display.h"

#include <cstring>
#include <deque>
#include <utility>

#include "platform/process.h"
#include "platform/pckeys.h"

namespace platform {
namespace {

std::unique_ptr<Display> Installed;

class HeadlessDisplay : public Display {
 public:
  void Present(const VideoView& view) override {
    ++Presents;
    if (Observer) Observer(view);
  }

  bool WaitInput(int) override {
    if (Observer) Observer(CurrentView());
    bool keyWait = CurrentInputWait() == InputWait::Key;
    if (Script.empty()) {
      // The observer may just have pushed a key, so an empty script alone does not end the run.
      if (keyWait && KeyBufferEmpty()) throw ScriptEnded{};
      return false;
    }
    // An unmarked entry at the front holds back marked ones behind it; false also ends a Delay at
    // once.
    if (!keyWait && !Script.front().WhilePolled) return false;
    ScriptKey k = Script.front();
    Script.pop_front();
    // Resizes and clicks may leave Ch and Scan at 0, so they are tested before Ctrl+Break.
    if (k.Rows != 0)
      AnnounceRows(k.Rows);
    else if (k.ClickColumn != 0)
      MouseClick(k.ClickColumn, k.ClickRow);
    else if (k.Ch == 0 && k.Scan == 0)
      SignalCtrlBreak();
    else
      PushKey(k.Ch, k.Scan);
    return true;
  }

  int TerminalRows() override { return 0; }
  void Suspend() override {}
  void Resume() override {}
  void Shutdown() override {}
  void Bell() override { ++Bells; }

  std::deque<ScriptKey> Script;
  std::function<void(const VideoView&)> Observer;
  int Presents = 0;
  int Bells = 0;
};

HeadlessDisplay* Headless() { return dynamic_cast<HeadlessDisplay*>(Installed.get()); }

}  // namespace

Display* CurrentDisplay() { return Installed.get(); }

// Destroys the previous back end, so pointers from CurrentDisplay go stale.
void InstallDisplay(std::unique_ptr<Display> display) { Installed = std::move(display); }

void StartHeadlessVideo(Adapter adapter, int rows) {
  InstallDisplay(std::make_unique<HeadlessDisplay>());
  ResetVideo(adapter, rows);
  SetEndsThrow(true);
}

void QueueKeys(const ScriptKey* keys, int count) {
  if (HeadlessDisplay* h = Headless()) h->Script.insert(h->Script.end(), keys, keys + count);
}

void QueueText(const char* text) {
  HeadlessDisplay* h = Headless();
  if (!h) return;
  for (size_t i = 0, n = std::strlen(text); i < n; ++i) {
    PcKey k = PlainKey(uint8_t(text[i]));
    if (k.CtrlBreak) k.Ch = k.Scan = 0;
    // WhilePolled stays false, so text is typed only at key waits.
    h->Script.push_back(ScriptKey{k.Ch, k.Scan});
  }
}

int ScriptLeft() {
  HeadlessDisplay* h = Headless();
  return h ? int(h->Script.size()) : 0;
}

int PresentCount() {
  HeadlessDisplay* h = Headless();
  return h ? h->Presents : 0;
}

int HeadlessBells() {
  HeadlessDisplay* h = Headless();
  return h ? h->Bells : 0;
}

void ObserveHeadless(std::function<void(const VideoView&)> observer) {
  if (HeadlessDisplay* h = Headless()) h->Observer = std::move(observer);
}

}  // namespace platform
