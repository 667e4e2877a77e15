// Lexing: characters, header texts and numbers of the source.
#include <algorithm>
#include <cctype>
#include <cstdio>

#include "advice.h"
#include "source_parser.h"
#include "text.h"
#include "typography.h"

namespace mkissue::parsing {

// Null for a byte with no such meaning, so the result must be tested before it is used as text.
const char* ControlMeaning(uint8_t b) {
  switch (b) {
    case 3: return "the underline-on code";
    case 4: return "the underline-off code";
    case 5: return "the bold-off code";
    case 6: return "the bold-on code";
    case 16: return "the italic-on code";
    case 17: return "the italic-off code";
    case 9: return "the tab";
    case 12: return "the form feed";
    case 13: return "the line end";
    default: return nullptr;
  }
}

// Text that holds a double quote is put in single ones; nothing inside is escaped.
std::string Quoted(std::string_view text) {
  char q = text.find('"') == std::string_view::npos ? '"' : '\'';
  return q + std::string(text) + q;
}

std::string CodePointName(int32_t cp) {
  // Room for "U+", eight hex digits and the ending zero, the longest a 32-bit value can give.
  char buf[16];
  std::snprintf(buf, sizeof buf, "U+%04X", unsigned(cp));
  return buf;
}

std::string_view Keyword(std::string_view arg) {
  size_t a = 0, b = arg.size();
  while (a < b && (arg[a] == ' ' || arg[a] == '\t')) ++a;
  while (b > a && (arg[b - 1] == ' ' || arg[b - 1] == '\t')) --b;
  // A view into the argument's own characters, valid only as long as they are.
  return arg.substr(a, b - a);
}

bool IsImageName(std::string_view arg) {
  arg = Keyword(arg);
  // "cat.png width=40" is judged by "cat.png". The last " width=" is taken, so an earlier one may
  // be part of the name.
  if (size_t w = arg.rfind(" width="); w != std::string_view::npos) arg = Keyword(arg.substr(0, w));
  // Asks for at least one character before ".png".
  if (arg.size() < 5) return false;
  std::string end(arg.substr(arg.size() - 4));
  // The cast matters: tolower is undefined for a negative char other than EOF.
  for (char& ch : end) ch = char(std::tolower(uint8_t(ch)));
  return end == ".png";
}

// One entry for each code point, so an index can be turned back into a source column. HeaderText
// treats an entry below 0 as a place that is not UTF-8.
Chars Decode(std::string_view s, int firstColumn) {
  Chars out;
  out.FirstColumn = firstColumn;
  size_t i = 0;
  while (i < s.size()) out.Cp.push_back(NextCodePoint(s, i));
  return out;
}

bool HasDrawing(const std::string& text) {
  // In code page 437 these are the shades, the box-drawing characters and the blocks.
  for (char c : text)
    if (uint8_t(c) >= 176 && uint8_t(c) <= 223) return true;
  return false;
}

// A run's count is a byte, so 300 equal cells become runs of 255 and 45, and 10 more of the same
// bring the second to 55. A count of 0 adds nothing.
void AddRun(std::vector<Run>& runs, uint8_t attr, uint8_t ch, int count) {
  while (count > 0) {
    if (!runs.empty() && runs.back().Attr == attr && runs.back().Char == ch && runs.back().Count < 255) {
      int take = std::min(255 - int(runs.back().Count), count);
      runs.back().Count = uint8_t(runs.back().Count + take);
      count -= take;
    } else {
      int take = std::min(255, count);
      runs.push_back(Run{attr, ch, uint8_t(take)});
      count -= take;
    }
  }
}

bool Parser::Character(int32_t cp, int column, std::string& out, bool oneCharOnly) {
  int b = Cp437FromUnicode(char32_t(cp));
  if (b >= 0) {
    out += char(b);
    return true;
  }
  const char* standIn = StandIn(char32_t(cp));
  std::string name = CodePointName(cp);
  if (cp >= 0xA0) {
    std::string glyph;
    AppendUtf8(glyph, char32_t(cp));
    name += " " + glyph;
  }
  if (standIn == nullptr || (oneCharOnly && std::string_view(standIn).size() != 1)) {
    Error(column, name + (IsEmoji(char32_t(cp)) ? " is an emoji, which code page 437 has no form for"
                                                : " has no code page 437 form") +
                      Advice(char32_t(cp), oneCharOnly));
    return false;
  }
  if (options_.Strict) {
    Error(column, name + " has no code page 437 form (its stand-in " + Quoted(standIn) + " is refused by --strict)");
    return false;
  }
  // The lookup creates the entry with a count of 0, so the place is stored at the first use only,
  // for the single warning WarnStandIns gives.
  StandInUse& use = standIns_[char32_t(cp)];
  if (use.Count++ == 0) use.Line = lineNo_, use.Column = column;
  out += standIn;
  return true;
}

// Goes on after most faults so that one pass reports them all, but gives up at bad UTF-8. A result
// is returned only if there was no fault.
std::optional<std::string> Parser::HeaderText(std::string_view arg, int firstColumn, size_t max,
                                              const char* what) {
  Chars c = Decode(arg, firstColumn);
  std::string out;
  bool ok = true;
  for (size_t i = 0; i < c.Cp.size(); ++i) {
    int32_t cp = c.Cp[i];
    if (cp < 0) {
      Error(c.Column(i), "not UTF-8");
      return std::nullopt;
    }
    if (cp == '{') {
      if (i + 1 < c.Cp.size() && c.Cp[i + 1] == '{') {
        out += '{';
        ++i;
        continue;
      }
      // {x41} gives the byte 65. Skipping 4 lands on the closing brace, and the loop's own step
      // passes it.
      if (i + 4 < c.Cp.size() && c.Cp[i + 1] == 'x' && HexDigit(c.Cp[i + 2]) >= 0 &&
          HexDigit(c.Cp[i + 3]) >= 0 && c.Cp[i + 4] == '}') {
        out += char(HexDigit(c.Cp[i + 2]) * 16 + HexDigit(c.Cp[i + 3]));
        i += 4;
        continue;
      }
      Error(c.Column(i), std::string("only {{ and {xHH} can stand in ") + what);
      ok = false;
      continue;
    }
    if (cp == '\t') {
      Error(c.Column(i), std::string("a tab cannot stand in ") + what);
      ok = false;
      continue;
    }
    if (!Character(cp, c.Column(i), out)) ok = false;
  }
  if (!ok) return std::nullopt;
  if (out.size() > max) {
    Error(firstColumn, std::string(what) + " has " + std::to_string(out.size()) + " characters; at most " +
                           std::to_string(max));
    return std::nullopt;
  }
  return out;
}

std::optional<int> Parser::Number(std::string_view arg, int firstColumn, int lo, int hi,
                                  const char* what) {
  size_t a = 0, b = arg.size();
  while (a < b && arg[a] == ' ') ++a;
  while (b > a && arg[b - 1] == ' ') --b;
  std::string_view digits = arg.substr(a, b - a);
  long value = -1;
  // Six digits always fit a long; longer input keeps the -1, which is out of range as long as lo
  // is not negative. Signs are refused by the digit test.
  if (!digits.empty() && digits.size() <= 6) {
    value = 0;
    for (char ch : digits) {
      if (ch < '0' || ch > '9') {
        value = -1;
        break;
      }
      value = value * 10 + (ch - '0');
    }
  }
  if (value < lo || value > hi) {
    // Points at the first character after the leading blanks: two blanks from column 9 give column
    // 11.
    Error(firstColumn + int(a), std::string(what) + " must be a number from " + std::to_string(lo) +
                                    " to " + std::to_string(hi));
    return std::nullopt;
  }
  return int(value);
}

}  // namespace mkissue::parsing
