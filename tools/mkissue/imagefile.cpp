/*
 * Takes a built image apart and gives its content back as an Issue, as source text, as a listing,
 * as figures or as readable text. ReadImage comes first: it checks the size, the header, the
 * phrase table and the lines, in that order, and fills the ImageContents that most of the other
 * functions work from. Those functions dereference Header and index by its counts without checking
 * again, so they need an ImageContents for which ReadImage returned true. Lines are numbered from
 * 1 in the header's tables and from 0 in Lines, hence the many steps of one between them.
 */
#include "imagefile.h"

#include <cstdio>
#include <cstring>

#include "phrases.h"
#include "platform/cp437.h"
#include "readercheck.h"
#include "source.h"
#include "wrap.h"
#include "text.h"

namespace mkissue {
namespace {

std::string Num(long v) { return std::to_string(v); }

// 12345 as "12,345".
std::string Grouped(long v) {
  // The sign is kept apart from the digits, so it does not count towards the groups of three.
  std::string digits = std::to_string(v < 0 ? -v : v), out = v < 0 ? "-" : "";
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where a multiple of three digits is left: for 12345 that is at i = 2, with
    // three digits to come.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

// One decimal, as in "25.0%"; a whole of zero gives "0.0%" instead of a division by zero.
std::string Percent(double part, double whole) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f%%", whole > 0 ? 100.0 * part / whole : 0.0);
  return buf;
}

// Copies Length bytes without a look at N, so the string must have passed LengthOk first;
// HeaderFault sees to that for the header's texts.
template <int N>
std::string TextOf(const platform::ShortString<N>& s) {
  return std::string(reinterpret_cast<const char*>(s.Chars), s.Length);
}

// The length byte can hold more than the N characters the field has room for; such a value would
// send TextOf past the end of the field.
template <int N>
bool LengthOk(const platform::ShortString<N>& s) {
  return s.Length <= N;
}

// A header text or section name written back as source.
std::string HeaderSource(const std::string& text) {
  std::string out;
  for (char c : text) {
    uint8_t b = uint8_t(c);
    // A brace opens markup in the source, so one that belongs to the text is doubled.
    if (b == '{') out += "{{";
    else if (b == 0 || b == 255) out += HexMarkup(b);
    else out += GlyphUtf8(b);
  }
  return out;
}

// The range is the one DecodeTextLine takes for phrase codes, 127 to 254. A text that holds such a
// byte itself cannot be a plain line under phrase coding, as the byte would be expanded.
bool HasHighByte(const std::string& text) {
  for (char c : text)
    if (uint8_t(c) >= 127 && uint8_t(c) <= 254) return true;
  return false;
}

std::string TextSource(const StoredLine& line, bool phraseCoding) {
  std::string out;
  const std::string& t = line.Text;
  // {literal} is written just where the text alone does not show why the line is literal. A high
  // byte shows it, and so does a first byte of 1 under phrase coding, since a stored 1 in that
  // place is the literal mark. With {literal} in front, an @ no longer opens the line and is not
  // doubled.
  if (line.Kind == LineKind::Literal && !HasHighByte(t) && !(phraseCoding && !t.empty() && t[0] == 1))
    out += "{literal}";
  else if (!t.empty() && t[0] == '@')
    out += '@';
  for (char c : t) {
    uint8_t b = uint8_t(c);
    // Style codes, tab and form feed go back as their named markup. 0, 13 and 255 become hex
    // markup; a raw 13 would also break the source line in two.
    switch (b) {
      case 9: out += "{tab}"; break;
      case 6: out += "{b}"; break;
      case 5: out += "{/b}"; break;
      case 16: out += "{i}"; break;
      case 17: out += "{/i}"; break;
      case 3: out += "{u}"; break;
      case 4: out += "{/u}"; break;
      case 126: out += "{~}"; break;
      case 12: out += "{ff}"; break;
      case '{': out += "{{"; break;
      case 0: case 13: case 255: out += HexMarkup(b); break;
      default: out += GlyphUtf8(b);
    }
  }
  return out;
}

// The notation a picture line is written back in.
enum class Notation { Cells, Plain, PlainCells };

// Coloured lines need cells, because the plain notations have no place for an attribute. A line
// without attributes is written as it looks, unless it holds 0 or 255, which CellChar can write as
// hex and the plain form cannot.
Notation NotationOf(const StoredLine& line) {
  if (line.Kind == LineKind::Picture) return Notation::Cells;
  for (const Run& r : line.Runs)
    if (r.Char == 0 || r.Char == 255) return Notation::PlainCells;
  return Notation::Plain;
}

// Blanks separate the cells and # opens a hex value, so these two characters are written in hex
// themselves: a blank as #20, # as #23. 0 and 255 become #00 and #FF.
std::string CellChar(uint8_t c) {
  if (c == ' ' || c == '#' || c == 0 || c == 255) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02X", c);
    return buf;
  }
  return GlyphUtf8(c);
}

// In cells, three of 'A' in attribute 1F give "1F:A*3" and a single one gives "1F:A"; plain-cells
// leaves out the "1F:". Plain repeats the character instead of counting it.
std::string PictureSource(const StoredLine& line, Notation notation) {
  std::string out;
  if (notation == Notation::Plain) {
    for (const Run& r : line.Runs)
      for (int i = 0; i < r.Count; ++i) out += GlyphUtf8(r.Char);
    // An @ at the start of a line would read as a directive, so it is doubled.
    if (!out.empty() && out[0] == '@') out.insert(0, "@");
    return out;
  }
  for (const Run& r : line.Runs) {
    // A run of count 0 shows nothing and is dropped before the separating blank is added.
    if (r.Count == 0) continue;
    if (!out.empty()) out += ' ';
    if (notation == Notation::Cells) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "%02X:", r.Attr);
      out += buf;
    }
    out += CellChar(r.Char);
    if (r.Count != 1) out += "*" + Num(r.Count);
  }
  if (!out.empty() && out[0] == '@') out.insert(0, "@");
  return out;
}

