// The one file that sees the terminfo library: its capability macros would
// clash with ordinary names elsewhere.
#include "platform/terminal/terminfo.h"

#include <term.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace platform::terminal {
namespace {

// A few common terminals' descriptions, cut down to what is asked for below,
// for a machine whose database lacks TERM (or has none at all).
struct BuiltInEntry {
  const char* Name;
  const char* Caps[48];  // "name", "name#number" or "name=value" (terminfo's escapes)
};
const BuiltInEntry kBuiltIn[] = {
#include "builtin_terminfo.inc"
};

// The built-in description in use (none while the database's is), and the
// one whose colours stand in for a terminal without any.
const BuiltInEntry* Drawn = nullptr;
const BuiltInEntry* ColoursFrom = nullptr;

const BuiltInEntry* BuiltIn(std::string_view name) {
  for (const BuiltInEntry& e : kBuiltIn)
    if (name == e.Name) return &e;
  return nullptr;
}

bool IsColourCapability(std::string_view name) {
  return name == "setaf" || name == "setab" || name == "op" || name == "colors" || name == "pairs";
}

// The capability's text after its name ("=value", "#number" or ""), or null
// when the built-in entry lacks it.
const char* BuiltInCap(const char* name) {
  const BuiltInEntry* e = ColoursFrom != nullptr && IsColourCapability(name) ? ColoursFrom : Drawn;
  size_t n = std::strlen(name);
  for (const char* const* c = e->Caps; *c != nullptr; ++c)
    if (std::strncmp(*c, name, n) == 0 && ((*c)[n] == '\0' || (*c)[n] == '=' || (*c)[n] == '#')) return *c + n;
  return nullptr;
}

// Collects a string with its padding done.
std::string* Collecting = nullptr;
// tputs hands its callback one character and no context, so the target string has to come through
// Collecting.
int CollectChar(int c) {
  Collecting->push_back(char(c));
  return c;
}

// A built-in description's strings lose their padding: the terminals it
// stands for need none.
std::string WithoutPadding(const char* s) {
  std::string out;
  for (; *s != '\0'; ++s) {
    const char* end = s[0] == '$' && s[1] == '<' ? std::strchr(s, '>') : nullptr;
    if (end != nullptr)
      s = end;
    else
      out.push_back(*s);
  }
  return out;
}

std::string Padded(const char* capability) {
  std::string out;
  if (capability == nullptr || capability == reinterpret_cast<const char*>(-1)) return out;
  if (Drawn != nullptr) return WithoutPadding(capability);
  Collecting = &out;
  tputs(capability, 1, CollectChar);
  Collecting = nullptr;
  return out;
}

// Every lookup of a capability goes through these four.
std::string Template(const char* name) {
  if (Drawn != nullptr) {
    const char* c = BuiltInCap(name);
    return c != nullptr && *c == '=' ? DecodeEscapes(c + 1) : std::string();
  }
  const char* s = tigetstr(name);
  if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return {};
  return s;
}

std::string String(const char* name) {
  if (Drawn != nullptr) return WithoutPadding(Template(name).c_str());
  return Padded(tigetstr(name));
}

bool Flag(const char* name) {
  if (Drawn != nullptr) {
    const char* c = BuiltInCap(name);
    return c != nullptr && *c == '\0';
  }
  return tigetflag(name) > 0;
}

int Number(const char* name) {
  if (Drawn != nullptr) {
    const char* c = BuiltInCap(name);
    return c != nullptr && *c == '#' ? int(std::strtol(c + 1, nullptr, 0)) : -1;
  }
  return tigetnum(name);
}

}  // namespace

std::string DecodeEscapes(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '^' && i + 1 < text.size()) {
      char x = text[++i];
      out.push_back(x == '?' ? char(0x7F) : char(x & 0x1F));
      continue;
    }
    if (c != '\\' || i + 1 == text.size()) {
      out.push_back(c);
      continue;
    }
    char e = text[++i];
    if (e >= '0' && e <= '7') {
      int value = 0, digits = 0;
      for (; digits < 3 && i < text.size() && text[i] >= '0' && text[i] <= '7'; ++digits, ++i)
        value = value * 8 + (text[i] - '0');
      --i;
      // A NUL is written \0 and kept as \200, which terminals ignore alike.
      out.push_back(char(value == 0 ? 0200 : value));
      continue;
    }
    switch (e) {
      case 'E': case 'e': out.push_back('\x1b'); break;
      case 'n': case 'l': out.push_back('\n'); break;
      case 'r': out.push_back('\r'); break;
      case 't': out.push_back('\t'); break;
      case 'b': out.push_back('\b'); break;
      case 'f': out.push_back('\f'); break;
      case 's': out.push_back(' '); break;
      default: out.push_back(e); break;  // \\ \^ \, \:
    }
  }
  return out;
}

