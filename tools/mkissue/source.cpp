#include "source.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <optional>
#include <string>

#include "advice.h"
#include "document/image.h"
#include "pngpicture.h"
#include "text.h"
#include "typography.h"
#include "table.h"
#include "wrap.h"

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

// A stand-in in quotes that differ from its own.
std::string Quoted(std::string_view text) {
  char q = text.find('"') == std::string_view::npos ? '"' : '\'';
  return q + std::string(text) + q;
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

// "FILE.png" or "FILE.png width=N": a picture made from an image.
bool IsImageName(std::string_view arg) {
  arg = Keyword(arg);
  if (size_t w = arg.rfind(" width="); w != std::string_view::npos) arg = Keyword(arg.substr(0, w));
  if (arg.size() < 5) return false;
  std::string end(arg.substr(arg.size() - 4));
  for (char& ch : end) ch = char(std::tolower(uint8_t(ch)));
  return end == ".png";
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

// Skip: inside a picture whose kind was refused, so that its lines and
// its @end give no further faults.
// Table: between @table and @end, its rows are collected.
enum class PictureMode { None, Ansi, Cells, Plain, PlainCells, Skip, Table };

constexpr const char* kAnsiCodes = "0 1 5 22 25 30-37 39 40-47 49 90-97 100-107";

// How a text line is wrapped: kWrapOff, kWrapScreen (80 minus the margin) or a width.
constexpr int kWrapOff = 0;
constexpr int kWrapScreen = -1;

const char* const kStyleNames[3] = {"bold", "italic", "underline"};
const char* const kStyleOn[3] = {"{b}", "{i}", "{u}"};
const char* const kStyleOff[3] = {"{/b}", "{/i}", "{/u}"};


// A line holding box-drawing or block characters is a drawing: never wrapped.
bool HasDrawing(const std::string& text) {
  for (char c : text)
    if (uint8_t(c) >= 176 && uint8_t(c) <= 223) return true;
  return false;
}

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
  explicit Parser(const ParseOptions& options) : options_(options) {}
  ParseResult Parse(std::string_view source);

 private:
  void Error(int column, std::string message) { ErrorAt(lineNo_, column, std::move(message)); }
  void ErrorAt(int line, int column, std::string message) {
    if (out_.Errors.size() < kMaxErrors) out_.Errors.push_back({line, column, std::move(message)});
    else ++unlisted_;
  }
  void Warn(int column, std::string message) { out_.Warnings.push_back({lineNo_, column, std::move(message)}); }
  void Directive(std::string_view line);
  void TextLine(std::string_view body, int firstColumn);
  void PictureLine(std::string_view body, int firstColumn);
  void CheckMarker(const std::string& t, const std::vector<int>& columns);
  // A character as code page 437 bytes appended to out: itself, or its
  // stand-in (only a one-character one where columns must stay as drawn).
  // False, with the fault reported, when it has neither.
  bool Character(int32_t cp, int column, std::string& out, bool oneCharOnly = false);
  std::optional<std::string> HeaderText(std::string_view arg, int firstColumn, size_t max,
                                        const char* what);
  std::optional<int> Number(std::string_view arg, int firstColumn, int lo, int hi, const char* what);
  bool Once(int& seenAt, const char* name, int column);
  void AddLine(Line line, bool forceLiteral, std::vector<int> columns = {});
  void WrapLines();
  void ImagePicture(std::string_view arg, int argColumn);
  void TableRowLine(std::string_view body, int firstColumn);
  std::optional<std::string> CellText(const Chars& c, size_t from, size_t to);
  void EndTable();
  void LayOutTable(size_t index, std::vector<Line>& lines);
  void WarnWhereNamesAreCut();

  struct StandInUse {
    int Line = 0, Column = 0, Count = 0;
  };
  struct PendingTable {
    std::vector<TableRow> Rows;
    TableStyle Style;
    int Wrap = kWrapScreen;  // @wrap where it stands
    int Line = 0;            // of its @table
    bool Faulty = false;
  };
  struct LineExtra {
    int Table = 0;  // a table's place: 1 + its index in tables_
    bool ForceLiteral = false;
    int Wrap = kWrapScreen;
    std::vector<int> Columns;  // text lines: the source column of each byte
  };

  ParseOptions options_;
  ParseResult out_;
  Issue& issue_ = out_.Result;
  int lineNo_ = 0;
  PictureMode mode_ = PictureMode::None;
  int pictureStart_ = 0;
  AnsiState ansi_;
  std::vector<LineExtra> extra_;
  std::map<char32_t, StandInUse> standIns_;
  int wrap_ = kWrapScreen;
  PendingTable table_;               // the one being read
  std::vector<PendingTable> tables_;  // laid out with the margin, known at the end
  int tabs_ = 0;     // @tabs: a tab character becomes blanks to the next stop; 0: kept as a tab
  int carried_ = 0;  // styles the text line before left on at its end
  int titleSeen_ = 0, styleSeen_ = 0, schemeSeen_ = 0, marginSeen_ = 0, outputSeen_ = 0,
      phrasesSeen_ = 0;
  size_t unlisted_ = 0;     // faults beyond the first kMaxErrors
  int pendingSection_ = 0;  // source line of an @section still waiting for its first line
};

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
  StandInUse& use = standIns_[char32_t(cp)];
  if (use.Count++ == 0) use.Line = lineNo_, use.Column = column;
  out += standIn;
  return true;
}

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

