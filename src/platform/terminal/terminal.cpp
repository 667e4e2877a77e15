// The production display: screen memory shown on the user's terminal, each
// update one write of terminfo strings made from the diff of shown cells;
// keys read as raw bytes and decoded into the PC's codes.
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal/terminal.h"

#include "platform/backend.h"
#include "platform/bios.h"
#include "platform/cp437.h"
#include "platform/display.h"
#include "platform/process.h"
#include "platform/screendiff.h"
#include "platform/terminal/glyphs.h"
#include "platform/terminal/keys.h"
#include "platform/terminal/screenwriter.h"
#include "platform/settings.h"
#include "platform/terminal/signals.h"
#include "platform/terminal/terminfo.h"
#include "platform/terminal/vgaterminal.h"
#include "platform/vprinter/job.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;
using terminal::Capabilities;
using terminal::KeyDecoder;
using terminal::PcKey;

int ScreenSize(int& width) {
  struct winsize ws {};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    width = ws.ws_col;
    return ws.ws_row;
  }
  width = 0;
  return 0;
}

constexpr uint8_t kNoticeAttr = 0x4F;      // white on red
constexpr uint8_t kMonoNoticeAttr = 0x70;  // reversed

void Send(const std::string& bytes) { terminal::WriteAll(STDOUT_FILENO, bytes.data(), bytes.size()); }

// READER_ROWS asked for the terminal's height; READER_MOUSE left the mouse on.
struct Choices {
  bool FitRows = false;
  bool Mouse = false;
  Adapter Kind = Adapter::Vga;
};
Choices Chosen;

std::string MouseMode(bool on) {
  if (!Chosen.Mouse) return {};
  return on ? terminal::kMouseOn : terminal::kMouseOff;
}

class TerminalDisplay final : public Display {
 public:
  TerminalDisplay(const Capabilities& caps, const struct termios& progModes)
      : caps_(caps), writer_(caps_), progModes_(progModes) {
    MeasureTerminal();
    // What gives the terminal back at any end, a signal's included: plain
    // rendition, the cursor, and the shell's screen (or, without an
    // alternate screen, a cleared one).
    restore_ = caps_.ExitAttributes + caps_.OriginalColours + caps_.CursorNormal + MouseMode(false) +
               (caps_.Alternate() ? caps_.ExitAlternate : caps_.Clear);
  }

  void Present(const VideoView& view) override {
    if (ended_ || terminal::ChildRuns()) return;
    if (terminal::TakeResize()) HandleResize();
    if (!view.TextMode) return;  // graphics are shown by the VGA stand-in
    Draw(view);
  }