// A run of pictures lines as ANSI art, the attribute carried from line to
// line as @picture ansi reads it.
std::vector<std::string> AnsiSource(const std::vector<const StoredLine*>& block) {
  std::vector<std::string> out;
  // Starts from light grey on black and is not reset between lines, so a line that opens in the
  // colours the last one ended in gets no new sequence.
  uint8_t current = 0x07;
  for (const StoredLine* line : block) {
    std::string text;
    for (const Run& r : line->Runs) {
      if (r.Count == 0) continue;
      if (r.Attr != current) {
        int fg = r.Attr & 15, bg = (r.Attr >> 4) & 7;
        // The PC's colour numbers have blue as 1 and red as 4, ANSI has them the other way round;
        // the table swaps those two bits.
        constexpr int kPcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
        // The leading 0 resets everything, so bold and blink need no code to switch them off.
        // Attribute 1E gives "\e[0;1;33;44m": 14 is bright, so 1, then 6 maps to 3 and background
        // 1 to 4.
        text += "\\e[0;";
        if (fg >= 8) text += "1;";
        if (r.Attr & 0x80) text += "5;";
        text += std::to_string(30 + kPcToAnsi[fg & 7]) + ";" + std::to_string(40 + kPcToAnsi[bg]) + "m";
        current = r.Attr;
      }
      for (int i = 0; i < r.Count; ++i) text += GlyphUtf8(r.Char);
    }
    if (!text.empty() && text[0] == '@') text.insert(0, "@");
    out.push_back(std::move(text));
  }
  return out;
}

// Whether the ANSI form of the block reads back as the very same runs.
// A picture of half blocks (as made from an image), whose colours change
// from cell to cell: clearer as cells than as ANSI art.
bool HalfBlocks(const std::vector<const StoredLine*>& block) {
  // True when the block is made up of blanks, full blocks (219) and lower or upper halves (220,
  // 223), with at least one half among them. Any other character settles it as false at once.
  bool half = false;
  for (const StoredLine* line : block)
    for (const Run& r : line->Runs) {
      if (r.Char != ' ' && r.Char != 219 && r.Char != 220 && r.Char != 223) return false;
      half |= r.Char == 220 || r.Char == 223;
    }
  return half;
}

