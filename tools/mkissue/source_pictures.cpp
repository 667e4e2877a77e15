// Picture lines: ANSI art, cell notation, plain characters, and pictures
// made from images.
#include "pngpicture.h"
#include "source_parser.h"
#include "text.h"

namespace mkissue::parsing {

// PassedAt comes from the one call that crosses 255: at Width 250 a run of 10 sets it and makes
// Width 260, so later calls leave it alone.
void PictureRow::Add(uint8_t attr, uint8_t ch, int count, int column) {
  AddRun(Built.Runs, attr, ch, count);
  if (Width <= 255 && Width + count > 255) PassedAt = column;
  Width += count;
}

// Reads one line in the form mode_ names. A line with a fault is dropped whole. ansi_ is not reset
// here, so in ANSI art a colour left on holds into the next line.
void Parser::PictureLine(std::string_view body, int firstColumn) {
  if (mode_ == PictureMode::Skip) return;
  Chars c = Decode(body, firstColumn);
  PictureRow row;
  row.Built.Kind = (mode_ == PictureMode::Plain || mode_ == PictureMode::PlainCells) ? LineKind::PictureNoAttr
                                                                                    : LineKind::Picture;
  if (mode_ == PictureMode::Plain) {
    // A refused character does not end the loop, so one pass reports each bad character of the
    // line.
    for (size_t i = 0; i < c.Cp.size(); ++i)
      if (int b = CellChar(c, i, row); b >= 0) row.Add(0, uint8_t(b), 1, c.Column(i));
  } else if (mode_ == PictureMode::Ansi) {
    AnsiPictureLine(c, row);
  } else {
    CellsPictureLine(c, row);
  }
  if (!row.Ok) return;
  if (int n = DecodedLength(row.Built.Runs); n > 255) {
    Error(row.PassedAt, "picture line of " + std::to_string(n) +
                            " characters; at most 255 (the 256th comes from this column)");
    return;
  }
  AddLine(std::move(row.Built), false);
}

// The byte of the character at i, or -1 with the fault reported.
int Parser::CellChar(const Chars& c, size_t i, PictureRow& row) {
  int32_t cp = c.Cp[i];
  std::string b;
  if (cp < 0) Error(c.Column(i), "not UTF-8");
  else if (cp == '\t') Error(c.Column(i), "a tab cannot stand in a picture line: write blanks (or \u25CB for byte 9)");
  else if (Character(cp, c.Column(i), b, true)) return uint8_t(b[0]);
  row.Ok = false;
  return -1;
}

void Parser::AnsiPictureLine(const Chars& c, PictureRow& row) {
  for (size_t i = 0; i < c.Cp.size(); ++i) {
    bool esc = c.Cp[i] == 27;
    // A backslash counts only with an "e" right after it; otherwise it is drawn as a character.
    bool written = !esc && c.Cp[i] == '\\' && i + 1 < c.Cp.size() && c.Cp[i + 1] == 'e';
    if (!esc && !written) {
      if (int b = CellChar(c, i, row); b >= 0) row.Add(ansi_.Attr(), uint8_t(b), 1, c.Column(i));
    } else if (!AnsiSequence(c, i, row)) {
      break;
    }
  }
}

// The colour sequence that begins at i (the escape byte or "\\e"), with i
// left on its "m"; false with the fault reported.
bool Parser::AnsiSequence(const Chars& c, size_t& i, PictureRow& row) {
  // Keeps the sequence's start for faults, since i moves on when the escape is written as two
  // characters.
  size_t at = i;
  if (c.Cp[i] != 27) ++i;  // the "e" of "\\e"
  auto bad = [&](size_t where, std::string message) {
    Error(c.Column(where), std::move(message));
    row.Ok = false;
    return false;
  };
  if (i + 1 >= c.Cp.size() || c.Cp[i + 1] != '[') return bad(at, "only colour sequences ESC[\u2026m are understood");
  size_t k = i + 2;
  std::vector<std::pair<int, size_t>> params;  // value, index of its first digit
  // -1 means no digit yet, which reads as 0: "ESC[m" has the one parameter 0 and resets, and "1;"
  // gives 1 and then 0.
  int value = -1;
  size_t start = k;
  while (k < c.Cp.size() && ((c.Cp[k] >= '0' && c.Cp[k] <= '9') || c.Cp[k] == ';')) {
    if (c.Cp[k] == ';') {
      params.push_back({value < 0 ? 0 : value, start});
      value = -1;
      start = k + 1;
    } else {
      // Held at 999 so that a long run of digits cannot overflow; no accepted code is that large,
      // so it is still refused below.
      value = std::min((value < 0 ? 0 : value) * 10 + (c.Cp[k] - '0'), 999);
    }
    ++k;
  }
  if (k >= c.Cp.size() || c.Cp[k] != 'm')
    return bad(k < c.Cp.size() ? k : at,
               "only colour sequences ESC[\u2026m are understood (codes " + std::string(kAnsiCodes) + ")");
  params.push_back({value < 0 ? 0 : value, start});
  i = k;
  // Codes apply in order, each on top of what the earlier ones left. From the default state
  // "1;33;44" gives Bold, Fg 6 and Bg 1, so Attr() is 0x1E. Bold and FgHigh are kept apart so that
  // 22 ends bold without dimming a colour set by 90 to 97.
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
    else  // what follows a code such as 38 is its argument, not a code
      return bad(where, "colour code " + std::to_string(p) + " is not understood; the codes are " + kAnsiCodes);
  }
  return true;
}

