// The production display: screen memory shown on the user's terminal through
// ncursesw, keys read as raw bytes and decoded into the PC's codes.
#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/bios.h"
#include "platform/display.h"
#include "platform/process.h"
#include "platform/screendiff.h"
#include "platform/terminal/colours.h"
#include "platform/cp437.h"
#include "platform/terminal/glyphs.h"
#include "platform/terminal/keys.h"
#include "platform/terminal/settings.h"
#include "platform/terminal/signals.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;
using terminal::CellLook;
using terminal::KeyDecoder;
using terminal::PcKey;

// Collects terminfo strings with their padding done.
std::string* Collecting = nullptr;
int CollectChar(int c) {
  Collecting->push_back(char(c));
  return c;
}
std::string Terminfo(const char* capability) {
  std::string out;
  if (capability == nullptr || capability == reinterpret_cast<const char*>(-1)) return out;
  Collecting = &out;
  tputs(capability, 1, CollectChar);
  Collecting = nullptr;
  return out;
}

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

class TerminalDisplay final : public Display {
 public:
  TerminalDisplay(SCREEN* screen) : screen_(screen) {
    if (has_colors()) {
      start_color();
      // Pair 0 is the terminal's own colours (so that ncurses never takes
      // them for black); black on black needs a pair beyond the others,
      // and falls back to pair 0 without one.
      use_default_colors();
      if (COLORS >= 16 && COLOR_PAIRS >= 256)
        colours_ = 16;
      else if (COLORS >= 8 && COLOR_PAIRS >= 64)
        colours_ = 8;
      blackPair_ = COLOR_PAIRS > colours_ * colours_ ? colours_ * colours_ : 0;
      if (blackPair_) init_extended_pair(blackPair_, COLOR_BLACK, COLOR_BLACK);
    }
    idlok(stdscr, TRUE);  // lets ncurses scroll the terminal when rows moved
    scrollok(stdscr, FALSE);
    leaveok(stdscr, TRUE);
    tcgetattr(STDIN_FILENO, &progModes_);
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
        Draw(CurrentView());
      }
      auto now = Clock::now();
      int wait = timeoutMs < 0 ? -1 : int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count());
      if (wait < 0 && timeoutMs >= 0) wait = 0;
      if (decoder_.Pending()) {
        int esc = int(std::chrono::duration_cast<std::chrono::milliseconds>(escSince_ - now).count()) +
                  terminal::kEscDelayMs;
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
      } else if (decoder_.Pending() && Clock::now() >= escSince_ + std::chrono::milliseconds(terminal::kEscDelayMs)) {
        decoder_.Flush(keys);
      }
      if (!keys.empty()) {
        for (const PcKey& k : keys) {
          if (k.CtrlBreak)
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
    if (!ended_ && !terminal::ChildRuns()) beep();
  }

  int TerminalRows() override {
    int width;
    int rows = ScreenSize(width);
    return rows > 0 ? rows : LINES;
  }

  void Suspend() override {
    if (ended_ || terminal::ChildRuns()) return;
    Present(CurrentView());  // the screen as the child finds it
    // Cursor shown, attributes plain, cooked mode: what a program expects.
    // The alternate screen stays, so the child writes below what we showed.
    curs_set(1);
    cursorShown_ = 1;
    std::string out = Terminfo(exit_attribute_mode) + Terminfo(orig_pair);
    terminal::WriteAll(STDOUT_FILENO, out.data(), out.size());
    terminal::SetChildRuns(true);
    tcsetattr(STDIN_FILENO, TCSADRAIN, &terminal::ShellModes());
  }

  void Resume() override {
    if (ended_ || !terminal::ChildRuns()) return;
    tcsetattr(STDIN_FILENO, TCSADRAIN, &progModes_);
    terminal::SetChildRuns(false);
    tcflush(STDIN_FILENO, TCIFLUSH);
    decoder_ = KeyDecoder();
    // The child moved the cursor and changed attributes behind ncurses'
    // back: put both into a state that ncurses knows of again.
    if (cursor_address) {
      std::string home = Terminfo(tiparm(cursor_address, 0, 0));
      terminal::WriteAll(STDOUT_FILENO, home.data(), home.size());
      mvcur(0, 0, 0, 0);
    }
    std::string plain = Terminfo(exit_attribute_mode) + Terminfo(orig_pair);
    terminal::WriteAll(STDOUT_FILENO, plain.data(), plain.size());
    cursorShown_ = -1;
    shown_.ChildWrote();
  }

  void Shutdown() override {
    if (ended_) return;
    bool childRuns = terminal::ChildRuns();
    closing_ = true;
    // What the program wrote after the screen last went out are its last
    // words; the final update below makes them part of what was sent.
    std::vector<uint8_t> sentBefore;
    const VideoView atEnd = CurrentView();
    if (!childRuns && shown_.Valid() && atEnd.Rows == shown_.Rows())
      sentBefore.assign(shown_.Cells(), shown_.Cells() + kScreenBytes);
    // The last screen (cleared, or with a parting message) is what stays on
    // a terminal without an alternate screen.
    if (!childRuns) Present(atEnd);
    ended_ = true;
    terminal::SetChildRuns(false);
    const VideoView view = CurrentView();
    const bool alternate = exit_ca_mode != nullptr && exit_ca_mode != reinterpret_cast<const char*>(-1) &&
                           *exit_ca_mode != '\0';
    std::string cursorBack;
    if (!alternate && cursor_address && view.TextMode)
      cursorBack = Terminfo(tiparm(cursor_address, view.CursorRow, view.CursorColumn));
    if (childRuns) {
      terminal::WriteRestoreSequence();
    } else {
      curs_set(1);
      endwin();
    }
    terminal::SetTerminalActive(false);
    tcsetattr(STDIN_FILENO, TCSADRAIN, &terminal::ShellModes());
    delscreen(screen_);
    terminal::GiveBackSignals();
    if (alternate || childRuns)
      PrintLastWords(view, sentBefore.empty() ? nullptr : sentBefore.data());
    else
      // The screen stays as shown; the shell goes on where the program's
      // cursor was (endwin leaves it on the last row).
      terminal::WriteAll(STDOUT_FILENO, cursorBack.data(), cursorBack.size());
  }

 private:
  // What the program wrote as it ended (a message, the ^C of Ctrl+Break)
  // must stay readable once the alternate screen is gone: the text of the
  // cells written after the last update (all of them if none went out in
  // this mode), row by row up to the cursor, blank rows left out, so that no
  // leftovers of the viewer come with it.  A normal end clears the screen
  // with the cursor at the top left and leaves nothing.
  static void PrintLastWords(const VideoView& view, const uint8_t* shown) {
    if (!view.TextMode || view.Cells == nullptr) return;
    std::string out;
    for (int r = 0; r <= view.CursorRow && r < view.Rows; ++r) {
      int end = r < view.CursorRow ? kScreenColumns : view.CursorColumn;
      if (end > kScreenColumns) end = kScreenColumns;
      const uint8_t* row = view.Cells + r * kScreenColumns * 2;
      int first = 0, last = end;
      if (shown != nullptr) {
        const uint8_t* old = shown + r * kScreenColumns * 2;
        while (first < end && std::memcmp(row + 2 * first, old + 2 * first, 2) == 0) ++first;
        while (last > first && std::memcmp(row + 2 * (last - 1), old + 2 * (last - 1), 2) == 0) --last;
      }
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
    terminal::WriteAll(STDOUT_FILENO, out.data(), out.size());
  }

  void HandleResize() {
    int width;
    int rows = ScreenSize(width);
    if (rows > 0) resizeterm(rows, width);
    werase(stdscr);
    clearok(curscr, TRUE);
    shown_.Forget();
  }

  int PairOf(const CellLook& look) {
    if (colours_ == 0) return 0;
    int pair = look.Fg + look.Bg * colours_;
    if (pair == 0) return blackPair_;
    if (!pairMade_[pair]) {
      init_extended_pair(pair, look.Fg, look.Bg);
      pairMade_[pair] = true;
    }
    return pair;
  }

  void PutCell(int row, int column, uint8_t ch, uint8_t attr, bool blink, bool mono) {
    CellLook look = terminal::LookOf(attr, blink, colours_, mono);
    attr_t a = A_NORMAL;
    if (look.Bold) a |= A_BOLD;
    if (look.Blink) a |= A_BLINK;
    if (look.Underline) a |= A_UNDERLINE;
    if (look.Reverse) a |= A_REVERSE;
    wchar_t text[2] = {wchar_t(terminal::ScreenGlyph(ch)), 0};
    cchar_t cell;
    setcchar(&cell, text, a, short(PairOf(look)), nullptr);
    mvwadd_wch(stdscr, row, column, &cell);
  }

  // What goes to the terminal: screen memory, and on a terminal smaller
  // than the screen the part that fits with what it needs on its last row.
  VideoView Frame(const VideoView& view, bool small) {
    VideoView frame = view;
    std::memcpy(frame_, view.Cells, size_t(view.Rows) * kScreenColumns * 2);
    frame.Cells = frame_;
    if (small && !closing_ && LINES >= 1 && LINES <= view.Rows) {
      char text[80];
      snprintf(text, sizeof text, " Terminal too small: needs %d x %d ", kScreenColumns, view.Rows);
      int length = int(std::strlen(text));
      uint8_t* row = frame_ + (LINES - 1) * kScreenColumns * 2;
      for (int c = 0; c < kScreenColumns; ++c) {
        row[2 * c] = uint8_t(c < length ? text[c] : ' ');
        row[2 * c + 1] = noticeAttr_;
      }
    }
    return frame;
  }

  void Draw(const VideoView& screen) {
    bool mono = CurrentAdapter() == Adapter::Mono;
    noticeAttr_ = mono ? kMonoNoticeAttr : kNoticeAttr;
    bool small = screen.Rows > LINES || kScreenColumns > COLS;
    const VideoView view = Frame(screen, small);
    ShownScreen::Update update = shown_.Compare(view, mono);
    if (update.Clear) {
      werase(stdscr);
      clearok(curscr, TRUE);
    }
    int rows = view.Rows < LINES ? view.Rows : LINES;
    int width = kScreenColumns < COLS ? kScreenColumns : COLS;
    if (update.Changed) {
      for (int r = 0; r < rows; ++r) {
        int first, last;
        if (!shown_.ChangedSpan(view, r, first, last)) continue;
        const uint8_t* row = view.Cells + r * kScreenColumns * 2;
        for (int c = first; c < last && c < width; ++c) PutCell(r, c, row[2 * c], row[2 * c + 1], view.Blink, mono);
      }
      shown_.Record(view, mono);
    }
    int rowAt = view.CursorRow, columnAt = view.CursorColumn;
    bool show = view.CursorVisible && rowAt >= 0 && rowAt < rows && columnAt >= 0 && columnAt < width &&
                !(small && rowAt == LINES - 1);
    if (!show && cursorShown_ != 0) {
      curs_set(0);
      cursorShown_ = 0;
    }
    leaveok(stdscr, show ? FALSE : TRUE);
    if (show) wmove(stdscr, rowAt, columnAt);
    wnoutrefresh(stdscr);
    doupdate();
    if (show && cursorShown_ != 1) {
      curs_set(1);
      cursorShown_ = 1;
    }
  }

  SCREEN* screen_;
  struct termios progModes_ {};
  int colours_ = 0;
  int blackPair_ = 0;
  bool pairMade_[256] = {};
  ShownScreen shown_;
  uint8_t frame_[kScreenBytes] = {};
  uint8_t noticeAttr_ = kNoticeAttr;
  int cursorShown_ = -1;
  bool ended_ = false;
  bool closing_ = false;  // the last screen goes out without the size notice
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

}  // namespace

void StartTerminalVideo() {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO))
    StartFailed("standard input and output must be a terminal");
  struct termios shellModes {};
  if (tcgetattr(STDIN_FILENO, &shellModes) != 0) StartFailed("cannot read the terminal's settings");
  terminal::SetShellModes(shellModes);

  // Glyphs go out as UTF-8 whatever the locale says.
  setlocale(LC_CTYPE, "");
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) setlocale(LC_CTYPE, "C.UTF-8");

  int width;
  int terminalRows = ScreenSize(width);
  Adapter adapter = terminal::AdapterSetting(Setting("READER_ADAPTER"));
  int rows = terminal::ChooseRows(Setting("READER_ROWS"), terminalRows, adapter);

  terminal::SaveSignalActions();
  SCREEN* screen = newterm(nullptr, stdout, stdin);
  if (screen == nullptr) StartFailed("unknown terminal type (check TERM)");
  set_term(screen);
  if (cursor_address == nullptr) {
    // A terminal that cannot place the cursor would show nothing usable.
    endwin();
    delscreen(screen);
    StartFailed("the terminal cannot place the cursor (check TERM)");
  }
  raw();
  noecho();
  nonl();
  meta(stdscr, TRUE);
  intrflush(stdscr, FALSE);
  keypad(stdscr, FALSE);

  std::string restore = Terminfo(exit_attribute_mode) + Terminfo(orig_pair) + Terminfo(cursor_normal) +
                        Terminfo(exit_ca_mode);
  terminal::SetRestoreSequence(restore.data(), restore.size());

  auto display = std::make_unique<TerminalDisplay>(screen);
  terminal::SetTerminalActive(true);
  // ncurses' own handlers make way for ours; job control stays as it was.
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

}  // namespace platform