// Puts the ANSI lines through ParseSource as a picture of their own and compares the runs one by
// one. The same look is not enough: runs split at other places count as a difference. UnpackSource
// then falls back to cells.
bool AnsiRebuilds(const std::vector<const StoredLine*>& block, const std::vector<std::string>& ansi) {
  std::string source = "@picture ansi\n";
  for (const std::string& line : ansi) source += line + "\n";
  source += "@end\n";
  ParseResult back = ParseSource(source);
  if (!back.Errors.empty() || back.Result.Lines.size() != block.size()) return false;
  for (size_t n = 0; n < block.size(); ++n) {
    const std::vector<Run>& a = back.Result.Lines[n].Runs;
    const std::vector<Run>& b = block[n]->Runs;
    if (a.size() != b.size()) return false;
    for (size_t k = 0; k < a.size(); ++k)
      if (a[k].Attr != b[k].Attr || a[k].Char != b[k].Char || a[k].Count != b[k].Count) return false;
  }
  return true;
}

const char* OutputName(int rights) {
  static const char* const kNames[] = {"none", "print", "file", "both"};
  // The mask keeps the index within the four names.
  return kNames[rights & 3];
}

// The header's counts and fields against their ranges; "" when they hold.
std::string HeaderFault(const document::DocumentHeader& h) {
  // Entry 0 of LineIndex holds the number of lines; the entries from 1 on hold where each line
  // starts in its chunk. The count is checked before anything uses it as a bound.
  int lineCount = h.LineIndex[0];
  if (lineCount < 1 || lineCount > document::kMaxLines) return "line count " + Num(lineCount) + " out of range";
  if (h.ChunkLastLine[0] > lineCount) return "the first chunk's last line is beyond the last line";
  if (h.SectionCount > document::kMaxSections) return "more than 56 sections";
  if (h.SectionStartCount != h.SectionCount) return "section start count differs from the section count";
  if (h.HeadingCount > document::kMaxHeadings) return "more than 3 headings";
  if (h.InfoLineCount > document::kMaxInfoLines) return "more than 10 info lines";
  if (h.OutputRights > document::kOutputBoth) return "output rights " + Num(h.OutputRights) + " unknown";
  if (h.StoredScheme > 18) return "colour scheme " + Num(h.StoredScheme) + " out of range";
  if (h.LeftMargin > 80) return "margin " + Num(h.LeftMargin) + " wider than 80";
  if (h.MenuStyle < 1 || h.MenuStyle > 50) return "menu style " + Num(h.MenuStyle) + " out of range";
  // All slots are checked, those beyond the header's counts too, so an unused slot with a bad
  // length also rejects the image.
  bool textsOk = LengthOk(h.Title);
  for (const auto& s : h.Headings) textsOk &= LengthOk(s);
  for (const auto& s : h.SectionNames) textsOk &= LengthOk(s);
  for (const auto& s : h.InfoLines) textsOk &= LengthOk(s);
  if (!textsOk) return "a header text is longer than its field";
  for (int i = 0; i < h.SectionCount; ++i) {
    int start = h.SectionStart[i];
    // Starts may be equal but may not go back: 1, 10, 10 passes and 1, 10, 9 does not.
    // UnpackSource and ImageStats walk the sections in this order.
    if (start < 1 || start > lineCount || (i > 0 && start < h.SectionStart[i - 1]))
      return "section " + Num(i + 1) + " starts at line " + Num(start) + ", out of order or range";
  }
  return "";
}

std::string ReadPhrases(const std::vector<uint8_t>& bytes, std::vector<std::string>& phrases) {
  // The table follows the header and both chunks. An entry takes 7 bytes, a length and room for 6
  // characters, so entry 2 begins at byte 14. It is checked even when the header has phrase coding
  // off.
  const uint8_t* table = bytes.data() + document::kHeaderSize + 2 * document::kChunkSize;
  phrases.clear();
  for (int i = 0; i < kPhraseCount; ++i) {
    const uint8_t* e = table + 7 * i;
    if (e[0] > 6) return "phrase " + Num(i) + " is longer than 6 characters";
    phrases.emplace_back(reinterpret_cast<const char*>(e + 1), e[0]);
  }
  return "";
}