void Parser::AddLine(Line line, bool forceLiteral, std::vector<int> columns) {
  line.SourceLine = lineNo_;
  issue_.Lines.push_back(std::move(line));
  extra_.push_back({0, forceLiteral, wrap_, std::move(columns)});
  pendingSection_ = 0;
}

void Parser::Directive(std::string_view line) {
  size_t sp = line.find(' ');
  std::string_view name = line.substr(1, sp == std::string_view::npos ? std::string_view::npos : sp - 1);
  std::string_view arg = sp == std::string_view::npos ? std::string_view() : line.substr(sp + 1);
  // Columns are counted in characters; the directive name is ASCII.
  int argColumn = int(sp == std::string_view::npos ? line.size() : sp) + 2;

  if (name.starts_with('#')) return;  // a comment, with or without a blank after the #
  if (mode_ == PictureMode::Skip) {
    if (name == "end") mode_ = PictureMode::None;
    return;
  }
  if (mode_ == PictureMode::Table) {
    if (name == "end") EndTable();
    else Error(1, "only rows, comments and @end inside a table (begun on line " + std::to_string(pictureStart_) + ")");
    return;
  }
  if (mode_ != PictureMode::None) {
    if (name == "end") {
      mode_ = PictureMode::None;
      return;
    }
    if (name == "picture" || name == "table") {
      Error(1, "@" + std::string(name) + " inside a picture (begun on line " + std::to_string(pictureStart_) + ")");
      return;
    }
  } else if (name == "end") {
    Error(1, "@end without @picture or @table");
    return;
  }

  if (name == "title") {
    if (!Once(titleSeen_, "title", 1)) return;
    if (auto t = HeaderText(arg, argColumn, 30, "the title")) {
      issue_.Title = *t;
      if (t->find_first_not_of(' ') == std::string::npos) Warn(1, "the title is empty: the title row shows none");
    }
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
      if (t->find_first_not_of(' ') == std::string::npos)
        Warn(1, "the section name is empty: its entry in the section menu is invisible");
      issue_.Sections.push_back({*t, int(issue_.Lines.size()) + 1, lineNo_, argColumn});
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
  } else if (name == "picture" && IsImageName(arg)) {
    ImagePicture(arg, argColumn);
  } else if (name == "picture") {
    arg = Keyword(arg);
    if (arg == "ansi") mode_ = PictureMode::Ansi;
    else if (arg == "cells") mode_ = PictureMode::Cells;
    else if (arg == "plain") mode_ = PictureMode::Plain;
    else if (arg == "plain-cells") mode_ = PictureMode::PlainCells;
    else {
      Error(argColumn, "@picture takes ansi, cells, plain, plain-cells or an image FILE.png [width=N]");
      mode_ = PictureMode::Skip;  // its lines and @end are passed over
      pictureStart_ = lineNo_;
      return;
    }
    pictureStart_ = lineNo_;
    ansi_ = AnsiState();
  } else if (name == "table") {
    std::string_view word = Keyword(arg);
    if (!word.empty() && word != "ascii") Error(argColumn, "@table takes nothing or ascii");
    mode_ = PictureMode::Table;
    pictureStart_ = lineNo_;
    table_ = PendingTable();
    table_.Style.Ascii = word == "ascii";
  } else if (name == "tabs") {
    if (Keyword(arg) == "off") tabs_ = 0;
    else if (auto n = Number(arg, argColumn, 1, 80, "@tabs takes off or a tab width; the width")) tabs_ = *n;
  } else if (name == "wrap") {
    std::string_view word = Keyword(arg);
    if (word == "on") wrap_ = kWrapScreen;
    else if (word == "off") wrap_ = kWrapOff;
    else if (auto n = Number(arg, argColumn, 1, 255, "@wrap takes on, off or a width; the width")) wrap_ = *n;
  } else {
    Error(1, "unknown directive @" + std::string(name) + " (write @@ for a line that begins with @)");
  }
}