std::string FamilyOf(std::string_view term, std::string_view colourTerm) {
  auto has = [&](const char* part) { return term.find(part) != std::string_view::npos; };
  auto starts = [&](const char* part) { return term.substr(0, std::strlen(part)) == part; };
  if (BuiltIn(term) != nullptr) return std::string(term);
  // screen.xterm-256color is a screen first.
  if (starts("screen") || starts("tmux")) return "screen-256color";
  if (starts("linux")) return "linux";
  const bool ends256 = term.size() >= 9 && term.substr(term.size() - 9) == "-256color";
  if (ends256 || colourTerm == "truecolor" || colourTerm == "24bit") return "xterm-256color";
  for (const char* family : {"kitty", "alacritty", "foot", "wezterm", "ghostty", "konsole", "gnome", "vte", "rxvt", "xterm"})
    if (has(family)) return "xterm-256color";
  return "vt100";
}

namespace {

// The capabilities the screen writer uses, from the database's entry or the
// built-in one in use.
void Fill(Capabilities& caps) {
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
  caps.BackColourErase = Flag("bce");
  caps.AutoMargin = Flag("am");
  caps.EatNewline = Flag("xenl");
  int colours = Number("colors"), pairs = Number("pairs");
  if (caps.Foreground.empty() || caps.Background.empty())
    caps.Colours = 0;
  else if (colours >= 16 && pairs >= 256)
    caps.Colours = 16;
  else if (colours >= 8 && pairs >= 64)
    caps.Colours = 8;
  else
    caps.Colours = 0;
  caps.Lines = Number("lines");
  caps.Columns = Number("cols");
}

}  // namespace

bool LoadBuiltInCapabilities(std::string_view name, bool ansiColours, Capabilities& caps) {
  Drawn = BuiltIn(name);
  ColoursFrom = ansiColours ? BuiltIn("xterm") : nullptr;
  if (Drawn == nullptr) return false;
  Fill(caps);
  return true;
}

bool LoadCapabilities(const char* name, Capabilities& caps) {
  int error = 0;
  // The entry is read once; a later call (tests, another start) reads anew.
  if (cur_term != nullptr) del_curterm(cur_term);
  Drawn = ColoursFrom = nullptr;
  caps.Note.clear();
  if (name == nullptr) name = std::getenv("TERM");
  // Without a name, or for a terminal that cannot place the cursor, there
  // is nothing to stand in for.
  if (name == nullptr || *name == '\0') return false;
  if (setupterm(name, STDOUT_FILENO, &error) == 0) {
    Fill(caps);
    return true;
  }
  if (std::strcmp(name, "dumb") == 0) return false;
  const char* colourTerm = std::getenv("COLORTERM");
  std::string family = FamilyOf(name, colourTerm != nullptr ? colourTerm : "");
  // An unknown terminal is still taken to show the 8 ANSI colours.
  const bool ansiColours = family == "vt100" && family != name;
  if (!LoadBuiltInCapabilities(family, ansiColours, caps)) return false;
  if (family != name)
    caps.Note = std::string("TERM=") + name + " is not in this machine's terminal database; drawn as " +
                (ansiColours ? "vt100 with 8 colours" : family);
  return true;
}

// With a "cup" of \E[%i%p1%d;%p2%dH, 4 and 9 give ESC[5;10H, since %i counts from one. Padded
// copies the result, which tiparm keeps in a buffer of its own that the next call reuses.
std::string Expand(const std::string& capability, int p1, int p2) {
  if (capability.empty()) return {};
  return Padded(tiparm(capability.c_str(), p1, p2));
}

}  // namespace platform::terminal