// A picture line's runs from the len stored bytes at s (its first byte the
// marker); "" when they decode.
std::string DecodePictureLine(const uint8_t* s, size_t len, int n, StoredLine& line) {
  // A marker of 27 means runs of attribute, character and count; the other marker means runs of
  // character and count, and their Attr stays 0. The bytes 27, 7, 'A', 3 are one run of three 'A'
  // in attribute 7.
  line.Kind = s[0] == 27 ? LineKind::Picture : LineKind::PictureNoAttr;
  size_t p = 1;
  int total = 0;
  // Reads one value at p and moves p past it; false when the line ends first.
  auto field = [&](uint8_t& v) {
    if (p >= len) return false;
    // Two zeros open a three-byte escape for values that cannot stand as they are, such as 13,
    // which would end the line. Zero, zero, '3' gives 13; a third byte outside '1' to '5' gives 0.
    // A single zero not followed by another is simply 0.
    if (s[p] == 0 && p + 1 < len && s[p + 1] == 0) {
      if (p + 2 >= len) return false;
      static const uint8_t kValue[] = {9, 10, 13, 26, 27};
      uint8_t sel = s[p + 2];
      v = sel >= '1' && sel <= '5' ? kValue[sel - '1'] : 0;
      p += 3;
    } else {
      v = s[p++];
    }
    return true;
  };
  while (p < len) {
    Run r;
    r.Attr = 0;
    if ((line.Kind == LineKind::Picture && !field(r.Attr)) || !field(r.Char) || !field(r.Count))
      return "picture line " + Num(n) + " ends inside a run";
    total += r.Count;
    line.Runs.push_back(r);
  }
  if (total > 255) return "line " + Num(n) + " decodes to more than 255 characters";
  return "";
}

std::string DecodeTextLine(const uint8_t* s, size_t len, int n, bool phraseCoding,
                           const std::vector<std::string>& phrases, StoredLine& line) {
  size_t p = 0;
  // A leading 1 marks the line as literal and is not part of its text. Without phrase coding it is
  // an ordinary character.
  if (phraseCoding && len > 0 && s[0] == 1) {
    line.Kind = LineKind::Literal;
    p = 1;
  }
  for (; p < len; ++p) {
    uint8_t b = s[p];
    // Code 127 is phrase 0, so 130 stands for phrase 3. In a literal line, or with phrase coding
    // off, the same byte is kept as a character.
    if (line.Kind == LineKind::Plain && phraseCoding && b >= 127 && b <= 254)
      line.Text += phrases[b - 127];
    else
      line.Text += char(b);
  }
  // The limit applies to the decoded length, where a tab counts as 8: 31 tabs and 7 letters make
  // 255 and pass, 32 tabs make 256 and fail.
  if (DecodedText(line).size() > 255) return "line " + Num(n) + " decodes to more than 255 characters";
  return "";
}

// Finds each line in its chunk and decodes it.
std::string ReadLines(const std::vector<uint8_t>& bytes, ImageContents& out) {
  // Needs the header checked and the phrases read, as the decoders index both without further
  // tests.
  const document::DocumentHeader& h = *out.Header;
  int lineCount = h.LineIndex[0];
  bool phraseCoding = h.PhraseCoding != 0;
  out.Lines.assign(size_t(lineCount), StoredLine());
  out.ChunkUse[0] = out.ChunkUse[1] = 0;
  for (int n = 1; n <= lineCount; ++n) {
    StoredLine& line = out.Lines[size_t(n - 1)];
    line.Chunk = n <= h.ChunkLastLine[0] ? 1 : 2;
    const uint8_t* chunk = bytes.data() + document::kHeaderSize + (line.Chunk - 1) * document::kChunkSize;
    size_t start = h.LineIndex[n];
    // The search for the closing 13 stops at the chunk's end, so a line cannot run on into the
    // next chunk. The test of start also keeps the unsigned subtraction from wrapping round.
    const void* cr = start < document::kChunkSize ? std::memchr(chunk + start, 13, document::kChunkSize - start) : nullptr;
    if (!cr) return "line " + Num(n) + " has no end within its chunk";
    size_t end = size_t(static_cast<const uint8_t*>(cr) - chunk);
    // The closing 13 is counted here; ImageStats takes it off again.
    line.StoredBytes = end - start + 1;
    // The use of a chunk is the furthest line end in it, not a sum, so the lines need not be
    // stored in order.
    out.ChunkUse[line.Chunk - 1] = std::max(out.ChunkUse[line.Chunk - 1], end + 1);
    const uint8_t* s = chunk + start;
    size_t len = end - start;
    // The first byte decides between picture and text. An empty line has none and goes to the text
    // decoder.
    std::string fault = len > 0 && (s[0] == 27 || s[0] == 0)
                            ? DecodePictureLine(s, len, n, line)
                            : DecodeTextLine(s, len, n, phraseCoding, out.Phrases, line);
    if (!fault.empty()) return fault;
  }
  return "";
}

}  // namespace