void Parser::TextLine(std::string_view body, int firstColumn) {
  Chars c = Decode(body, firstColumn);
  Line line;
  std::string& t = line.Text;
  std::vector<int> columns;  // source column of each byte of t
  bool ok = true;
  bool forceLiteral = false;
  auto bad = [&](size_t i, std::string message) {
    Error(c.Column(i), std::move(message));
    ok = false;
  };
  auto put = [&](char b, int column) {
    t += b;
    columns.push_back(column);
  };
  for (size_t i = 0; i < c.Cp.size(); ++i) {
    int32_t cp = c.Cp[i];
    if (cp < 0) {
      bad(i, "not UTF-8");
      continue;
    }
    if (cp == '{') {
      if (i + 1 < c.Cp.size() && c.Cp[i + 1] == '{') {
        put('{', c.Column(i));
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
      int column = c.Column(i);
      i = close;
      if (word == "b") put('\x06', column);
      else if (word == "/b") put('\x05', column);
      else if (word == "i") put('\x10', column);
      else if (word == "/i") put('\x11', column);
      else if (word == "u") put('\x03', column);
      else if (word == "/u") put('\x04', column);
      else if (word == "tab") put('\t', column);
      else if (word == "~") put('~', column);
      else if (word == "ff") put('\x0C', column);
      else if (word == "literal") {
        if (at != 0) bad(at, "{literal} must begin the line");
        forceLiteral = true;
      } else if (word.size() == 3 && word[0] == 'x' && HexDigit(word[1]) >= 0 && HexDigit(word[2]) >= 0) {
        uint8_t b = uint8_t(HexDigit(word[1]) * 16 + HexDigit(word[2]));
        if (b == 13) bad(at, "byte 13 cannot stand in a line: it ends the stored line");
        else put(char(b), column);
      } else {
        bad(at, "unknown markup {" + word + "}");
      }
      continue;
    }
    if (cp == '\t') {
      if (tabs_ == 0) {
        put('\t', c.Column(i));
        continue;
      }
      // Stops count from the first column the screen shows of the line.
      size_t close = t.compare(0, 2, "[X") == 0 ? t.find(']') : std::string::npos;
      int at = ScreenWidth(close == std::string::npos ? std::string_view(t) : std::string_view(t).substr(close + 1));
      for (int n = tabs_ - at % tabs_; n > 0; --n) put(' ', c.Column(i));
      continue;
    }
    if (cp == '~') {
      bad(i, "a \"~\" cannot stand in a text line: byte 126 is the page mark (write {~} for one)");
      continue;
    }
    std::string bytes;
    if (!Character(cp, c.Column(i), bytes)) {
      ok = false;
      continue;
    }
    if (bytes.size() == 1) {
      if (const char* meaning = ControlMeaning(uint8_t(bytes[0]))) {
        bad(i, GlyphUtf8(uint8_t(bytes[0])) + " is byte " + std::to_string(uint8_t(bytes[0])) + ", " + meaning +
                   ", and cannot stand as a character in a text line");
        continue;
      }
    }
    for (char b : bytes) put(b, c.Column(i));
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
    CheckMarker(t, columns);
  }
  // A line that will be wrapped is held to the limit row by row, after wrapping.
  bool wrappable = !forceLiteral && wrap_ != kWrapOff && t.compare(0, 2, "[X") != 0 && !HasDrawing(t);
  int decoded = 0;
  for (size_t k = 0; k < t.size() && !wrappable; ++k) {
    decoded += t[k] == '\t' ? 8 : 1;
    if (decoded > 255) {
      Error(columns[k], "line decodes to " + std::to_string(DecodedLength(t)) +
                            " characters; at most 255 (the 256th comes from this column)");
      return;
    }
  }
  // Emphasis as the screen shows it: each code holds to the next one or the line's end.
  std::vector<std::pair<int, int>> open;  // style, column where it was switched on
  for (size_t k = 0; k < t.size(); ++k) {
    bool on;
    int style = EmphasisStyle(uint8_t(t[k]), on);
    if (style < 0) continue;
    auto it = std::find_if(open.begin(), open.end(), [&](auto& o) { return o.first == style; });
    if (on) {
      if (it != open.end())
        Warn(columns[k], std::string(kStyleOn[style]) + ": " + kStyleNames[style] + " is already on (since column " +
                             std::to_string(it->second) + ")");
      else open.push_back({style, columns[k]});
    } else if (it == open.end()) {
      // The end of an emphasis the line before left on: reported there.
      if (open.empty() && carried_ & (1 << style)) continue;
      Warn(columns[k], open.empty() ? std::string(kStyleOff[style]) + " without " + kStyleOn[style]
                                    : std::string(kStyleOff[style]) + " closes " + kStyleNames[style] +
                                          ", which is not on; " + kStyleNames[open.back().first] +
                                          " is (write " + kStyleOff[open.back().first] + ")");
    } else {
      if (it + 1 != open.end())
        Warn(columns[k], std::string(kStyleOff[style]) + " closed in the wrong order: " +
                             kStyleNames[open.back().first] + ", switched on later, is still on (write " +
                             kStyleOff[open.back().first] + " first)");
      open.erase(it);
    }
  }
  carried_ = 0;
  for (auto& o : open) carried_ |= 1 << o.first;
  for (auto& o : open)
    Warn(o.second, std::string(kStyleNames[o.first]) + " is still on at the end of the line (write " +
                       kStyleOff[o.first] + "); it ends there");
  line.Kind = LineKind::Plain;
  AddLine(std::move(line), forceLiteral, std::move(columns));
}

void Parser::CheckMarker(const std::string& t, const std::vector<int>& columns) {
  // The reader's reading of the switches: two slots of blanks then -letter,
  // then on to the first ":".
  size_t p = 2;
  for (int slot = 0; slot < 2; ++slot) {
    while (p < t.size() && t[p] == ' ') ++p;
    if (p + 1 < t.size() && t[p] == '-' && t[p + 1] != ':') {
      char letter = char(t[p + 1] & ~0x20);
      if (letter != 'P' && letter != 'S')
        Warn(columns[p], "the switch " + t.substr(p, 2) + " means nothing to the reader (-P: no pause, -S: no swap)");
      p += 2;
    }
  }
  size_t colon = t.find(':', p);
  size_t skipped = t.find_first_not_of(' ', p);
  if (skipped < colon)
    Warn(columns[skipped], "\"" + t.substr(skipped, colon - skipped) + "\" before the \":\" is ignored by the reader");
  size_t close = t.find(']', colon + 2);
  std::string command = t.substr(colon + 1, close - colon - 1);
  std::string name = command.substr(0, command.find(' '));
  if (!name.empty()) out_.Programs.push_back({name, lineNo_, columns[colon + 1]});
}

void Parser::PictureLine(std::string_view body, int firstColumn) {
  if (mode_ == PictureMode::Skip) return;
  Chars c = Decode(body, firstColumn);
  Line line;
  line.Kind = (mode_ == PictureMode::Plain || mode_ == PictureMode::PlainCells) ? LineKind::PictureNoAttr
                                                                               : LineKind::Picture;
  bool ok = true;
  int width = 0, passedAt = 0;  // the cells so far, and the column where they passed 255
  auto add = [&](uint8_t attr, uint8_t ch, int count, size_t i) {
    AddRun(line.Runs, attr, ch, count);
    if (width <= 255 && width + count > 255) passedAt = c.Column(i);
    width += count;
  };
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
    std::string b;
    if (!Character(cp, c.Column(i), b, true)) {
      ok = false;
      return -1;
    }
    return uint8_t(b[0]);
  };

  if (mode_ == PictureMode::Plain) {
    for (size_t i = 0; i < c.Cp.size(); ++i)
      if (int b = cellChar(i); b >= 0) add(0, uint8_t(b), 1, i);
  } else if (mode_ == PictureMode::Ansi) {
    for (size_t i = 0; i < c.Cp.size(); ++i) {
      size_t at = i;
      bool esc = c.Cp[i] == 27;
      if (!esc && c.Cp[i] == '\\' && i + 1 < c.Cp.size() && c.Cp[i + 1] == 'e') {
        esc = true;
        ++i;
      }
      if (!esc) {
        if (int b = cellChar(i); b >= 0) add(ansi_.Attr(), uint8_t(b), 1, i);
        continue;
      }
      if (i + 1 >= c.Cp.size() || c.Cp[i + 1] != '[') {
        bad(at, "only colour sequences ESC[…m are understood");
        break;
      }
      size_t k = i + 2;
      std::vector<std::pair<int, size_t>> params;  // value, index of its first digit
      int value = -1;
      size_t start = k;
      while (k < c.Cp.size() && ((c.Cp[k] >= '0' && c.Cp[k] <= '9') || c.Cp[k] == ';')) {
        if (c.Cp[k] == ';') {
          params.push_back({value < 0 ? 0 : value, start});
          value = -1;
          start = k + 1;
        } else {
          value = (value < 0 ? 0 : value) * 10 + (c.Cp[k] - '0');
          if (value > 999) value = 999;
        }
        ++k;
      }
      if (k >= c.Cp.size() || c.Cp[k] != 'm') {
        bad(k < c.Cp.size() ? k : at, "only colour sequences ESC[…m are understood (codes " +
                                          std::string(kAnsiCodes) + ")");
        break;
      }
      params.push_back({value < 0 ? 0 : value, start});
      for (auto [p, where] : params) {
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
        else {
          bad(where, "colour code " + std::to_string(p) + " is not understood; the codes are " + kAnsiCodes);
          break;  // what follows a code such as 38 is its argument, not a code
        }
      }
      i = k;
    }
  } else {
    // Cell notation: runs [AA:]C[*N] separated by blanks.
    bool withAttr = mode_ == PictureMode::Cells;
    const std::string form = withAttr ? "a cell is AA:C or AA:C*N (AA two hexadecimal digits, C a character or "
                                        "#HH, N from 1 to 255)"
                                      : "a cell is C or C*N (C a character or #HH, N from 1 to 255)";
    size_t i = 0;
    while (i < c.Cp.size()) {
      if (c.Cp[i] == ' ' || c.Cp[i] == '\t') {
        ++i;
        continue;
      }
      size_t start = i, end = i;
      while (end < c.Cp.size() && c.Cp[end] != ' ' && c.Cp[end] != '\t') ++end;
      auto text = [&](size_t from, size_t to) {
        std::string out;
        for (size_t k = from; k < to; ++k) AppendUtf8(out, char32_t(c.Cp[k] < 0 ? 0xFFFD : c.Cp[k]));
        return out;
      };
      size_t k = start;
      int attr = 0;
      if (withAttr) {
        size_t colon = k;
        while (colon < end && c.Cp[colon] != ':') ++colon;
        if (colon == end) {
          bad(start, "\"" + text(start, end) + "\" has no attribute: " + form);
          break;
        }
        if (colon - k != 2 || HexDigit(c.Cp[k]) < 0 || HexDigit(c.Cp[k + 1]) < 0) {
          bad(start, "the attribute \"" + text(k, colon) + "\" is not two hexadecimal digits: " + form);
          break;
        }
        attr = HexDigit(c.Cp[k]) * 16 + HexDigit(c.Cp[k + 1]);
        k = colon + 1;
        if (k == end) {
          bad(start, "the cell \"" + text(start, end) + "\" has no character: " + form);
          break;
        }
      }
      int ch;
      size_t charStart = k;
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
        if (c.Cp[k] != '*') {
          size_t star = k;
          while (star < end && c.Cp[star] != '*') ++star;
          bad(charStart, "the character part \"" + text(charStart, star) + "\" is more than one character: " + form);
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
          bad(k, "the count \"" + text(k, end) + "\" is not a number from 1 to 255: " + form);
          break;
        }
      }
      add(uint8_t(attr), uint8_t(ch), count, start);
      i = end;
    }
  }
  if (!ok) return;
  if (int n = DecodedLength(line.Runs); n > 255) {
    Error(passedAt, "picture line of " + std::to_string(n) +
                        " characters; at most 255 (the 256th comes from this column)");
    return;
  }
  AddLine(std::move(line), false);
}

