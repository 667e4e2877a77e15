// The one file that sees the terminfo library: its capability macros would
// clash with ordinary names elsewhere.
#include "platform/terminal/terminfo.h"

#include <term.h>
#include <unistd.h>

namespace platform::terminal {
namespace {

// Collects a string with its padding done.
std::string* Collecting = nullptr;
// tputs hands its callback one character and no context, so the target string has to come through
// Collecting.
int CollectChar(int c) {
  Collecting->push_back(char(c));
  return c;
}

// tigetstr returns null for an absent capability and -1 for a name that is no string capability;
// both end as an empty string here.
std::string Padded(const char* capability) {
  std::string out;
  if (capability == nullptr || capability == reinterpret_cast<const char*>(-1)) return out;
  Collecting = &out;
  tputs(capability, 1, CollectChar);
  Collecting = nullptr;
  return out;
}

std::string String(const char* name) { return Padded(tigetstr(name)); }

// Kept raw, padding marks included, because the parameters must go in first; Expand does the
// padding afterwards.
std::string Template(const char* name) {
  const char* s = tigetstr(name);
  if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return {};
  return s;
}

}  // namespace

bool LoadCapabilities(const char* name, Capabilities& caps) {
  int error = 0;
  // The entry is read once; a later call (tests, another start) reads anew.
  if (cur_term != nullptr) del_curterm(cur_term);
  // A null name makes setupterm take TERM. Passing &error makes it return on failure instead of
  // ending the program, and caps is then left as it was.
  if (setupterm(name, STDOUT_FILENO, &error) != 0) return false;
  caps.Clear = String("clear");
  caps.ExitAttributes = String("sgr0");
  caps.OriginalColours = String("op");
  caps.Bold = String("bold");
  caps.Blink = String("blink");
  caps.Underline = String("smul");
  caps.Reverse = String("rev");
  caps.EraseLine = String("el");
  caps.CarriageReturn = String("cr");
  caps.Down = String("cud1");
  caps.DeleteLine = String("dl1");
  caps.InsertLine = String("il1");
  caps.ScrollForward = String("ind");
  caps.ScrollReverse = String("ri");
  caps.CursorHidden = String("civis");
  caps.CursorNormal = String("cnorm");
  caps.EnterAlternate = String("smcup");
  caps.ExitAlternate = String("rmcup");
  caps.Bell = String("bel");
  caps.CursorAddress = Template("cup");
  caps.ScrollRegion = Template("csr");
  caps.Foreground = Template("setaf");
  caps.Background = Template("setab");
  caps.Right = Template("cuf");
  caps.Column = Template("hpa");
  caps.Repeat = Template("rep");
  caps.DeleteLines = Template("dl");
  caps.InsertLines = Template("il");
  caps.DownBy = Template("cud");
  caps.UpBy = Template("cuu");
  caps.BackColourErase = tigetflag("bce") > 0;
  caps.AutoMargin = tigetflag("am") > 0;
  caps.EatNewline = tigetflag("xenl") > 0;
  int colours = tigetnum("colors"), pairs = tigetnum("pairs");
  // A colour count holds only if every foreground can meet every background: 16 * 16 = 256 pairs,
  // 8 * 8 = 64. A terminal with 16 colours but 64 pairs therefore counts as 8.
  if (caps.Foreground.empty() || caps.Background.empty())
    caps.Colours = 0;
  else if (colours >= 16 && pairs >= 256)
    caps.Colours = 16;
  else if (colours >= 8 && pairs >= 64)
    caps.Colours = 8;
  else
    caps.Colours = 0;
  // Negative when the entry has no such number, so users must test for a value above 0, as
  // MeasureTerminal does.
  caps.Lines = tigetnum("lines");
  caps.Columns = tigetnum("cols");
  return true;
}

// With a "cup" of \E[%i%p1%d;%p2%dH, 4 and 9 give ESC[5;10H, since %i counts from one. Padded
// copies the result, which tiparm keeps in a buffer of its own that the next call reuses.
std::string Expand(const std::string& capability, int p1, int p2) {
  if (capability.empty()) return {};
  return Padded(tiparm(capability.c_str(), p1, p2));
}

}  // namespace platform::terminal