// On false, error says what is wrong and out may be partly filled, so it must not be used. On
// true, error is left as it was.
bool ReadImage(const std::vector<uint8_t>& bytes, ImageContents& out, std::string& error) {
  // The exact size is required up front; the later reads of header, chunks and phrase table rely
  // on it and do not test the buffer's end.
  if (bytes.size() != document::kImageSize) {
    error = "not an image: " + Grouped(long(bytes.size())) + " bytes, an image has " +
            Grouped(long(document::kImageSize));
    return false;
  }
  out.Header = std::make_unique<document::DocumentHeader>();
  std::memcpy(static_cast<void*>(out.Header.get()), bytes.data(), document::kHeaderSize);
  std::string fault = HeaderFault(*out.Header);
  if (fault.empty()) fault = ReadPhrases(bytes, out.Phrases);
  if (fault.empty()) fault = ReadLines(bytes, out);
  if (fault.empty()) return true;
  error = std::move(fault);
  return false;
}

// Attributes are dropped, control characters in a picture become blanks and a tab in a text line
// becomes 8 blanks. Style codes in a text line stay in, so the result can be longer than the
// line's width on the screen.
std::string DecodedText(const StoredLine& line) {
  std::string out;
  if (line.Kind == LineKind::Picture || line.Kind == LineKind::PictureNoAttr) {
    for (const Run& r : line.Runs) out.append(r.Count, char(r.Char < 32 ? ' ' : r.Char));
  } else {
    for (char c : line.Text) {
      if (c == '\t') out.append(8, ' ');
      else out += c;
    }
  }
  return out;
}

// Carries over the header's settings and the lines in decoded form; where a line was stored, its
// chunk and its byte count, is left behind.
Issue IssueFromImage(const ImageContents& image) {
  const document::DocumentHeader& h = *image.Header;
  Issue issue;
  issue.Title = TextOf(h.Title);
  for (int i = 0; i < h.HeadingCount; ++i) issue.Headings.push_back(TextOf(h.Headings[i]));
  for (int i = 0; i < h.InfoLineCount; ++i) issue.InfoLines.push_back(TextOf(h.InfoLines[i]));
  for (int i = 0; i < h.SectionCount; ++i) issue.Sections.push_back({TextOf(h.SectionNames[i]), h.SectionStart[i], 0});
  issue.MenuStyle = h.MenuStyle;
  issue.Scheme = h.StoredScheme;
  issue.Margin = h.LeftMargin;
  issue.Output = h.OutputRights;
  issue.PhraseCoding = h.PhraseCoding != 0;
  for (const StoredLine& s : image.Lines) {
    Line line;
    line.Kind = s.Kind;
    line.Text = s.Text;
    line.Runs = s.Runs;
    issue.Lines.push_back(std::move(line));
  }
  return issue;
}