// The reader pads every section name to the longest one; the menu cuts
// them to 22 when it needs three columns, two columns leave 38 inside the
// frame, and the title row shows "§-" and the name centred in columns
// 23-64, over the end of a long title.
void Parser::WarnWhereNamesAreCut() {
  const int count = int(issue_.Sections.size());
  auto trimmed = [](const std::string& s) { return int(s.find_last_not_of(' ') + 1); };
  auto menuRoom = [&] { return count >= 33 ? 22 : count >= 17 ? 38 : 40; };
  const int title = trimmed(issue_.Title);
  // The widest name whose "§-" and name start after the title's last character.
  int titleRoom = 40;
  while (titleRoom > 0 && 23 + (titleRoom + 2 >= 42 ? 0 : (40 - titleRoom) / 2) <= title) --titleRoom;
  for (const Section& s : issue_.Sections) {
    const int length = trimmed(s.Name);
    const int shown = std::min(length, count >= 33 ? 22 : 40);
    lineNo_ = s.SourceLine;
    if (length > menuRoom()) {
      std::string n = std::to_string(length);
      if (count >= 33)
        Warn(s.SourceColumn, "the section name has " + n + " characters; the menu of " + std::to_string(count) +
                                 " sections in three columns cuts it to 22, on the title row too");
      else
        Warn(s.SourceColumn, "the section name has " + n + " characters; the menu of " + std::to_string(count) +
                                 " sections in two columns has room for 38 inside its frame, and a longer name "
                                 "is drawn over the frame");
    }
    if (shown > titleRoom)
      Warn(s.SourceColumn, "the section name has " + std::to_string(shown) + " characters" +
                               (shown < length ? " as the menu leaves it" : "") + "; beside the title of " +
                               std::to_string(title) + " characters the title row has room for " +
                               std::to_string(titleRoom) + ", and a longer name is written over the end of the title");
  }
}

