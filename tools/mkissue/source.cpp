#include "source.h"

#include <cstdio>
#include <optional>
#include <string>

#include "document/image.h"
#include "text.h"

namespace mkissue {
namespace {

constexpr size_t kMaxErrors = 50;
constexpr const char* kEmptySection = "a section needs at least one line after it";

// Bytes with a meaning of their own inside a text line.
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

std::string CodePointName(int32_t cp) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "U+%04X", unsigned(cp));
  return buf;
}

// A directive's word without the blanks an editor may leave around it, as
// numbers are read.
std::string_view Keyword(std::string_view arg) {
  size_t a = 0, b = arg.size();
  while (a < b && (arg[a] == ' ' || arg[a] == '\t')) ++a;
  while (b > a && (arg[b - 1] == ' ' || arg[b - 1] == '\t')) --b;
  return arg.substr(a, b - a);
}

int HexDigit(int32_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A source line as code points with their columns (1-based).
struct Chars {
  std::vector<int32_t> Cp;
  int FirstColumn = 1;  // column of Cp[0] in the source line
  int Column(size_t i) const { return FirstColumn + int(i); }
};

Chars Decode(std::string_view s, int firstColumn) {
  Chars out;
  out.FirstColumn = firstColumn;
  size_t i = 0;
  while (i < s.size()) out.Cp.push_back(NextCodePoint(s, i));
  return out;
}

enum class PictureMode { None, Ansi, Cells, Plain, PlainCells };

struct AnsiState {
  int Fg = 7, Bg = 0;
  bool Bold = false, FgHigh = false, Blink = false, BgHigh = false;
  uint8_t Attr() const {
    return uint8_t((Fg + ((Bold || FgHigh) ? 8 : 0)) | (Bg << 4) | ((Blink || BgHigh) ? 0x80 : 0));
  }
};

// ANSI colour numbers in the PC's order.
constexpr int kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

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

class Parser {
 public:
  ParseResult Parse(std::string_view source);

 private:
  void Error(int column, std::string message) { ErrorAt(lineNo_, column, std::move(message)); }
  void ErrorAt(int line, int column, std::string message) {
    if (out_.Errors.size() < kMaxErrors) out_.Errors.push_back({line, column, std::move(message)});
    else ++unlisted_;
  }
  void Directive(std::string_view line);
  void TextLine(std::string_view body, int firstColumn);
  void PictureLine(std::string_view body, int firstColumn);
  std::optional<std::string> HeaderText(std::string_view arg, int firstColumn, size_t max,
                                        const char* what);
  std::optional<int> Number(std::string_view arg, int firstColumn, int lo, int hi, const char* what);
  bool Once(int& seenAt, const char* name, int column);
  void AddLine(Line line, bool forceLiteral);

  ParseResult out_;
  Issue& issue_ = out_.Result;
  int lineNo_ = 0;
  PictureMode mode_ = PictureMode::None;
  int pictureStart_ = 0;
  AnsiState ansi_;
  std::vector<bool> forceLiteral_;
  std::vector<int> literalColumn_;
  int titleSeen_ = 0, styleSeen_ = 0, schemeSeen_ = 0, marginSeen_ = 0, outputSeen_ = 0,
      phrasesSeen_ = 0;
  size_t unlisted_ = 0;     // faults beyond the first kMaxErrors
  int pendingSection_ = 0;  // source line of an @section still waiting for its first line
};

bool Parser::Once(int& seenAt, const char* name, int column) {
  if (seenAt) {
    Error(column, std::string("@") + name + " given twice (first on line " + std::to_string(seenAt) + ")");
    return false;
  }
  seenAt = lineNo_;
  return true;
}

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
    int b = Cp437FromUnicode(char32_t(cp));
    if (b < 0) {
      Error(c.Column(i), CodePointName(cp) + " has no code page 437 form");
      ok = false;
      continue;
    }
    out += char(b);
  }
  if (!ok) return std::nullopt;
  if (out.size() > max) {
    Error(firstColumn, std::string(what) + " of " + std::to_string(out.size()) +
                           " characters; at most " + std::to_string(max));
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
    Error(firstColumn + int(a), std::string(what) + " must be a number from " + std::to_string(lo) +
                                    " to " + std::to_string(hi));
    return std::nullopt;
  }
  return int(value);
}