std::string UnpackSource(const ImageContents& image) {
  const document::DocumentHeader& h = *image.Header;
  bool phraseCoding = h.PhraseCoding != 0;
  std::string out = "@# Unpacked by mkissue.\n";
  out += "@title " + HeaderSource(TextOf(h.Title)) + "\n";
  for (int i = 0; i < h.HeadingCount; ++i) out += "@heading " + HeaderSource(TextOf(h.Headings[i])) + "\n";
  out += "@menustyle " + Num(h.MenuStyle) + "\n";
  out += "@scheme " + Num(h.StoredScheme) + "\n";
  out += "@margin " + Num(h.LeftMargin) + "\n";
  for (int i = 0; i < h.InfoLineCount; ++i) {
    std::string text = HeaderSource(TextOf(h.InfoLines[i]));
    // An empty info line still gets its directive, or the info lines after it would move up.
    out += text.empty() ? "@info\n" : "@info " + text + "\n";
  }
  out += std::string("@output ") + OutputName(h.OutputRights) + "\n";
  out += std::string("@phrases ") + (phraseCoding ? "on" : "off") + "\n";
  out += "@wrap off\n";  // the lines are stored as they are to be shown

  int section = 0;
  bool inPicture = false;
  Notation current = Notation::Cells;
  for (size_t n = 0; n < image.Lines.size(); ++n) {
    const StoredLine& line = image.Lines[n];
    bool picture = line.Kind == LineKind::Picture || line.Kind == LineKind::PictureNoAttr;
    Notation notation = picture ? NotationOf(line) : Notation::Cells;
    // An open picture block ends at a text line and also where the notation changes, since a block
    // has one notation.
    if (inPicture && (!picture || notation != current)) {
      out += "@end\n";
      inPicture = false;
    }
    // A loop, because several sections may start at the same line; the section counter moves on
    // past each one written.
    while (section < h.SectionCount && h.SectionStart[section] == int(n + 1))
      out += "@section " + HeaderSource(TextOf(h.SectionNames[section++])) + "\n";
    if (picture && notation == Notation::Cells && !inPicture) {
      // Pictures with colours go back as ANSI art where that builds the same runs.
      std::vector<const StoredLine*> block;
      // Gathers the coloured picture lines from here on. A section starting further down ends the
      // block, because the ANSI block is written in one piece and would leave no place for the
      // @section line.
      for (size_t m = n; m < image.Lines.size() && image.Lines[m].Kind == LineKind::Picture; ++m) {
        bool sectionStarts = false;
        for (int k = section; k < h.SectionCount; ++k) sectionStarts |= m > n && h.SectionStart[k] == int(m + 1);
        if (sectionStarts) break;
        block.push_back(&image.Lines[m]);
      }
      std::vector<std::string> ansi = AnsiSource(block);
      if (!HalfBlocks(block) && AnsiRebuilds(block, ansi)) {
        out += "@picture ansi\n";
        for (const std::string& a : ansi) out += a + "\n";
        out += "@end\n";
        // The loop's own step adds the last one: a block of 5 at n = 10 sets n to 14, and the next
        // round is at 15. When ANSI is refused, the lines go out as cells, and the open block
        // keeps ANSI from being tried again on each of them.
        n += block.size() - 1;
        continue;
      }
    }
    if (picture) {
      if (!inPicture) {
        // In the order of Notation, whose value is the index.
        static const char* const kNames[] = {"cells", "plain", "plain-cells"};
        out += std::string("@picture ") + kNames[int(notation)] + "\n";
        inPicture = true;
        current = notation;
      }
      out += PictureSource(line, notation) + "\n";
    } else {
      out += TextSource(line, phraseCoding) + "\n";
    }
  }
  // A picture that runs to the last line has no following line to close it.
  if (inPicture) out += "@end\n";
  return out;
}

// When texts is given, it stands in for the decoded text and must have an entry for each line of
// the image.
std::string DumpImage(const ImageContents& image, const std::vector<std::string>* texts) {
  const document::DocumentHeader& h = *image.Header;
  std::string out;
  out += "title      \"" + Cp437ToDisplay(TextOf(h.Title)) + "\"\n";
  for (int i = 0; i < h.HeadingCount; ++i)
    out += "heading " + Num(i + 1) + "  \"" + Cp437ToDisplay(TextOf(h.Headings[i])) + "\"\n";
  out += "menu style " + Num(h.MenuStyle) + ", scheme " + Num(h.StoredScheme) + ", margin " +
         Num(h.LeftMargin) + ", output " + OutputName(h.OutputRights) + ", phrases " +
         (h.PhraseCoding ? "on" : "off") + "\n";
  for (int i = 0; i < h.InfoLineCount; ++i)
    out += "info " + Num(i + 1) + (i + 1 < 10 ? "     \"" : "    \"") + Cp437ToDisplay(TextOf(h.InfoLines[i])) + "\"\n";
  for (int i = 0; i < h.SectionCount; ++i)
    out += "section " + Num(i + 1) + " at line " + Num(h.SectionStart[i]) + ": \"" +
           Cp437ToDisplay(TextOf(h.SectionNames[i])) + "\"\n";
  out += "lines " + Num(long(image.Lines.size())) + ", first chunk to line " + Num(h.ChunkLastLine[0]) + "\n";
  for (size_t n = 0; n < image.Lines.size(); ++n) {
    const StoredLine& line = image.Lines[n];
    std::string text = texts ? (*texts)[n] : DecodedText(line);
    std::string kind = KindName(line.Kind);
    bool picture = line.Kind == LineKind::Picture || line.Kind == LineKind::PictureNoAttr;
    // Pictures are left out of the prefix test, as their characters may happen to look like one.
    if (!picture && text.compare(0, 3, "-C-") == 0) kind += " screen-only";
    else if (!picture && text.compare(0, 2, "[X") == 0) kind += " marker";
    char head[48];
    std::snprintf(head, sizeof head, "%5zu %-20s ", n + 1, kind.c_str());
    out += head + Cp437ToDisplay(text) + "\n";
  }
  return out;
}