void Parser::ImagePicture(std::string_view arg, int argColumn) {
  std::string_view name = Keyword(arg);
  int column = argColumn + int(name.data() - arg.data());
  int width = 0;
  if (size_t w = name.rfind(" width="); w != std::string_view::npos) {
    auto n = Number(name.substr(w + 7), column + int(w) + 7, 1, kMaxPictureWidth, "the picture's width");
    if (!n) return;
    width = *n;
    name = Keyword(name.substr(0, w));
  }
  std::string path(name);
  if (!path.starts_with('/') && !options_.Folder.empty()) path = options_.Folder + "/" + path;
  std::vector<std::vector<Run>> lines;
  std::string error;
  if (!PngPicture(path, width, lines, error)) {
    Error(column, error);
    return;
  }
  for (auto& runs : lines) {
    Line line;
    line.Kind = LineKind::Picture;
    line.Runs = std::move(runs);
    AddLine(std::move(line), false);
  }
}

// A row of a table: cells separated by "|" ("\\|" for one in a cell), with
// or without a "|" at either end; a row of dashes under the first row makes
// it the header.
void Parser::TableRowLine(std::string_view body, int firstColumn) {
  Chars c = Decode(body, firstColumn);
  size_t a = 0, b = c.Cp.size();
  while (a < b && (c.Cp[a] == ' ' || c.Cp[a] == '\t')) ++a;
  while (b > a && (c.Cp[b - 1] == ' ' || c.Cp[b - 1] == '\t')) --b;
  if (a == b) return;  // an empty line between rows
  if (c.Cp[a] == '|') ++a;
  if (b > a && c.Cp[b - 1] == '|' && !(b >= 2 && c.Cp[b - 2] == '\\')) --b;
  std::vector<std::pair<size_t, size_t>> spans;  // each cell's code points
  size_t start = a;
  for (size_t i = a; i <= b; ++i) {
    if (i < b && c.Cp[i] == '\\' && i + 1 < b && c.Cp[i + 1] == '|') {
      ++i;
      continue;
    }
    if (i == b || c.Cp[i] == '|') spans.push_back({start, i}), start = i + 1;
  }
  bool rule = true;
  for (size_t i = a; i < b; ++i) rule &= c.Cp[i] == '-' || c.Cp[i] == '|' || c.Cp[i] == ':' || c.Cp[i] == ' ';
  if (rule && b - a >= 3) {
    if (table_.Rows.size() != 1 || table_.Style.Header) {
      Error(c.Column(a), "a rule of dashes belongs right under the table's first row, which it makes the header");
      table_.Faulty = true;
    }
    table_.Style.Header = true;
    return;
  }
  size_t columns = table_.Rows.empty() ? spans.size() : table_.Rows.front().Cells.size();
  if (spans.size() > columns) {
    size_t at = spans[columns].first;
    while (at + 1 < spans[columns].second && c.Cp[at] == ' ') ++at;
    Error(c.Column(at), "this row has " + std::to_string(spans.size()) + " cells; the table has " +
                                              std::to_string(columns) + ", as its first row (line " +
                                              std::to_string(table_.Rows.front().SourceLine) +
                                              ") has: cell " + std::to_string(columns + 1) + " begins here");
    table_.Faulty = true;
    return;
  }
  TableRow row;
  row.SourceLine = lineNo_;
  for (auto [from, to] : spans) {
    while (from < to && c.Cp[from] == ' ') ++from;
    while (to > from && c.Cp[to - 1] == ' ') --to;
    std::optional<std::string> text = CellText(c, from, to);
    if (!text) table_.Faulty = true;
    row.Cells.push_back(text.value_or(""));
  }
  row.Cells.resize(columns);
  table_.Rows.push_back(std::move(row));
}

