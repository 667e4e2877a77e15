// Text lines: their markup, their limits, the emphasis left on, and the
// program markers that begin some of them.
#include <algorithm>

#include "source_parser.h"
#include "text.h"
#include "wrap.h"

namespace mkissue::parsing {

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
  for (size_t i = 0; i < c.Cp.size(); ++i) {
    int32_t cp = c.Cp[i];
    if (cp < 0) {
      bad(i, "not UTF-8");
    } else if (cp == '{' && i + 1 < c.Cp.size() && c.Cp[i + 1] == '{') {
      t += '{';
      columns.push_back(c.Column(i++));
    } else if (cp == '{') {
      size_t close = i + 1;
      while (close < c.Cp.size() && c.Cp[close] != '}' && c.Cp[close] != '{') ++close;
      if (close >= c.Cp.size() || c.Cp[close] != '}') {
        bad(i, "\"{\" without \"}\" (write {{ for a \"{\")");
        continue;
      }
      std::string word;
      for (size_t k = i + 1; k < close; ++k) AppendUtf8(word, char32_t(c.Cp[k] < 0 ? 0xFFFD : c.Cp[k]));
      ok &= TextMarkup(word, i, c.Column(i), t, columns, forceLiteral);
      i = close;
    } else if (cp == '\t') {
      ExpandTab(c.Column(i), t, columns);
    } else if (cp == '~') {
      bad(i, "a \"~\" cannot stand in a text line: byte 126 is the page mark (write {~} for one)");
    } else {
      std::string bytes;
      if (!Character(cp, c.Column(i), bytes)) {
        ok = false;
      } else if (const char* meaning = bytes.size() == 1 ? ControlMeaning(uint8_t(bytes[0])) : nullptr) {
        bad(i, GlyphUtf8(uint8_t(bytes[0])) + " is byte " + std::to_string(uint8_t(bytes[0])) + ", " + meaning +
                   ", and cannot stand as a character in a text line");
      } else {
        t += bytes;
        columns.insert(columns.end(), bytes.size(), c.Column(i));
      }
    }
  }
  if (!ok || !TextLimits(c, forceLiteral, t, columns)) return;
  EmphasisWarnings(t, columns);
  line.Kind = LineKind::Plain;
  AddLine(std::move(line), forceLiteral, std::move(columns));
}

// A {word} of a text line, at position at of the line's characters; false
// with the fault reported when it is none.
bool Parser::TextMarkup(const std::string& word, size_t at, int column, std::string& t, std::vector<int>& columns,
                        bool& forceLiteral) {
  static const std::map<std::string, char> kCodes = {{"b", 6},   {"/b", 5},   {"i", 16}, {"/i", 17}, {"u", 3},
                                                     {"/u", 4},  {"tab", 9},  {"~", '~'}, {"ff", 12}};
  auto put = [&](char b) {
    t += b;
    columns.push_back(column);
  };
  if (auto code = kCodes.find(word); code != kCodes.end()) {
    put(code->second);
  } else if (word == "literal") {
    if (at != 0) {
      Error(column, "{literal} must begin the line");
      return false;
    }
    forceLiteral = true;
  } else if (word.size() == 3 && word[0] == 'x' && HexDigit(word[1]) >= 0 && HexDigit(word[2]) >= 0) {
    uint8_t b = uint8_t(HexDigit(word[1]) * 16 + HexDigit(word[2]));
    if (b == 13) {
      Error(column, "byte 13 cannot stand in a line: it ends the stored line");
      return false;
    }
    put(char(b));
  } else {
    Error(column, "unknown markup {" + word + "}");
    return false;
  }
  return true;
}

// A tab character: kept, or with @tabs blanks to the next stop, counted
// from the first column the screen shows of the line.
void Parser::ExpandTab(int column, std::string& t, std::vector<int>& columns) {
  int blanks = 1;
  if (tabs_ == 0) {
    t += '\t';
  } else {
    size_t close = t.compare(0, 2, "[X") == 0 ? t.find(']') : std::string::npos;
    int at = ScreenWidth(close == std::string::npos ? std::string_view(t) : std::string_view(t).substr(close + 1));
    blanks = tabs_ - at % tabs_;
    t.append(size_t(blanks), ' ');
  }
  columns.insert(columns.end(), size_t(blanks), column);
}

// What a text line may not be: read as a picture line, a marker without its
// parts, or longer than a stored line (a line to be wrapped is held to
// that row by row, later).  False with the fault reported.
bool Parser::TextLimits(const Chars& c, bool forceLiteral, std::string& t, std::vector<int>& columns) {
  size_t lead = forceLiteral ? 9 : 0;  // "{literal}"
  if (!t.empty() && (t[0] == 0 || t[0] == 27)) {
    Error(c.Column(lead), std::string("a text line cannot begin with byte ") + std::to_string(int(uint8_t(t[0]))) +
                              ": it would be read as a picture line");
    return false;
  }
  if (t.compare(0, 2, "[X") == 0) {
    size_t close = t.find(']'), colon = t.find(':');
    if (close == std::string::npos) {
      Error(c.Column(lead), "a program marker \"[X\" needs a closing \"]\"");
      return false;
    }
    if (colon == std::string::npos || colon > close || colon + 1 == close) {
      Error(c.Column(lead), "a program marker is written [X switches:command]text, with a command");
      return false;
    }
    CheckMarker(t, columns);
  }
  bool wrappable = !forceLiteral && wrap_ != kWrapOff && t.compare(0, 2, "[X") != 0 && !HasDrawing(t);
  int decoded = 0;
  for (size_t k = 0; k < t.size() && !wrappable; ++k) {
    decoded += t[k] == '\t' ? 8 : 1;
    if (decoded > 255) {
      Error(columns[k], "line decodes to " + std::to_string(DecodedLength(t)) +
                            " characters; at most 255 (the 256th comes from this column)");
      return false;
    }
  }
  return true;
}

// Emphasis as the screen shows it: each code holds to the next one or the
// line's end.
void Parser::EmphasisWarnings(const std::string& t, const std::vector<int>& columns) {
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

}  // namespace mkissue::parsing