namespace {

bool IsPicture(const StoredLine& line) { return line.Kind == LineKind::Picture || line.Kind == LineKind::PictureNoAttr; }

// A text line's words as the screen shows them: the marker prefix and the
// screen-only prefix left out, runs of characters between blanks.
long Words(const StoredLine& line) {
  if (IsPicture(line)) return 0;
  // A marker prefix is cut just after its ], and left alone when there is no ]. "-C-Press any key"
  // counts 3 words.
  std::string_view t = line.Text;
  if (t.substr(0, 2) == "[X" && t.find(']') != std::string_view::npos) t.remove_prefix(t.find(']') + 1);
  else if (t.substr(0, 3) == "-C-") t.remove_prefix(3);
  long words = 0;
  bool inWord = false;
  for (char c : t) {
    uint8_t b = uint8_t(c);
    bool blank = b == ' ' || b == 9 || b == 12 || b == 0 || b == 255;
    bool code = b == 3 || b == 4 || b == 5 || b == 6 || b == 16 || b == 17 || b == 126;
    // Style codes neither end a word nor start one, so a word that turns bold halfway still counts
    // once.
    if (code) continue;
    if (!blank && !inWord) ++words;
    inWord = !blank;
  }
  return words;
}

// Takes off a marker prefix as Words does, but hands a -C- prefix on to ScreenWidth with the rest.
int ScreenColumns(const StoredLine& line) {
  if (IsPicture(line)) return DecodedLength(line.Runs);
  std::string_view t = line.Text;
  if (t.substr(0, 2) == "[X" && t.find(']') != std::string_view::npos) t.remove_prefix(t.find(']') + 1);
  return ScreenWidth(t);
}

}  // namespace

std::string ImageStats(const ImageContents& image, const SourceFigures& source) {
  const document::DocumentHeader& h = *image.Header;
  // Indexed by LineKind, in the order the labels below name them: plain, literal, picture,
  // picture-noattr.
  long counts[4] = {0, 0, 0, 0};
  long plainStored = 0, plainText = 0, decoded = 0, words = 0, cut = 0;
  // Lines count from 1, so 0 means that no line of this chunk has been seen.
  long lineFirst[2] = {0, 0}, lineLast[2] = {0, 0};
  int widest = 0;
  size_t widestAt = 0;
  // Not below zero, as HeaderFault refuses a margin over 80.
  const int visible = 80 - h.LeftMargin;
  for (size_t n = 0; n < image.Lines.size(); ++n) {
    const StoredLine& line = image.Lines[n];
    ++counts[int(line.Kind)];
    decoded += long(DecodedText(line).size());
    words += Words(line);
    int c = line.Chunk - 1;
    if (!lineFirst[c]) lineFirst[c] = long(n + 1);
    lineLast[c] = long(n + 1);
    if (line.Kind == LineKind::Plain) {
      // Without the closing 13, so that stored and decoded bytes compare like with like.
      plainStored += long(line.StoredBytes) - 1;
      plainText += long(line.Text.size());
    }
    int columns = ScreenColumns(line);
    // The first of several equally wide lines is kept. Pictures count neither here nor among the
    // cut lines.
    if (!IsPicture(line) && columns > widest) widest = columns, widestAt = n + 1;
    if (!IsPicture(line) && columns > visible) ++cut;
  }
  std::string out;
  out += "lines          " + Grouped(long(image.Lines.size())) + " (plain " + Grouped(counts[0]) + ", literal " +
         Grouped(counts[1]) + ", picture " + Grouped(counts[2]) + ", picture-noattr " + Grouped(counts[3]) + ")\n";
  out += "words          " + Grouped(words) + "\n";
  out += "widest line    " + Num(widest) + " columns, line " + Num(long(widestAt)) + " (" + Num(visible) +
         " visible beside the margin of " + Num(h.LeftMargin) + ")\n";
  out += "wrapped        " + (source.Known ? Grouped(source.Wrapped) + " source lines" : std::string("unknown (an image)")) +
         "\n";
  out += "cut on screen  " + Grouped(cut) + " text lines wider than " + Num(visible) + " columns\n";
  out += "sections       " + Num(h.SectionCount) + "\n";
  for (int i = 0; i < h.SectionCount; ++i) {
    size_t first = h.SectionStart[i], last = i + 1 < h.SectionCount ? h.SectionStart[i + 1] - 1 : image.Lines.size();
    long sectionWords = 0;
    for (size_t n = first; n <= last; ++n) sectionWords += Words(image.Lines[n - 1]);
    char head[32];
    std::snprintf(head, sizeof head, "  %2d ", i + 1);
    std::string name = Cp437ToDisplay(TextOf(h.SectionNames[i]));
    out += head + name + ": " + Grouped(long(last - first + 1)) +
           " lines, " + Grouped(sectionWords) + " words (from line " + Num(long(first)) + ")\n";
  }
  for (int c = 0; c < 2; ++c) {
    out += "chunk " + Num(c + 1) + "        " + Grouped(long(image.ChunkUse[c])) + " of " +
           Grouped(long(document::kChunkSize)) + " bytes (" +
           Percent(double(image.ChunkUse[c]), double(document::kChunkSize)) + ")";
    if (lineFirst[c]) out += ", lines " + Num(lineFirst[c]) + "-" + Num(lineLast[c]);
    out += "\n";
  }
  out += "decoded text   " + Grouped(decoded) + " characters in all lines\n";
  if (h.PhraseCoding) {
    // With 200 text bytes stored in 150 this reads 50 saved (25.0%); no plain text at all gives
    // 0.0%.
    out += "phrase coding  plain lines: " + Grouped(plainText) + " text bytes stored in " + Grouped(plainStored) +
           ", " + Grouped(plainText - plainStored) + " saved (" + Percent(double(plainText - plainStored), double(plainText)) +
           ")\n";
  } else {
    out += "phrase coding  off\n";
  }
  return out;
}