  bool WaitInput(int timeoutMs) override {
    if (ended_ || terminal::ChildRuns()) return false;
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    std::vector<PcKey> keys;
    for (;;) {
      if (terminal::TakeResize()) {
        HandleResize();
        const VideoView view = CurrentView();
        // While a child's words are on the screen (the pause after it) they
        // stay: screen memory never held them.
        if (view.TextMode && shown_.Child() == AfterChild::None) Draw(view);
        // A new height to take wakes the wait.
        if (RowsChangePending()) return true;
      }
      auto now = Clock::now();
      int wait = timeoutMs < 0 ? -1 : int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count());
      if (wait < 0 && timeoutMs >= 0) wait = 0;
      if (decoder_.Pending()) {
        int esc = int(std::chrono::duration_cast<std::chrono::milliseconds>(escSince_ - now).count()) +
                  decoder_.PendingDelayMs();
        if (esc < 0) esc = 0;
        if (wait < 0 || esc < wait) wait = esc;
      }
      struct pollfd pfd {STDIN_FILENO, POLLIN, 0};
      int r = poll(&pfd, 1, wait);
      if (r < 0) {
        if (errno == EINTR) continue;
        terminal::LostTerminal();
      }
      if (r > 0) {
        uint8_t buf[256];
        ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) terminal::LostTerminal();
        bool wasPending = decoder_.Pending();
        decoder_.Feed(buf, int(n), keys);
        if (decoder_.Pending() && !wasPending) escSince_ = Clock::now();
      } else if (decoder_.Pending() &&
                 Clock::now() >= escSince_ + std::chrono::milliseconds(decoder_.PendingDelayMs())) {
        decoder_.Flush(keys);
      }
      if (!keys.empty()) {
        for (const PcKey& k : keys) {
          if (k.Mouse.Kind == terminal::MouseKind::Press)
            MouseClick(k.Mouse.Column, k.Mouse.Row);
          else if (k.Mouse.Kind != terminal::MouseKind::None)
            MouseWheel(k.Mouse.Kind == terminal::MouseKind::WheelUp);
          else if (k.CtrlBreak)
            SignalCtrlBreak();
          else
            PushKey(k.Ch, k.Scan);
        }
        return true;
      }
      if (r == 0 && timeoutMs >= 0 && Clock::now() >= deadline) return false;
    }
  }

  void Bell() override {
    if (!ended_ && !terminal::ChildRuns()) Send(caps_.Bell);
  }

  bool CostlyPolls() const override { return true; }

  int TerminalRows() override {
    int width;
    int rows = ScreenSize(width);
    return rows > 0 ? rows : rows_;
  }

  void Suspend() override {
    if (ended_ || terminal::ChildRuns()) return;
    const VideoView view = CurrentView();
    Present(view);  // the screen as the child finds it
    // Cursor shown where the program left it, rendition plain, cooked
    // mode: what a program expects.  The alternate screen stays, so the
    // child writes over what we showed.
    std::string out;
    writer_.Plain(view.TextMode ? view.CursorRow : -1, view.CursorColumn, out);
    if (entered_) out += MouseMode(false);
    Send(out);
    terminal::SetChildRuns(true);
    tcsetattr(STDIN_FILENO, TCSADRAIN, &terminal::ShellModes());
  }

  void Resume() override {
    if (ended_ || !terminal::ChildRuns()) return;
    tcsetattr(STDIN_FILENO, TCSADRAIN, &progModes_);
    terminal::SetChildRuns(false);
    tcflush(STDIN_FILENO, TCIFLUSH);
    decoder_ = KeyDecoder();
    // The child moved the cursor and changed the rendition; its words stay
    // on the screen until the program draws a screen of its own.
    writer_.Forget();
    shown_.ChildWrote();
    if (entered_) Send(MouseMode(true));
  }

  void Shutdown() override {
    if (ended_) return;
    bool childRuns = terminal::ChildRuns();
    ended_ = true;
    const VideoView view = CurrentView();
    std::string out;
    if (!childRuns && !entered_ && !caps_.Alternate() && view.TextMode) {
      // Nothing of the program's went out yet (a message before its first
      // screen): on the normal screen what it wrote stays where it wrote it.
      Draw(view);
      writer_.Plain(view.CursorRow, view.CursorColumn, out);
    } else {
      if (childRuns) {
        out = restore_;
      } else if (entered_) {
        writer_.Plain(-1, 0, out);
        out += MouseMode(false);
        out += caps_.Alternate() ? caps_.ExitAlternate : caps_.Clear;
      }
      // What the program wrote after its screen last went out are its last
      // words (a message, the ^C of Ctrl+Break): they must stay readable
      // once its screen is gone.
      if (view.TextMode && view.Cells != nullptr) out += LastWords(view, childRuns);
    }
    terminal::SetChildRuns(false);
    terminal::SetTerminalActive(false);
    // The shell's modes first, so that the line ends of the last words are
    // its own.
    tcsetattr(STDIN_FILENO, TCSADRAIN, &terminal::ShellModes());
    Send(out);
    // A stand-in terminal description is said once the shell has its screen.
    if (!caps_.Note.empty()) fprintf(stderr, "%s\n", caps_.Note.c_str());
    terminal::GiveBackSignals();
  }

 private:
  // The text of the cells written since the last update, row by row up to
  // the cursor, blank rows left out, so that no leftovers of the screen come
  // with it.  Rows that moved since (the line end after a message on the
  // last row scrolls the screen) count as what they were.  An ordinary end
  // clears the screen and leaves nothing.
  std::string LastWords(const VideoView& view, bool childRuns) {
    // After a child, or before anything went out, all of the screen counts.
    if (childRuns || !entered_) shown_.Forget();
    shown_.Compare(view, CurrentAdapter() == Adapter::Mono);
    shown_.ApplyScroll(shown_.FindScroll(view, 2));
    std::string out;
    for (int r = 0; r <= view.CursorRow && r < view.Rows; ++r) {
      int first, last;
      if (!shown_.ChangedSpan(view, r, first, last)) continue;
      int end = r < view.CursorRow ? kScreenColumns : view.CursorColumn;
      if (last > end) last = end;
      const uint8_t* row = view.Cells + r * kScreenColumns * 2;
      std::string line;
      size_t kept = 0;
      for (int c = first; c < last; ++c) {
        char buf[4];
        char32_t g = terminal::ScreenGlyph(row[2 * c]);
        line.append(buf, EncodeUtf8(g, buf));
        if (g != U' ') kept = line.size();
      }
      line.resize(kept);
      if (!line.empty()) out += line + "\n";
    }
    return out;
  }

  void MeasureTerminal() {
    int width;
    int rows = ScreenSize(width);
    rows_ = rows > 0 ? rows : caps_.Lines > 0 ? caps_.Lines : 24;
    columns_ = rows > 0 ? width : caps_.Columns > 0 ? caps_.Columns : 80;
  }

  void HandleResize() {
    MeasureTerminal();
    // What the terminal shows is not known any more; but a child's words
    // must stay until the program draws a screen of its own, so what went
    // out before them still counts (the program's changes go as
    // differences over them).
    if (shown_.Child() == AfterChild::None) shown_.Forget();
    // The user's text mode follows the terminal's height; the program sets
    // its screen up again when it takes the change.
    if (Chosen.FitRows) AnnounceRows(platform::FitRows(rows_, Chosen.Kind));
  }

  // What goes to the terminal: screen memory, and on a terminal smaller
  // than the screen the part that fits with what it needs on its last row.
  VideoView Frame(const VideoView& view, bool small, bool mono) {
    VideoView frame = view;
    std::memcpy(frame_, view.Cells, size_t(view.Rows) * kScreenColumns * 2);
    frame.Cells = frame_;
    if (small && rows_ >= 1 && rows_ <= view.Rows) {
      char text[80];
      snprintf(text, sizeof text, " Terminal too small: needs %d x %d ", kScreenColumns, view.Rows);
      int length = int(std::strlen(text));
      uint8_t* row = frame_ + (rows_ - 1) * kScreenColumns * 2;
      for (int c = 0; c < kScreenColumns; ++c) {
        row[2 * c] = uint8_t(c < length ? text[c] : ' ');
        row[2 * c + 1] = mono ? kMonoNoticeAttr : kNoticeAttr;
      }
    }
    return frame;
  }

  void Draw(const VideoView& screen) {
    bool mono = CurrentAdapter() == Adapter::Mono;
    bool small = screen.Rows > rows_ || kScreenColumns > columns_;
    // Over a child's words the notice would count as the program's own
    // screen and wipe them: they stay as the terminal cuts them, and the
    // notice comes back once the program has drawn a screen of its own.
    const VideoView frame = Frame(screen, small && shown_.Child() == AfterChild::None, mono);
    int visibleRows = frame.Rows < rows_ ? frame.Rows : rows_;
    int width = kScreenColumns < columns_ ? kScreenColumns : columns_;
    int rowAt = frame.CursorRow, columnAt = frame.CursorColumn;
    bool show = frame.CursorVisible && rowAt >= 0 && rowAt < visibleRows && columnAt >= 0 && columnAt < width &&
                !(small && rowAt == rows_ - 1);
    out_.clear();
    if (!entered_ && caps_.Alternate()) out_ += caps_.EnterAlternate;
    if (!entered_) out_ += MouseMode(true);
    writer_.Update(shown_, frame, mono, rows_, columns_, show ? rowAt : -1, columnAt, out_);
    Send(out_);
    if (!entered_) {
      entered_ = true;
      terminal::SetRestoreSequence(restore_.data(), restore_.size());
    }
  }

  Capabilities caps_;
  terminal::ScreenWriter writer_;
  struct termios progModes_;
  std::string restore_;
  std::string out_;
  ShownScreen shown_;
  uint8_t frame_[kScreenBytes] = {};
  int rows_ = 24, columns_ = 80;
  bool entered_ = false;  // the program's screen went out
  bool ended_ = false;
  KeyDecoder decoder_;
  Clock::time_point escSince_{};
};

