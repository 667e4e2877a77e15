// The source reader's parts, shared by the files that hold them: lexing
// (source_lex.cpp), directives, text lines and markers, pictures, tables,
// wrapping, and the line loop (source.cpp).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "source.h"
#include "table.h"
#include "wrap.h"
#include "platform/strings.h"

namespace mkissue::parsing {

constexpr size_t kMaxErrors = 50;
constexpr const char* kEmptySection = "a section needs at least one line after it";
constexpr const char* kAnsiCodes = "0 1 5 22 25 30-37 39 40-47 49 90-97 100-107";

// How a text line is wrapped: kWrapOff, kWrapScreen (80 minus the margin) or a width.
constexpr int kWrapOff = 0;
constexpr int kWrapScreen = -1;

inline const char* const kStyleNames[3] = {"bold", "italic", "underline"};
inline const char* const kStyleOn[3] = {"{b}", "{i}", "{u}"};
inline const char* const kStyleOff[3] = {"{/b}", "{/i}", "{/u}"};

// Skip: inside a picture whose kind was refused, so that its lines and
// its @end give no further faults.
// Table: between @table and @end, its rows are collected.
enum class PictureMode { None, Ansi, Cells, Plain, PlainCells, Skip, Table };

// Bytes with a meaning of their own inside a text line, or nullptr.
const char* ControlMeaning(uint8_t b);
// A stand-in in quotes that differ from its own.
std::string Quoted(std::string_view text);
std::string CodePointName(int32_t cp);
// A directive's word without the blanks an editor may leave around it, as
// numbers are read.
std::string_view Keyword(std::string_view arg);
// "FILE.png" or "FILE.png width=N": a picture made from an image.
bool IsImageName(std::string_view arg);
using platform::HexDigit;
// A line holding box-drawing or block characters is a drawing: never wrapped.
bool HasDrawing(const std::string& text);
// Appends count cells, merged into the last run where they match it.
void AddRun(std::vector<Run>& runs, uint8_t attr, uint8_t ch, int count);

// A source line as code points with their columns (1-based).
struct Chars {
  std::vector<int32_t> Cp;
  int FirstColumn = 1;  // column of Cp[0] in the source line
  int Column(size_t i) const { return FirstColumn + int(i); }
};

Chars Decode(std::string_view s, int firstColumn);

struct AnsiState {
  int Fg = 7, Bg = 0;
  bool Bold = false, FgHigh = false, Blink = false, BgHigh = false;
  uint8_t Attr() const {
    return uint8_t((Fg + ((Bold || FgHigh) ? 8 : 0)) | (Bg << 4) | ((Blink || BgHigh) ? 0x80 : 0));
  }
};

// ANSI colour numbers in the PC's order.
constexpr int kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// A picture line being built from its source: its runs, its width so far
// and where it passed the limit, and whether it is still good.
struct PictureRow {
  Line Built;
  int Width = 0, PassedAt = 0;
  bool Ok = true;
  void Add(uint8_t attr, uint8_t ch, int count, int column);
};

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

  // Lexing.
  // A character as code page 437 bytes appended to out: itself, or its
  // stand-in (only a one-character one where columns must stay as drawn).
  // False, with the fault reported, when it has neither.
  bool Character(int32_t cp, int column, std::string& out, bool oneCharOnly = false);
  std::optional<std::string> HeaderText(std::string_view arg, int firstColumn, size_t max, const char* what);
  std::optional<int> Number(std::string_view arg, int firstColumn, int lo, int hi, const char* what);

  // Directives.
  void Directive(std::string_view line);
  bool HeaderDirective(std::string_view name, std::string_view arg, int argColumn);
  bool LayoutDirective(std::string_view name, std::string_view arg, int argColumn);
  void BlockDirective(std::string_view name, std::string_view arg, int argColumn);
  bool Once(int& seenAt, const char* name, int column);

  // Text lines and markers.
  void TextLine(std::string_view body, int firstColumn);
  bool TextMarkup(const std::string& word, size_t at, int column, std::string& t, std::vector<int>& columns,
                  bool& forceLiteral);
  void ExpandTab(int column, std::string& t, std::vector<int>& columns);
  bool TextLimits(const Chars& c, bool forceLiteral, std::string& t, std::vector<int>& columns);
  void EmphasisWarnings(const std::string& t, const std::vector<int>& columns);
  void CheckMarker(const std::string& t, const std::vector<int>& columns);

  // Pictures.
  void PictureLine(std::string_view body, int firstColumn);
  int CellChar(const Chars& c, size_t i, PictureRow& row);
  void AnsiPictureLine(const Chars& c, PictureRow& row);
  bool AnsiSequence(const Chars& c, size_t& i, PictureRow& row);
  void CellsPictureLine(const Chars& c, PictureRow& row);
  bool PictureCell(const Chars& c, size_t start, size_t end, PictureRow& row);
  void ImagePicture(std::string_view arg, int argColumn);

  // Tables.
  void TableRowLine(std::string_view body, int firstColumn);
  std::optional<std::string> CellText(const Chars& c, size_t from, size_t to);
  void EndTable();
  void LayOutTable(size_t index, std::vector<Line>& lines);

  // Wrapping, and what the reader will cut.
  void WrapLines();
  bool TooLong(const Line& line, const std::vector<int>& columns, const WrappedRow& row);
  void WarnCut(const Line& line, const std::vector<int>& columns, const WrappedRow& row, int screen, bool wrapOff);
  void WarnWhereNamesAreCut();

  // The line loop.
  void AddLine(Line line, bool forceLiteral, std::vector<int> columns = {});
  void MarkLiteralLines();
  void WarnStandIns();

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
  PendingTable table_;                // the one being read
  std::vector<PendingTable> tables_;  // laid out with the margin, known at the end
  int tabs_ = 0;     // @tabs: a tab character becomes blanks to the next stop; 0: kept as a tab
  int carried_ = 0;  // styles the text line before left on at its end
  int titleSeen_ = 0, styleSeen_ = 0, schemeSeen_ = 0, marginSeen_ = 0, outputSeen_ = 0, phrasesSeen_ = 0;
  size_t unlisted_ = 0;     // faults beyond the first kMaxErrors
  int pendingSection_ = 0;  // source line of an @section still waiting for its first line
};

}  // namespace mkissue::parsing