void Parser::AddLine(Line line, bool forceLiteral) {
  line.SourceLine = lineNo_;
  issue_.Lines.push_back(std::move(line));
  forceLiteral_.push_back(forceLiteral);
  pendingSection_ = 0;
}

void Parser::Directive(std::string_view line) {
  size_t sp = line.find(' ');
  std::string_view name = line.substr(1, sp == std::string_view::npos ? std::string_view::npos : sp - 1);
  std::string_view arg = sp == std::string_view::npos ? std::string_view() : line.substr(sp + 1);
  // Columns are counted in characters; the directive name is ASCII.
  int argColumn = int(sp == std::string_view::npos ? line.size() : sp) + 2;

  if (name.starts_with('#')) return;  // a comment, with or without a blank after the #
  if (mode_ != PictureMode::None) {
    if (name == "end") {
      mode_ = PictureMode::None;
      return;
    }
    if (name == "picture") {
      Error(1, "@picture inside a picture (begun on line " + std::to_string(pictureStart_) + ")");
      return;
    }
  } else if (name == "end") {
    Error(1, "@end without @picture");
    return;
  }

  if (name == "title") {
    if (!Once(titleSeen_, "title", 1)) return;
    if (auto t = HeaderText(arg, argColumn, 30, "the title")) issue_.Title = *t;
  } else if (name == "heading") {
    if (issue_.Headings.size() == size_t(document::kMaxHeadings)) {
      Error(1, "more than 3 headings");
      return;
    }
    if (auto t = HeaderText(arg, argColumn, 40, "a heading")) issue_.Headings.push_back(*t);
  } else if (name == "info") {
    if (issue_.InfoLines.size() == size_t(document::kMaxInfoLines)) {
      Error(1, "more than 10 info lines");
      return;
    }
    if (auto t = HeaderText(arg, argColumn, 58, "an info line")) issue_.InfoLines.push_back(*t);
  } else if (name == "section") {
    if (issue_.Sections.size() == size_t(document::kMaxSections)) {
      Error(1, "more than 56 sections");
      return;
    }
    // Two sections may not begin at one line: the reader's section starts rise.
    if (pendingSection_) {
      ErrorAt(pendingSection_, 1, kEmptySection);
      pendingSection_ = 0;
    }
    if (auto t = HeaderText(arg, argColumn, 40, "a section name")) {
      issue_.Sections.push_back({*t, int(issue_.Lines.size()) + 1, lineNo_});
      pendingSection_ = lineNo_;
    }
  } else if (name == "menustyle") {
    if (Once(styleSeen_, "menustyle", 1))
      if (auto n = Number(arg, argColumn, 1, 50, "the menu style")) issue_.MenuStyle = *n;
  } else if (name == "scheme") {
    if (Once(schemeSeen_, "scheme", 1))
      if (auto n = Number(arg, argColumn, 0, 18, "the colour scheme")) issue_.Scheme = *n;
  } else if (name == "margin") {
    if (Once(marginSeen_, "margin", 1))
      if (auto n = Number(arg, argColumn, 0, 80, "the margin")) issue_.Margin = *n;
  } else if (name == "output") {
    if (!Once(outputSeen_, "output", 1)) return;
    arg = Keyword(arg);
    if (arg == "none") issue_.Output = kOutputNone;
    else if (arg == "print") issue_.Output = kOutputPrint;
    else if (arg == "file") issue_.Output = kOutputFile;
    else if (arg == "both") issue_.Output = kOutputBoth;
    else Error(argColumn, "@output takes none, print, file or both");
  } else if (name == "phrases") {
    if (!Once(phrasesSeen_, "phrases", 1)) return;
    arg = Keyword(arg);
    if (arg == "on") issue_.PhraseCoding = true;
    else if (arg == "off") issue_.PhraseCoding = false;
    else Error(argColumn, "@phrases takes on or off");
  } else if (name == "picture") {
    arg = Keyword(arg);
    if (arg == "ansi") mode_ = PictureMode::Ansi;
    else if (arg == "cells") mode_ = PictureMode::Cells;
    else if (arg == "plain") mode_ = PictureMode::Plain;
    else if (arg == "plain-cells") mode_ = PictureMode::PlainCells;
    else {
      Error(argColumn, "@picture takes ansi, cells, plain or plain-cells");
      return;
    }
    pictureStart_ = lineNo_;
    ansi_ = AnsiState();
  } else {
    Error(1, "unknown directive @" + std::string(name) + " (write @@ for a line that begins with @)");
  }
}