// A cell's characters, with the emphasis, {{, {xHH} and \| of text lines.
std::optional<std::string> Parser::CellText(const Chars& c, size_t from, size_t to) {
  static const std::map<std::string, char> kMarkup = {{"b", 6},  {"/b", 5}, {"i", 16},
                                                      {"/i", 17}, {"u", 3}, {"/u", 4}};
  std::string out;
  bool ok = true;
  for (size_t i = from; i < to; ++i) {
    int32_t cp = c.Cp[i];
    if (cp < 0) {
      Error(c.Column(i), "not UTF-8");
      ok = false;
    } else if (cp == '\\' && i + 1 < to && c.Cp[i + 1] == '|') {
      out += '|';
      ++i;
    } else if (cp == '{' && i + 1 < to && c.Cp[i + 1] == '{') {
      out += '{';
      ++i;
    } else if (cp == '{') {
      size_t close = i + 1;
      std::string word;
      while (close < to && c.Cp[close] != '}') AppendUtf8(word, char32_t(c.Cp[close] < 0 ? 0xFFFD : c.Cp[close])), ++close;
      auto m = kMarkup.find(word);
      bool hex = word.size() == 3 && word[0] == 'x' && HexDigit(word[1]) >= 0 && HexDigit(word[2]) >= 0;
      int byte = hex ? HexDigit(word[1]) * 16 + HexDigit(word[2]) : -1;
      if (close < to && m != kMarkup.end()) out += m->second;
      else if (close < to && hex && byte != 13 && byte != 9) out += char(byte);
      else {
        Error(c.Column(i), "a table cell takes {b} {i} {u} and their ends, {{ and {xHH} (not 09 or 0D) as markup");
        ok = false;
      }
      i = close;
    } else if (cp == '\t') {
      out += ' ';
    } else if (cp == '~') {
      Error(c.Column(i), "a \"~\" cannot stand in a table cell: byte 126 is the page mark");
      ok = false;
    } else {
      std::string bytes;
      if (!Character(cp, c.Column(i), bytes)) ok = false;
      else if (bytes.size() == 1 && ControlMeaning(uint8_t(bytes[0]))) {
        Error(c.Column(i), GlyphUtf8(uint8_t(bytes[0])) + " is byte " + std::to_string(uint8_t(bytes[0])) + ", " +
                               ControlMeaning(uint8_t(bytes[0])) + ", and cannot stand as a character in a table cell");
        ok = false;
      } else out += bytes;
    }
  }
  if (!ok) return std::nullopt;
  return out;
}