void ShutdownTerminal() {
  if (Display* d = CurrentDisplay()) d->Shutdown();
}

void ShutdownAtExit() {
  // A forked child that calls exit() must not touch the parent's terminal.
  if (terminal::IsOwner()) ShutdownTerminal();
}

std::string_view ProgramName() {
  std::string_view path = ParamStr(0);
  size_t slash = path.rfind('/');
  if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
  return path.empty() ? std::string_view("reader") : path;
}

[[noreturn]] void StartFailed(const char* why) {
  std::string_view name = ProgramName();
  fprintf(stderr, "%.*s: %s\n", int(name.size()), name.data(), why);
  std::exit(1);
}

// Raw keys, no echo, no translation of line ends either way: every byte
// typed reaches the key decoder, every byte written reaches the screen.
struct termios ProgramModes(struct termios modes) {
  modes.c_lflag &= tcflag_t(~(ICANON | ISIG | IEXTEN | ECHO | ECHONL));
  modes.c_iflag &= tcflag_t(~(IXON | BRKINT | PARMRK | ICRNL | INLCR | IGNCR));
  modes.c_oflag &= tcflag_t(~ONLCR);
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  return modes;
}

// Checks that standard input and output are a terminal (else a message on
// standard error and exit code 1), installs the terminal display, and resets
// the video hardware from the settings (READER_ADAPTER, READER_ROWS or the
// terminal's height).
void StartTerminalDisplay() {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO))
    StartFailed("standard input and output must be a terminal");
  struct termios shellModes {};
  if (tcgetattr(STDIN_FILENO, &shellModes) != 0) StartFailed("cannot read the terminal's settings");
  terminal::SetShellModes(shellModes);

  // Settings are checked before the terminal is touched.
  std::string problem = platform::SettingsProblem(Setting);
  if (!problem.empty()) StartFailed(problem.c_str());
  Capabilities caps;
  if (!terminal::LoadCapabilities(nullptr, caps)) StartFailed("unknown terminal type (check TERM)");
  if (!caps.Note.empty()) caps.Note = std::string(ProgramName()) + ": " + caps.Note;
  terminal::SetEndNote(caps.Note);
  // A terminal that cannot place the cursor would show nothing usable.
  if (caps.CursorAddress.empty()) StartFailed("the terminal cannot place the cursor (check TERM)");

  int width;
  int terminalRows = ScreenSize(width);
  Adapter adapter = platform::ChooseAdapter(Setting("READER_ADAPTER"), caps.Colours);
  int rows = platform::ChooseRows(Setting("READER_ROWS"), terminalRows, adapter);
  Chosen.FitRows = platform::FitsTerminal(Setting("READER_ROWS"), adapter);
  Chosen.Mouse = Setting("READER_MOUSE") != "0";
  Chosen.Kind = adapter;

  terminal::SaveSignalActions();
  struct termios progModes = ProgramModes(shellModes);
  tcsetattr(STDIN_FILENO, TCSADRAIN, &progModes);
  auto display = std::make_unique<TerminalDisplay>(caps, progModes);
  terminal::SetTerminalActive(true);
  terminal::TakeOverSignals();
  SetShutdownHook(ShutdownTerminal);
  static bool atExitSet = false;
  if (!atExitSet) {
    std::atexit(ShutdownAtExit);
    atExitSet = true;
  }
  ResetVideo(adapter, rows);
  InstallDisplay(std::move(display));
}

class TerminalBackend final : public Backend {
 public:
  void StartDisplay() override { StartTerminalDisplay(); }
  VgaHost& Vga() override { return terminal::TerminalVga(); }
  PdfPrinter& Printer() override { return printer_; }

 private:
  vprinter::Prn2PdfPrinter printer_;
};

}  // namespace

std::unique_ptr<Backend> terminal::MakeTerminalBackend() { return std::make_unique<TerminalBackend>(); }

}  // namespace platform