void Parser::TextLine(std::string_view body, int firstColumn) {
  Chars c = Decode(body, firstColumn);
  Line line;
  std::string& t = line.Text;
  bool ok = true;
  bool forceLiteral = false;
  auto bad = [&](size_t i, std::string message) {
    Error(c.Column(i), std::move(message));
    ok = false;
  };
  for (size_t i = 0; i < c.Cp.size(); ++i) {
    int32_t cp = c.Cp[i];
    if (cp < 0) {
      bad(i, "not UTF-8");
      continue;
    }
    if (cp == '{') {
      if (i + 1 < c.Cp.size() && c.Cp[i + 1] == '{') {
        t += '{';
        ++i;
        continue;
      }
      size_t close = i + 1;
      while (close < c.Cp.size() && c.Cp[close] != '}' && c.Cp[close] != '{') ++close;
      if (close >= c.Cp.size() || c.Cp[close] != '}') {
        bad(i, "\"{\" without \"}\" (write {{ for a \"{\")");
        continue;
      }
      std::string word;
      for (size_t k = i + 1; k < close; ++k) AppendUtf8(word, char32_t(c.Cp[k] < 0 ? 0xFFFD : c.Cp[k]));
      size_t at = i;
      i = close;
      if (word == "b") t += '\x06';
      else if (word == "/b") t += '\x05';
      else if (word == "i") t += '\x10';
      else if (word == "/i") t += '\x11';
      else if (word == "u") t += '\x03';
      else if (word == "/u") t += '\x04';
      else if (word == "tab") t += '\t';
      else if (word == "~") t += '~';
      else if (word == "ff") t += '\x0C';
      else if (word == "literal") {
        if (at != 0) bad(at, "{literal} must begin the line");
        forceLiteral = true;
      } else if (word.size() == 3 && word[0] == 'x' && HexDigit(word[1]) >= 0 && HexDigit(word[2]) >= 0) {
        uint8_t b = uint8_t(HexDigit(word[1]) * 16 + HexDigit(word[2]));
        if (b == 13) bad(at, "byte 13 cannot stand in a line: it ends the stored line");
        else t += char(b);
      } else {
        bad(at, "unknown markup {" + word + "}");
      }
      continue;
    }
    if (cp == '\t') {
      t += '\t';
      continue;
    }
    if (cp == '~') {
      bad(i, "a \"~\" cannot stand in a text line: byte 126 is the page mark (write {~} for one)");
      continue;
    }
    int b = Cp437FromUnicode(char32_t(cp));
    if (b < 0) {
      bad(i, CodePointName(cp) + " has no code page 437 form");
      continue;
    }
    if (const char* meaning = ControlMeaning(uint8_t(b))) {
      bad(i, GlyphUtf8(uint8_t(b)) + " is byte " + std::to_string(b) + ", " + meaning +
                 ", and cannot stand as a character in a text line");
      continue;
    }
    t += char(b);
  }
  if (!ok) return;
  size_t lead = forceLiteral ? 9 : 0;  // "{literal}"
  if (!t.empty() && (t[0] == 0 || t[0] == 27)) {
    Error(c.Column(lead), std::string("a text line cannot begin with byte ") + std::to_string(int(uint8_t(t[0]))) +
                              ": it would be read as a picture line");
    return;
  }
  if (t.compare(0, 2, "[X") == 0) {
    size_t close = t.find(']'), colon = t.find(':');
    if (close == std::string::npos) {
      Error(c.Column(lead), "a program marker \"[X\" needs a closing \"]\"");
      return;
    }
    if (colon == std::string::npos || colon > close || colon + 1 == close) {
      Error(c.Column(lead), "a program marker is written [X switches:command]text, with a command");
      return;
    }
  }
  if (int n = DecodedLength(t); n > 255) {
    Error(firstColumn, "line decodes to " + std::to_string(n) + " characters; at most 255");
    return;
  }
  line.Kind = LineKind::Plain;
  AddLine(std::move(line), forceLiteral);
}