void Parser::EndTable() {
  mode_ = PictureMode::None;
  if (table_.Faulty) return;
  if (table_.Rows.empty()) {
    ErrorAt(pictureStart_, 1, "a table needs at least one row");
    return;
  }
  table_.Wrap = wrap_;
  table_.Line = pictureStart_;
  tables_.push_back(std::move(table_));
  int at = lineNo_;
  lineNo_ = pictureStart_;
  AddLine(Line(), false);
  extra_.back().Table = int(tables_.size());
  lineNo_ = at;
}

// A table's lines, in the width the screen leaves beside the margin (or
// @wrap's, when narrower).
void Parser::LayOutTable(size_t index, std::vector<Line>& lines) {
  PendingTable& t = tables_[index];
  const int screen = 80 - issue_.Margin;
  t.Style.Width = t.Wrap == kWrapOff ? 255 : t.Wrap == kWrapScreen ? screen : std::min(t.Wrap, 255);
  std::string error;
  std::vector<TableLine> laid = LayTable(t.Rows, t.Style, error);
  if (!error.empty()) ErrorAt(t.Line, 1, error);
  for (TableLine& tl : laid) {
    Line line;
    bool high = false;
    for (char ch : tl.Text) high |= uint8_t(ch) >= 127 && uint8_t(ch) <= 254;
    line.Kind = issue_.PhraseCoding && high ? LineKind::Literal : LineKind::Plain;
    line.Text = std::move(tl.Text);
    line.SourceLine = tl.SourceLine;
    lines.push_back(std::move(line));
  }
}