// Cell notation: runs [AA:]C[*N] separated by blanks.
void Parser::CellsPictureLine(const Chars& c, PictureRow& row) {
  size_t i = 0;
  while (i < c.Cp.size()) {
    // Blanks only separate runs; one that is to be drawn is written #20.
    if (c.Cp[i] == ' ' || c.Cp[i] == '\t') {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < c.Cp.size() && c.Cp[end] != ' ' && c.Cp[end] != '\t') ++end;
    if (!PictureCell(c, i, end, row)) break;
    i = end;
  }
}

// One run of cell notation, the characters start to end; false with the
// fault reported.
bool Parser::PictureCell(const Chars& c, size_t start, size_t end, PictureRow& row) {
  const bool withAttr = mode_ == PictureMode::Cells;
  const std::string form = withAttr ? "a cell is AA:C or AA:C*N (AA two hexadecimal digits, C a character or "
                                      "#HH, N from 1 to 255)"
                                    : "a cell is C or C*N (C a character or #HH, N from 1 to 255)";
  auto text = [&](size_t from, size_t to) {
    std::string out;
    for (size_t k = from; k < to; ++k) AppendUtf8(out, char32_t(c.Cp[k] < 0 ? 0xFFFD : c.Cp[k]));
    return out;
  };
  auto bad = [&](size_t where, std::string message) {
    Error(c.Column(where), std::move(message));
    row.Ok = false;
    return false;
  };
  size_t k = start;
  int attr = 0;
  if (withAttr) {
    // The first ":" ends the attribute, so "1F::" is the character ":" in attribute 1F.
    size_t colon = k;
    while (colon < end && c.Cp[colon] != ':') ++colon;
    if (colon == end) return bad(start, "\"" + text(start, end) + "\" has no attribute: " + form);
    // The length is tested first, so that k + 1 is known to lie before the colon when it is read.
    if (colon - k != 2 || HexDigit(c.Cp[k]) < 0 || HexDigit(c.Cp[k + 1]) < 0)
      return bad(start, "the attribute \"" + text(k, colon) + "\" is not two hexadecimal digits: " + form);
    attr = HexDigit(c.Cp[k]) * 16 + HexDigit(c.Cp[k + 1]);
    k = colon + 1;
    if (k == end) return bad(start, "the cell \"" + text(start, end) + "\" has no character: " + form);
  }
  int ch;
  size_t charStart = k;
  // A "#" here always begins a byte in hexadecimal. That byte does not pass through CellChar, so
  // any value from 00 to FF can be drawn.
  if (c.Cp[k] == '#') {
    if (k + 2 >= end || HexDigit(c.Cp[k + 1]) < 0 || HexDigit(c.Cp[k + 2]) < 0)
      return bad(k, "# must be followed by two hexadecimal digits (a \"#\" is #23)");
    ch = HexDigit(c.Cp[k + 1]) * 16 + HexDigit(c.Cp[k + 2]);
    k += 3;
  } else {
    ch = CellChar(c, k, row);
    if (ch < 0) return false;
    ++k;
  }
  int count = 1;
  // Only "*" may follow the character, but a "*" in the character's own place is drawn: "1F:*" is
  // one asterisk, "1F:**3" three.
  if (k < end) {
    if (c.Cp[k] != '*') {
      size_t star = k;
      while (star < end && c.Cp[star] != '*') ++star;
      return bad(charStart, "the character part \"" + text(charStart, star) + "\" is more than one character: " + form);
    }
    count = 0;
    // Testing the limit before each digit keeps count below 2560: "99999" stops at 999 and becomes
    // -1. A "*" without digits leaves 0. Both are refused below.
    for (size_t d = k + 1; d < end; ++d) {
      if (c.Cp[d] < '0' || c.Cp[d] > '9' || count > 255) {
        count = -1;
        break;
      }
      count = count * 10 + (c.Cp[d] - '0');
    }
    if (count < 1 || count > 255)
      return bad(k, "the count \"" + text(k, end) + "\" is not a number from 1 to 255: " + form);
  }
  // The whole run has one column, so a line that is too long is reported where the run that
  // crosses the limit begins.
  row.Add(uint8_t(attr), uint8_t(ch), count, c.Column(start));
  return true;
}

void Parser::ImagePicture(std::string_view arg, int argColumn) {
  std::string_view name = Keyword(arg);
  // This needs Keyword to return a view into arg itself, as the two pointers are subtracted.
  int column = argColumn + int(name.data() - arg.data());
  int width = 0;
  // The last " width=" counts, so a file name may hold that text too when a width follows it. The
  // 7 is its length. With no width given, 0 is passed on.
  if (size_t w = name.rfind(" width="); w != std::string_view::npos) {
    auto n = Number(name.substr(w + 7), column + int(w) + 7, 1, kMaxPictureWidth, "the picture's width");
    if (!n) return;
    width = *n;
    name = Keyword(name.substr(0, w));
  }
  std::string path(name);
  // A relative name is taken from the options' folder when one is set.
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

}  // namespace mkissue::parsing