void Parser::PictureLine(std::string_view body, int firstColumn) {
  Chars c = Decode(body, firstColumn);
  Line line;
  line.Kind = (mode_ == PictureMode::Plain || mode_ == PictureMode::PlainCells) ? LineKind::PictureNoAttr
                                                                               : LineKind::Picture;
  bool ok = true;
  auto bad = [&](size_t i, std::string message) {
    Error(c.Column(i), std::move(message));
    ok = false;
  };
  auto cellChar = [&](size_t i) -> int {
    int32_t cp = c.Cp[i];
    if (cp < 0) {
      bad(i, "not UTF-8");
      return -1;
    }
    if (cp == '\t') {
      bad(i, "a tab cannot stand in a picture line: write blanks (or \u25CB for byte 9)");
      return -1;
    }
    int b = Cp437FromUnicode(char32_t(cp));
    if (b < 0) bad(i, CodePointName(cp) + " has no code page 437 form");
    return b;
  };

  if (mode_ == PictureMode::Plain) {
    for (size_t i = 0; i < c.Cp.size(); ++i)
      if (int b = cellChar(i); b >= 0) AddRun(line.Runs, 0, uint8_t(b), 1);
  } else if (mode_ == PictureMode::Ansi) {
    for (size_t i = 0; i < c.Cp.size(); ++i) {
      size_t at = i;
      bool esc = c.Cp[i] == 27;
      if (!esc && c.Cp[i] == '\\' && i + 1 < c.Cp.size() && c.Cp[i + 1] == 'e') {
        esc = true;
        ++i;
      }
      if (!esc) {
        if (int b = cellChar(i); b >= 0) AddRun(line.Runs, ansi_.Attr(), uint8_t(b), 1);
        continue;
      }
      if (i + 1 >= c.Cp.size() || c.Cp[i + 1] != '[') {
        bad(at, "only colour sequences ESC[…m are understood");
        break;
      }
      size_t k = i + 2;
      std::vector<int> params;
      int value = -1;
      while (k < c.Cp.size() && ((c.Cp[k] >= '0' && c.Cp[k] <= '9') || c.Cp[k] == ';')) {
        if (c.Cp[k] == ';') {
          params.push_back(value < 0 ? 0 : value);
          value = -1;
        } else {
          value = (value < 0 ? 0 : value) * 10 + (c.Cp[k] - '0');
          if (value > 999) value = 999;
        }
        ++k;
      }
      if (k >= c.Cp.size() || c.Cp[k] != 'm') {
        bad(at, "only colour sequences ESC[…m are understood");
        break;
      }
      params.push_back(value < 0 ? 0 : value);
      for (int p : params) {
        if (p == 0) ansi_ = AnsiState();
        else if (p == 1) ansi_.Bold = true;
        else if (p == 5) ansi_.Blink = true;
        else if (p == 22) ansi_.Bold = false;
        else if (p == 25) ansi_.Blink = false;
        else if (p >= 30 && p <= 37) ansi_.Fg = kAnsiToPc[p - 30], ansi_.FgHigh = false;
        else if (p >= 90 && p <= 97) ansi_.Fg = kAnsiToPc[p - 90], ansi_.FgHigh = true;
        else if (p >= 40 && p <= 47) ansi_.Bg = kAnsiToPc[p - 40], ansi_.BgHigh = false;
        else if (p >= 100 && p <= 107) ansi_.Bg = kAnsiToPc[p - 100], ansi_.BgHigh = true;
        else if (p == 39) ansi_.Fg = 7, ansi_.FgHigh = false;
        else if (p == 49) ansi_.Bg = 0, ansi_.BgHigh = false;
        else bad(at, "colour code " + std::to_string(p) + " is not understood");
      }
      i = k;
    }
  } else {
    // Cell notation: runs [AA:]C[*N] separated by blanks.
    bool withAttr = mode_ == PictureMode::Cells;
    size_t i = 0;
    while (i < c.Cp.size()) {
      if (c.Cp[i] == ' ' || c.Cp[i] == '\t') {
        ++i;
        continue;
      }
      size_t start = i, end = i;
      while (end < c.Cp.size() && c.Cp[end] != ' ' && c.Cp[end] != '\t') ++end;
      const char* form = withAttr ? "a cell is AA:C or AA:C*N (AA hexadecimal, C a character or #HH)"
                                  : "a cell is C or C*N (C a character or #HH)";
      size_t k = start;
      int attr = 0;
      if (withAttr) {
        if (end - k < 4 || HexDigit(c.Cp[k]) < 0 || HexDigit(c.Cp[k + 1]) < 0 || c.Cp[k + 2] != ':') {
          bad(start, form);
          break;
        }
        attr = HexDigit(c.Cp[k]) * 16 + HexDigit(c.Cp[k + 1]);
        k += 3;
      }
      int ch;
      if (c.Cp[k] == '#') {
        if (k + 2 >= end || HexDigit(c.Cp[k + 1]) < 0 || HexDigit(c.Cp[k + 2]) < 0) {
          bad(k, "# must be followed by two hexadecimal digits (a \"#\" is #23)");
          break;
        }
        ch = HexDigit(c.Cp[k + 1]) * 16 + HexDigit(c.Cp[k + 2]);
        k += 3;
      } else {
        ch = cellChar(k);
        if (ch < 0) break;
        ++k;
      }
      int count = 1;
      if (k < end) {
        if (c.Cp[k] != '*' || k + 1 >= end) {
          bad(start, form);
          break;
        }
        count = 0;
        for (size_t d = k + 1; d < end; ++d) {
          if (c.Cp[d] < '0' || c.Cp[d] > '9' || count > 255) {
            count = -1;
            break;
          }
          count = count * 10 + (c.Cp[d] - '0');
        }
        if (count < 1 || count > 255) {
          bad(k, "a cell count must be 1 to 255");
          break;
        }
      }
      AddRun(line.Runs, uint8_t(attr), uint8_t(ch), count);
      i = end;
    }
  }
  if (!ok) return;
  if (int n = DecodedLength(line.Runs); n > 255) {
    Error(firstColumn, "picture line of " + std::to_string(n) + " characters; at most 255");
    return;
  }
  AddLine(std::move(line), false);
}