void Parser::WrapLines() {
  const int screen = 80 - issue_.Margin;
  std::vector<Line> lines;
  std::vector<int> newIndex(issue_.Lines.size() + 1);
  lines.reserve(issue_.Lines.size());
  for (size_t n = 0; n < issue_.Lines.size(); ++n) {
    Line& line = issue_.Lines[n];
    const LineExtra& extra = extra_[n];
    newIndex[n] = int(lines.size());
    if (extra.Table) {
      LayOutTable(size_t(extra.Table - 1), lines);
      continue;
    }
    bool text = line.Kind == LineKind::Plain || line.Kind == LineKind::Literal;
    lineNo_ = line.SourceLine;
    // The limit of a stored line, held to each row of a wrapped one.
    auto tooLong = [&](const WrappedRow& row) {
      int n = DecodedLength(row.Text);
      if (n <= 255) return false;
      int decoded = 0;
      size_t k = row.From;
      while (k + 1 < line.Text.size() && (decoded += line.Text[k] == '\t' ? 8 : 1) <= 255) ++k;
      Error(k < extra.Columns.size() ? extra.Columns[k] : 1,
            std::string(row.From || row.Text.size() != line.Text.size() ? "a row of this line" : "line") +
                " decodes to " + std::to_string(n) + " characters; at most 255 (the 256th comes from this column)");
      return true;
    };
    const int width = extra.Wrap == kWrapScreen ? screen : extra.Wrap == kWrapOff ? 255 : extra.Wrap;
    const int columns = text ? ScreenWidth(line.Text) : 0;
    if (!text || extra.ForceLiteral || line.Text.compare(0, 2, "[X") == 0 || HasDrawing(line.Text) ||
        (columns <= screen && columns <= width)) {
      if (text) tooLong({line.Text, 0});
      lines.push_back(std::move(line));
      continue;
    }
    std::vector<WrappedRow> rows =
        extra.Wrap == kWrapOff ? std::vector<WrappedRow>{{line.Text, 0}} : WrapLine(line.Text, width);
    if (rows.size() > 1) ++out_.WrappedLines;
    for (WrappedRow& row : rows) {
      if (tooLong(row)) continue;
      int w = ScreenWidth(row.Text);
      if (w > screen) {
        ++out_.CutLines;
        // The column where the row passes the screen's edge.
        int used = 0;
        size_t k = row.From;
        if (k == 0 && line.Text.compare(0, 3, "-C-") == 0) k = 3;
        for (; k < line.Text.size(); ++k) {
          uint8_t b = uint8_t(line.Text[k]);
          used += b == 9 ? 8 : (b == 3 || b == 4 || b == 5 || b == 6 || b == 16 || b == 17 || b == 126) ? 0 : 1;
          if (used > screen) break;
        }
        int column = k < extra.Columns.size() ? extra.Columns[k] : 1;
        Warn(column, "the line is " + std::to_string(w) + " columns wide; the screen shows " +
                         std::to_string(screen) + " beside the margin and cuts it here" +
                         (extra.Wrap == kWrapOff ? " (@wrap off)" : " (no blank to wrap it at)"));
      }
      Line piece;
      piece.Text = std::move(row.Text);
      bool high = false;
      for (char ch : piece.Text) high |= uint8_t(ch) >= 127 && uint8_t(ch) <= 254;
      // Literal as the row would be as a line of its own, so that its
      // unpacked source builds the same bytes.
      piece.Kind = issue_.PhraseCoding && (high || piece.Text[0] == 1) ? LineKind::Literal : LineKind::Plain;
      piece.SourceLine = line.SourceLine;
      lines.push_back(std::move(piece));
    }
  }
  newIndex[issue_.Lines.size()] = int(lines.size());
  for (Section& section : issue_.Sections) section.FirstLine = newIndex[size_t(section.FirstLine - 1)] + 1;
  issue_.Lines = std::move(lines);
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
    else if (mode_ == PictureMode::Table) TableRowLine(body, firstColumn);
    else PictureLine(body, firstColumn);
  }
  ++lineNo_;
  if (mode_ != PictureMode::None) {
    lineNo_ = pictureStart_;
    Error(1, mode_ == PictureMode::Table ? "@table without @end" : "@picture without @end");
  }
  if (pendingSection_) ErrorAt(pendingSection_, 1, kEmptySection);
  if (issue_.Lines.empty() && out_.Errors.empty()) {
    lineNo_ = 0;
    Error(0, "the issue has no lines");
  }
  // Which lines are literal depends on @phrases, which may come anywhere.
  for (size_t n = 0; n < issue_.Lines.size(); ++n) {
    Line& line = issue_.Lines[n];
    if (line.Kind != LineKind::Plain) continue;
    if (!issue_.PhraseCoding) {
      if (extra_[n].ForceLiteral) {
        lineNo_ = line.SourceLine;
        Error(1, "{literal} needs phrase coding (@phrases on)");
      }
      continue;
    }
    bool high = false;
    for (char ch : line.Text) high |= uint8_t(ch) >= 127 && uint8_t(ch) <= 254;
    // A first byte 1 would be taken for the literal marker: behind a marker it is a character.
    if (extra_[n].ForceLiteral || high || (!line.Text.empty() && line.Text[0] == 1)) line.Kind = LineKind::Literal;
  }
  for (auto& [cp, use] : standIns_) {
    std::string name = CodePointName(int32_t(cp));
    if (cp >= 0xA0 && cp != 0xAD && !(cp >= 0x2000 && cp <= 0x200D) && cp != 0x202F && cp != 0x2060 && cp != 0xFE0E &&
        cp != 0xFE0F && cp != 0xFEFF)
      AppendUtf8(name += " ", cp);
    const char* standIn = StandIn(cp);
    std::string as = !*standIn ? std::string("nothing") : Quoted(standIn);
    out_.Warnings.push_back({use.Line, use.Column,
                             name + " has no code page 437 form; written as " + as +
                                 (use.Count == 1 ? " (once)" : " (" + std::to_string(use.Count) + " times)")});
  }
  if (out_.Errors.empty()) WrapLines();
  WarnWhereNamesAreCut();
  if (issue_.Lines.size() > size_t(document::kMaxLines)) {
    lineNo_ = issue_.Lines[document::kMaxLines].SourceLine;
    Error(1, "more than 16,800 lines");
  }
  std::stable_sort(out_.Warnings.begin(), out_.Warnings.end(), [](const Diagnostic& a, const Diagnostic& b) {
    return a.Line != b.Line ? a.Line < b.Line : a.Column < b.Column;
  });
  out_.UnlistedErrors = int(unlisted_);
  if (unlisted_)
    out_.Errors.push_back({0, 0, "and " + std::to_string(unlisted_) + " more faults, not listed"});
  return std::move(out_);
}

}  // namespace

ParseResult ParseSource(std::string_view source, const ParseOptions& options) { return Parser(options).Parse(source); }

}  // namespace mkissue