std::string IssueText(const ImageContents& image, const std::vector<ReaderLine>& texts) {
  const std::string margin(image.Header->LeftMargin, ' ');
  std::string out = "\n\n";
  for (const ReaderLine& line : texts) {
    bool picture = line.Kind == LineKind::Picture || line.Kind == LineKind::PictureNoAttr;
    if (!picture && line.Text.compare(0, 3, "-C-") == 0) continue;  // screen only
    // The margin counts towards the 255: with a margin of 5, a text of 255 characters loses its
    // last 5. The cut is made before the change to UTF-8, so the output may have more bytes than
    // that.
    std::string sent = (margin + line.Text).substr(0, 255);
    for (char c : sent) {
      uint8_t b = uint8_t(c);
      switch (b) {
        // Bold, italic and underline all become < where they begin and > where they end; a form
        // feed becomes a blank and 126 is dropped.
        case 6: case 16: case 3: out += '<'; break;
        case 5: case 17: case 4: out += '>'; break;
        case 12: out += ' '; break;
        case 126: break;
        default: platform::AppendUtf8(out, platform::kCp437ToUnicode[b]);
      }
    }
    out += '\n';
  }
  return out;
}

// Gives the program names in the order they first appear, without repeats. Names are compared
// exactly, so two spellings that differ in case are both listed.
std::vector<MarkerProgram> MarkerPrograms(const std::vector<uint8_t>& image) {
  std::vector<MarkerProgram> out;
  for (const ReaderLine& line : ReaderLines(image)) {
    if (line.Kind == LineKind::Picture || line.Kind == LineKind::PictureNoAttr) continue;
    const std::string& t = line.Text;
    if (t.compare(0, 2, "[X") != 0) continue;
    // The search for ] starts two past the colon, so a command has at least one character. In
    // "[X1:EDIT A.TXT]" the colon is at 3 and the ] at 14, which gives "EDIT A.TXT" and the name
    // "EDIT".
    size_t colon = t.find(':', 2), close = colon == std::string::npos ? colon : t.find(']', colon + 2);
    if (close == std::string::npos) continue;
    std::string command = t.substr(colon + 1, close - colon - 1);
    std::string name = command.substr(0, command.find(' '));
    bool known = false;
    for (const MarkerProgram& p : out) known |= p.Name == name;
    // A command that begins with a blank yields an empty name and is passed over.
    if (!name.empty() && !known) out.push_back({name, 0, 0});
  }
  return out;
}

}  // namespace mkissue