ParseResult Parser::Parse(std::string_view source) {
  if (source.substr(0, 3) == "\xEF\xBB\xBF") source.remove_prefix(3);
  size_t pos = 0;
  while (pos < source.size()) {
    size_t nl = source.find('\n', pos);
    std::string_view line = source.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
    pos = nl == std::string_view::npos ? source.size() : nl + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    ++lineNo_;
    bool directive = !line.empty() && line[0] == '@' && !(line.size() > 1 && line[1] == '@');
    if (directive) {
      Directive(line);
      continue;
    }
    std::string_view body = line;
    int firstColumn = 1;
    if (!line.empty() && line[0] == '@') {
      body.remove_prefix(1);
      firstColumn = 2;
    }
    if (mode_ == PictureMode::None) TextLine(body, firstColumn);
    else PictureLine(body, firstColumn);
  }
  ++lineNo_;
  if (mode_ != PictureMode::None) {
    lineNo_ = pictureStart_;
    Error(1, "@picture without @end");
  }
  if (pendingSection_) ErrorAt(pendingSection_, 1, kEmptySection);
  if (issue_.Lines.empty() && out_.Errors.empty()) {
    lineNo_ = 0;
    Error(0, "the issue has no lines");
  }
  if (issue_.Lines.size() > size_t(document::kMaxLines)) {
    lineNo_ = issue_.Lines[document::kMaxLines].SourceLine;
    Error(1, "more than 16,800 lines");
  }
  // Which lines are literal depends on @phrases, which may come anywhere.
  for (size_t n = 0; n < issue_.Lines.size(); ++n) {
    Line& line = issue_.Lines[n];
    if (line.Kind != LineKind::Plain) continue;
    if (!issue_.PhraseCoding) {
      if (forceLiteral_[n]) {
        lineNo_ = line.SourceLine;
        Error(1, "{literal} needs phrase coding (@phrases on)");
      }
      continue;
    }
    bool high = false;
    for (char ch : line.Text) high |= uint8_t(ch) >= 127 && uint8_t(ch) <= 254;
    // A first byte 1 would be taken for the literal marker: behind a marker it is a character.
    if (forceLiteral_[n] || high || (!line.Text.empty() && line.Text[0] == 1)) line.Kind = LineKind::Literal;
  }
  if (unlisted_)
    out_.Errors.push_back({0, 0, "and " + std::to_string(unlisted_) + " more faults, not listed"});
  return std::move(out_);
}

}  // namespace

ParseResult ParseSource(std::string_view source) { return Parser().Parse(source); }

}  // namespace mkissue
