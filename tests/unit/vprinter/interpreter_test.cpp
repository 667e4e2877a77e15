// The ESC/P and PCL interpreters against a sink that records the pages.
//
// Expected positions by hand: column 0 is 0.2 in (14.4 pt) from the paper's
// left edge; at 10 characters per inch a column is 7.2 pt and the em 12 pt;
// at 6 lines per inch a line is 12 pt, its baseline 0.78 em below its top.
#include "vprinter/interpreter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

using namespace vprinter;

namespace {

// What the interpreter emitted between one BeginPage and its EndPage. Text() joins the runs in the
// order they were drawn and puts nothing between them, so gaps and line ends don't show in it;
// tests about position read Runs instead.
struct Page {
  double Width = 0, Height = 0;
  std::vector<TextRun> Runs;
  std::string Text() const {
    std::string all;
    for (const TextRun& r : Runs) all += r.Text;
    return all;
  }
};

// Checks the sink's protocol as well as recording. Misordered is sticky: a page begun inside
// another, a run outside a page, an empty run or an end without a beginning sets it for good, so
// one look after the stream is enough.
class Recorder : public PageSink {
 public:
  std::vector<Page> Pages;
  bool Open = false, Misordered = false;

  void BeginPage(double w, double h) override {
    // Reads Open before the next line sets it; the other way round, every page would count as
    // misordered.
    Misordered |= Open;
    Open = true;
    Pages.push_back({w, h, {}});
  }
  void Draw(const TextRun& run) override {
    Misordered |= !Open || run.Text.empty();
    // A run outside a page is flagged above and then dropped, as Pages may still be empty and
    // back() would be undefined.
    if (Open) Pages.back().Runs.push_back(run);
  }
  void EndPage() override {
    Misordered |= !Open;
    Open = false;
  }
};

struct Result {
  Recorder Rec;
  InterpretResult Out;
};

// Every test that needs pages goes through here, so each stream is also checked for a well-formed
// sequence of calls, for a last page that was closed, and for a page count equal to what the sink
// saw. The checks are EXPECT because gtest's ASSERT macros can't be used in a function that
// returns a value.
Result Lay(const std::string& stream, StreamLanguage set) {
  Result r;
  r.Out = Interpret(reinterpret_cast<const uint8_t*>(stream.data()), stream.size(), set, r.Rec);
  EXPECT_FALSE(r.Rec.Misordered);
  EXPECT_FALSE(r.Rec.Open);
  EXPECT_EQ(r.Out.Pages, int(r.Rec.Pages.size()));
  return r;
}

const std::string ESC = "\x1B";
// Builds command bytes that a string literal can't carry: "C\0..." would end at its zero when made
// a std::string, while B({'C', 0, 12}) keeps all three bytes. Values above 127 go through char and
// come out as the same byte.
std::string B(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s.push_back(char(b));
  return s;
}
// Left edge of a column at 10 per inch: Col(5) = 14.4 + 36 = 50.4. It holds only while the pitch
// is unchanged.
double Col(int c) { return 14.4 + 7.2 * c; }
// Baseline of a line at 6 per inch, counted from 0: Row(0) = 9.36, and Row(65), the last of 66
// lines, = 789.36 on a 792 pt page.
double Row(int r) { return 12.0 * r + 0.78 * 12; }

// The letter after ESC C is itself the line count: 'B' is 66, so 66 * 12 = 792 pt, and 'H' is 72,
// so 864. 'F' is 70 lines, 840 pt, yet the exact A4 size is expected. Spacing set earlier counts:
// 50 lines of 14.4 pt make 720, and 88 lines at 8 per inch make 11 in. The closing "x" is needed
// because a page without text isn't emitted.
TEST(VirtualPrinter, PageSizeFromLengthAndSpacing) {
  struct Case {
    const char* name;
    std::string stream;
    StreamLanguage set;
    double width, height;
  } cases[] = {
      {"Epson 66 lines: Letter", ESC + "CB" + "x", PrinterLanguage::Epson, 612, 792},
      {"Epson 70 lines: A4", ESC + "CF" + "x", PrinterLanguage::Epson, 595.276, 841.89},
      {"Epson 72 lines", ESC + "CH" + "x", PrinterLanguage::Epson, 612, 864},
      {"Epson 12 inches", ESC + B({'C', 0, 12}) + "x", PrinterLanguage::Epson, 612, 864},
      {"Epson 50 lines of 1/5 in", ESC + B({'3', 36}) + ESC + B({'C', 50}) + "x", PrinterLanguage::Epson,
       612, 720},
      {"Epson length 0 is refused", ESC + B({'C', 0, 0}) + "x", PrinterLanguage::Epson, 612, 792},
      {"Epson 255 lines", ESC + B({'C', 255}) + "x", PrinterLanguage::Epson, 612, 3060},
      {"HP 72 lines", ESC + "&l72P" + "x", PrinterLanguage::Hp, 612, 864},
      {"HP 70 lines: A4", ESC + "&l70P" + "x", PrinterLanguage::Hp, 595.276, 841.89},
      {"HP 88 lines at 8 per inch", ESC + "&l8d88P" + "x", PrinterLanguage::Hp, 612, 792},
      {"HP length 0 is refused", ESC + "&l0P" + "x", PrinterLanguage::Hp, 612, 792},
      {"HP 255 lines", ESC + "&l255P" + "x", PrinterLanguage::Hp, 612, 3060},
      {"detected HP", ESC + "&l72P" + "x", kDetect, 612, 864},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Result r = Lay(c.stream, c.set);
    ASSERT_EQ(r.Rec.Pages.size(), 1u);
    EXPECT_NEAR(r.Rec.Pages[0].Width, c.width, 0.01);
    EXPECT_NEAR(r.Rec.Pages[0].Height, c.height, 0.01);
  }
}

TEST(VirtualPrinter, PagesEndAtTheLengthAtFormFeedsAndNeverEmpty) {
  std::string lines;
  // One line more than the page holds, each with its number, so the test can tell which line went
  // over. The line end after L67 must not open a third page.
  for (int i = 1; i <= 67; ++i) lines += std::string("L").append(std::to_string(i)) + "\r\n";
  for (StreamLanguage set : {PrinterLanguage::Epson, PrinterLanguage::Hp}) {
    std::string head = set == PrinterLanguage::Epson ? ESC + "CB" : ESC + "&l66P";
    Result r = Lay(head + lines, set);
    ASSERT_EQ(r.Rec.Pages.size(), 2u);
    EXPECT_EQ(r.Rec.Pages[0].Runs.size(), 66u);
    EXPECT_EQ(r.Rec.Pages[0].Runs[65].Text, "L66");
    EXPECT_NEAR(r.Rec.Pages[0].Runs[65].Baseline, Row(65), 1e-6);
    ASSERT_EQ(r.Rec.Pages[1].Runs.size(), 1u);
    EXPECT_EQ(r.Rec.Pages[1].Runs[0].Text, "L67");
    EXPECT_NEAR(r.Rec.Pages[1].Runs[0].Baseline, Row(0), 1e-6);
  }
  // Form feeds on empty pages and blank lines after the last text give nothing.
  Result r = Lay("a\f\f\f   \fb\r\n" + std::string(400, '\n'), PrinterLanguage::Epson);
  // The page holding only three spaces counts as empty too, and the 400 line feeds run through
  // about six page lengths without leaving a page behind.
  ASSERT_EQ(r.Rec.Pages.size(), 2u);
  EXPECT_EQ(r.Rec.Pages[0].Text(), "a");
  EXPECT_EQ(r.Rec.Pages[1].Text(), "b");
}

TEST(VirtualPrinter, PclTopMarginAndTextLength) {
  // Top margin 3 lines, 10 lines of text: the 11th line opens page 2 at line 3.
  std::string s = ESC + "&l66p3e10F";
  for (int i = 1; i <= 11; ++i) s += std::string("T").append(std::to_string(i)) + "\r\n";
  // A lower-case letter ends a parameter but keeps the sequence open, so the single ESC &l carries
  // three commands: 66p, 3e and 10F.
  Result r = Lay(s, PrinterLanguage::Hp);
  ASSERT_EQ(r.Rec.Pages.size(), 2u);
  EXPECT_NEAR(r.Rec.Pages[0].Runs[0].Baseline, Row(3), 1e-6);
  // The page has room for far more than ten lines, so it is the text length that ends it, not the
  // paper.
  EXPECT_EQ(r.Rec.Pages[0].Runs.size(), 10u);
  EXPECT_EQ(r.Rec.Pages[1].Runs[0].Text, "T11");
  EXPECT_NEAR(r.Rec.Pages[1].Runs[0].Baseline, Row(3), 1e-6);
}

TEST(VirtualPrinter, BoldItalicUnderlineInBothSets) {
  struct Case {
    StreamLanguage set;
    std::string stream;
  } cases[] = {
      {PrinterLanguage::Epson, "a" + ESC + "Eb" + ESC + "F" + ESC + "4c" + ESC + "5" + ESC + B({'-', 1}) +
                              "d" + ESC + B({'-', 0}) + "e"},
      {PrinterLanguage::Epson, "a" + ESC + "!\x08" "b" + ESC + "!\x40" "c" + ESC + "!\x80" "d" + ESC +
                              B({'!', 0}) + "e"},
      {PrinterLanguage::Hp, "a" + ESC + "(s5Bb" + ESC + "(s0B" + ESC + "(s1Sc" + ESC + "(s0S" + ESC +
                           "&dDd" + ESC + "&d@e"},
  };
  // Each style is switched on for one letter and off before the next, so a style that leaks shows
  // up on its neighbour. The second Epson stream never switches off singly: each ESC ! byte
  // replaces the whole set, so 0x40 brings italic and also ends the bold of 0x08.
  for (const Case& c : cases) {
    Result r = Lay(c.stream, c.set);
    ASSERT_EQ(r.Rec.Pages.size(), 1u);
    const auto& runs = r.Rec.Pages[0].Runs;
    // A run has one style, so each change must start a new run even though the letters adjoin.
    ASSERT_EQ(runs.size(), 5u);
    const char* texts[] = {"a", "b", "c", "d", "e"};
    bool bold[] = {0, 1, 0, 0, 0}, italic[] = {0, 0, 1, 0, 0}, under[] = {0, 0, 0, 1, 0};
    for (int i = 0; i < 5; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(runs[i].Text, texts[i]);
      EXPECT_EQ(runs[i].Bold, bold[i]);
      EXPECT_EQ(runs[i].Italic, italic[i]);
      EXPECT_EQ(runs[i].Underline, under[i]);
      // The letters stay in columns 0 to 4: style commands take no room on the line.
      EXPECT_NEAR(runs[i].X, Col(i), 1e-6);
    }
  }
}

TEST(VirtualPrinter, PitchesAndWidths) {
  struct Case {
    const char* name;
    std::string stream;
    StreamLanguage set;
    double advance, em;
  } cases[] = {
      {"10 cpi", "x", PrinterLanguage::Epson, 7.2, 12},
      {"12 cpi", ESC + "Mx", PrinterLanguage::Epson, 6, 10},
      {"15 cpi", ESC + "gx", PrinterLanguage::Epson, 4.8, 8},
      {"condensed 10", "\x0Fx", PrinterLanguage::Epson, 4.2, 12},
      {"condensed 12", ESC + "M" + ESC + "\x0Fx", PrinterLanguage::Epson, 3.6, 10},
      {"back to 10 after condensed", "\x0F\x12x", PrinterLanguage::Epson, 7.2, 12},
      {"double width", ESC + B({'W', 1}) + "x", PrinterLanguage::Epson, 14.4, 12},
      {"HP 12 pitch", ESC + "(s12Hx", PrinterLanguage::Hp, 6, 10},
      {"HP HMI 6/120 in", ESC + "&k6Hx", PrinterLanguage::Hp, 3.6, 6},
  };
  // The advance is 72 divided by the pitch: 12 per inch gives 6 pt, and an HMI of 6/120 in gives
  // 3.6. Where the pitch itself is chosen, the em follows as advance / 0.6, so 4.8 goes with 8.
  // Condensed and double width change only the advance: 4.2 and 14.4 both keep the 12 pt em.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Result r = Lay(c.stream, c.set);
    ASSERT_EQ(r.Rec.Pages.size(), 1u);
    ASSERT_EQ(r.Rec.Pages[0].Runs.size(), 1u);
    EXPECT_NEAR(r.Rec.Pages[0].Runs[0].Advance, c.advance, 1e-6);
    EXPECT_NEAR(r.Rec.Pages[0].Runs[0].EmHeight, c.em, 1e-6);
  }
  // Shift out widens only to the line's end.
  Result r = Lay("\x0Ex\r\ny", PrinterLanguage::Epson);
  EXPECT_NEAR(r.Rec.Pages[0].Runs[0].Advance, 14.4, 1e-6);
  EXPECT_NEAR(r.Rec.Pages[0].Runs[1].Advance, 7.2, 1e-6);
}

TEST(VirtualPrinter, MarginsTabsAndPositions) {
  struct Case {
    const char* name;
    std::string stream;
    StreamLanguage set;
    double x;
  } cases[] = {
      {"Epson left margin 5", ESC + B({'l', 5}) + "\r\nx", PrinterLanguage::Epson, Col(5)},
      {"Epson tab", "a\tx", PrinterLanguage::Epson, Col(8)},
      {"Epson own tab stops", ESC + B({'D', 3, 20, 0}) + "a\t\tx", PrinterLanguage::Epson, Col(20)},
      {"Epson absolute 1 in", ESC + B({'$', 60, 0}) + "x", PrinterLanguage::Epson, Col(10)},
      {"HP left margin 5", ESC + "&a5L\r\nx", PrinterLanguage::Hp, Col(5)},
      {"HP column 10", ESC + "&a10Cx", PrinterLanguage::Hp, Col(10)},
      {"HP 300 dots", "abc" + ESC + "*p300Xx", PrinterLanguage::Hp, Col(10)},
      {"HP relative column", "abc" + ESC + "&a+2Cx", PrinterLanguage::Hp, Col(5)},
  };
  // Units differ by command but meet in the same columns: 60 steps of 1/60 in and 300 dots at 300
  // per inch are both 72 pt, or ten columns. The relative move starts after "abc", at column 3,
  // and +2 lands on 5.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Result r = Lay(c.stream, c.set);
    ASSERT_EQ(r.Rec.Pages.size(), 1u);
    const TextRun& last = r.Rec.Pages[0].Runs.back();
    EXPECT_EQ(last.Text.back(), 'x');
    // Finds where the final x stands whether or not it shares a run with what comes before it. A
    // nine-character run from column 0 would put it at 14.4 + 8 * 7.2, which is Col(8). This
    // relies on every case staying at 10 per inch.
    EXPECT_NEAR(last.X + 7.2 * double(last.Text.size() - 1), c.x, 1e-6);
  }
}

TEST(VirtualPrinter, UnknownCommandsAreSkippedWhole) {
  struct Case {
    const char* name;
    std::string stream;
    StreamLanguage set;
  } cases[] = {
      {"8-dot image", ESC + B({'*', 0, 3, 0}) + "abc", PrinterLanguage::Epson},
      {"24-dot image", ESC + B({'*', 33, 2, 0}) + "abcdef", PrinterLanguage::Epson},
      {"ESC K", ESC + B({'K', 2, 0}) + "xy", PrinterLanguage::Epson},
      {"extended", ESC + B({'(', 'U', 1, 0, 10}), PrinterLanguage::Epson},
      {"raster, run-length", ESC + B({'.', 1, 20, 20, 1, 16, 0, 0xFF, 'A'}), PrinterLanguage::Epson},
      {"raster, plain", ESC + B({'.', 0, 20, 20, 1, 16, 0}) + "AB", PrinterLanguage::Epson},
      {"user characters", ESC + B({'&', 0, 65, 66, 0, 1, 0, 'a', 'b', 'c', 0, 2, 0}) + "abcdef",
       PrinterLanguage::Epson},
      {"one-byte settings", ESC + "x1" + ESC + "t1" + ESC + "R3" + ESC + "k0", PrinterLanguage::Epson},
      {"vertical tabs", ESC + B({'B', 5, 10, 0}), PrinterLanguage::Epson},
      {"no parameters", ESC + "y" + ESC + "<", PrinterLanguage::Epson},
      {"raster data", ESC + "*b3Wabc", PrinterLanguage::Hp},
      {"font header", ESC + ")s4Wabcd", PrinterLanguage::Hp},
      {"combined, data last", ESC + "*r1a" + ESC + "*b2wxy" + ESC + "*rB", PrinterLanguage::Hp},
      {"font selection", ESC + "(10U" + ESC + "(s0p10h12v0s0b3T", PrinterLanguage::Hp},
      {"job language", ESC + "%-12345X", PrinterLanguage::Hp},
      {"graphics language", ESC + "%0BIN;SP1;PD10,10;" + ESC + "%0A", PrinterLanguage::Hp},
      {"two-byte", ESC + "9" + ESC + "Y" + ESC + "Z", PrinterLanguage::Hp},
  };
  // The "Z" after each command catches errors both ways: a length taken too short prints leftover
  // data before it, one too long swallows it. In the 24-dot image, 2 columns of 3 bytes take
  // "abcdef"; in the plain raster, 16 dots in one row take "AB"; the two user characters take 1 *
  // 3 and 2 * 3 bytes after their three-byte headers.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Result r = Lay(c.stream + "Z", c.set);
    ASSERT_EQ(r.Rec.Pages.size(), 1u);
    EXPECT_EQ(r.Rec.Pages[0].Text(), "Z");
  }
  // PCL's transparent data prints every byte as a character.
  Result r = Lay(ESC + "&p3X\x01\xC9Z", PrinterLanguage::Hp);
  // The count of 3 takes in the Z. Text keeps the stream's bytes as they came, even a control code
  // such as 0x01.
  EXPECT_EQ(r.Rec.Pages[0].Text(), "\x01\xC9Z");
}

// A print with text past the paper's edge (83 columns at 10 per inch: 14.4
// + 83 * 7.2 = 612) is laid out whole at 12 per inch (99 columns fit:
// 14.4 + 99 * 6 = 608.4) or, wider still, at the command set's condensed
// pitch (Epson 17.14 per inch, a 4.2 pt cell: 142 columns; HP 16.67, 4.32
// pt: 138); the glyphs keep their height.
TEST(VirtualPrinter, APrintWiderThanThePaperIsNarrowedWhole) {
  struct Case {
    const char* name;
    std::string stream;
    StreamLanguage set;
    size_t shown;    // characters of the long line on the paper
    double advance;  // points per column
    int narrowedTo;
  } cases[] = {
      {"83 columns fit", std::string(83, 'x'), PrinterLanguage::Epson, 83, 7.2, 0},
      {"88 columns", std::string(88, 'x'), PrinterLanguage::Epson, 88, 6, 12},
      {"99 columns", std::string(99, 'x'), PrinterLanguage::Hp, 99, 6, 12},
      {"100 columns, Epson", std::string(100, 'x'), PrinterLanguage::Epson, 100, 4.2, 17},
      {"200 columns, Epson", std::string(200, 'x'), PrinterLanguage::Epson, 142, 4.2, 17},
      {"200 columns, HP", std::string(200, 'x'), PrinterLanguage::Hp, 138, 4.32, 17},
      {"a million columns", std::string(1000000, 'm'), kDetect, 142, 4.2, 17},
      // A right margin the stream set cuts there, as it asked.
      {"Epson margin", ESC + "Q" + B({40}) + std::string(100, 'x'), PrinterLanguage::Epson, 40, 7.2, 0},
  };
  // The long line sits between two short ones, so the pitch has to be settled for the whole print
  // before "ab" is drawn; choosing it on reaching the long line would leave the first run at 7.2.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Result r = Lay("ab\r\n" + c.stream + "\r\n\tz", c.set);
    ASSERT_EQ(r.Rec.Pages.size(), 1u);
    const auto& runs = r.Rec.Pages[0].Runs;
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[1].Text.size(), c.shown);
    // One pitch for the whole print: the short lines and the tab stop too.
    for (const TextRun& run : runs) {
      EXPECT_NEAR(run.Advance, c.advance, 1e-9) << run.Text.substr(0, 4);
      EXPECT_NEAR(run.EmHeight, 12, 1e-9);
    }
    // Tab stops are columns, not fixed places on the paper: at 4.2 pt the stop at column 8 moves
    // from 72 to 48 pt.
    EXPECT_NEAR(runs[2].X, 14.4 + 8 * c.advance, 1e-9);
    EXPECT_NEAR(runs[1].Baseline, Row(1), 1e-6);
    ASSERT_EQ(r.Out.Kinds.size(), 1u);
    // A whole number: 17 is reported for both condensed pitches, 17.14 and 16.67. Zero means the
    // print kept its own pitch.
    EXPECT_EQ(r.Out.Kinds[0].NarrowedTo, c.narrowedTo);
    EXPECT_EQ(r.Out.Kinds[0].Set, c.set.value_or(PrinterLanguage::Epson));
  }
  // Of two prints only the wide one is narrowed; the summary has each.
  Result r = Lay(ESC + "CBnarrow\r\n" + ESC + "CB" + std::string(90, 'w') + ESC + "&l66Pthird", kDetect);
  // No form feed is in the stream: a page-length command after text is what starts each new print,
  // and with it a new page.
  ASSERT_EQ(r.Rec.Pages.size(), 3u);
  EXPECT_NEAR(r.Rec.Pages[0].Runs[0].Advance, 7.2, 1e-9);
  EXPECT_NEAR(r.Rec.Pages[1].Runs[0].Advance, 6, 1e-9);
  EXPECT_EQ(r.Rec.Pages[1].Runs[0].Text, std::string(90, 'w'));
  EXPECT_NEAR(r.Rec.Pages[2].Runs[0].Advance, 7.2, 1e-9);
  EXPECT_EQ(r.Out.Kinds, (std::vector<PrintKind>{{PrinterLanguage::Epson, 0, 1},
                                                  {PrinterLanguage::Epson, 12, 1},
                                                  {PrinterLanguage::Hp, 0, 1}}));
  // PCL's end-of-line wrap, when asked for, goes on below instead: nothing
  // is past the edge, nothing narrowed.
  r = Lay(ESC + "&s0C" + std::string(200, 'x'), PrinterLanguage::Hp);
  // 200 characters wrap as 83 + 83 + 34.
  ASSERT_EQ(r.Rec.Pages[0].Runs.size(), 3u);
  EXPECT_EQ(r.Rec.Pages[0].Runs[2].Text, std::string(34, 'x'));
  EXPECT_NEAR(r.Rec.Pages[0].Runs[2].Baseline, Row(2), 1e-6);
  EXPECT_EQ(r.Out.Kinds[0].NarrowedTo, 0);
  // With wrap, a 5-per-inch cell at a left margin one column from the edge
  // cannot go below: at 12 per inch it fits.
  r = Lay(ESC + "&s0C" + ESC + "&a82L" + ESC + "(s5Hx\r\n", PrinterLanguage::Hp);
  // At 10 per inch the cell would run from 604.8 to 619.2, past 612, and wrapping would only
  // return it to the same margin. At 12 per inch it runs from 506.4 to 518.4.
  ASSERT_EQ(r.Rec.Pages.size(), 1u);
  EXPECT_NEAR(r.Rec.Pages[0].Runs[0].X, 14.4 + 82 * 6, 1e-9);
  EXPECT_NEAR(r.Rec.Pages[0].Runs[0].Advance, 12, 1e-9);
}

TEST(VirtualPrinter, TellsTheCommandSetFromTheStream) {
  struct Case {
    std::string stream;
    PrinterLanguage set;
  } cases[] = {
      {ESC + "CB", PrinterLanguage::Epson},          {ESC + "&l72P", PrinterLanguage::Hp},
      {ESC + "E" + ESC + "&l1O", PrinterLanguage::Hp}, {ESC + "Ebold" + ESC + "F", PrinterLanguage::Epson},
      {"plain text\r\n", PrinterLanguage::Epson},    {ESC + "(s3B", PrinterLanguage::Hp},
      {ESC + "@", PrinterLanguage::Epson},           {ESC + "*b2Wxy", PrinterLanguage::Hp},
      {ESC + "%-12345X", PrinterLanguage::Hp},       {ESC + B({'*', 0, 1, 0, 0}), PrinterLanguage::Epson},
  };
  // Some openings are shared, so what follows decides. ESC E is a reset before a PCL sequence but
  // bold before plain text; ESC * followed by a letter is PCL, and by a mode byte an Epson image.
  // Text without commands counts as Epson.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stream);
    EXPECT_EQ(DetectLanguage(reinterpret_cast<const uint8_t*>(c.stream.data()), c.stream.size()),
              c.set);
  }
}

TEST(VirtualPrinter, AppendedPrintsEachBeginAPage) {
  const std::string epson = ESC + "CBpage one\r\n\fpage two\r\n";
  const std::string hp = ESC + "&l72Php page\r\n";
  // Epson then HP, told apart; each print a page of its own.
  Result r = Lay(epson + hp, kDetect);
  EXPECT_EQ(r.Out.Prints, 2);
  ASSERT_EQ(r.Rec.Pages.size(), 3u);
  EXPECT_EQ(r.Rec.Pages[1].Text(), "page two");
  EXPECT_EQ(r.Rec.Pages[2].Text(), "hp page");
  EXPECT_NEAR(r.Rec.Pages[2].Height, 864, 0.01);
  // The same command set twice: the second page-length command after text.
  r = Lay(ESC + "CBone" + ESC + "CBtwo", PrinterLanguage::Epson);
  EXPECT_EQ(r.Out.Prints, 2);
  ASSERT_EQ(r.Rec.Pages.size(), 2u);
  EXPECT_EQ(r.Rec.Pages[1].Text(), "two");
  // Resets don't add prints of their own: the first has no text before it, the middle one and the
  // page length after it make a single break, and the last has no text after it.
  r = Lay(ESC + "E" + ESC + "&l66Pone" + ESC + "E" + ESC + "&l66Ptwo" + ESC + "E", kDetect);
  EXPECT_EQ(r.Out.Prints, 2);
  EXPECT_EQ(r.Rec.Pages.size(), 2u);
}

// Every cut of a stream full of commands, and random bytes: pages stay
// well formed, and the text stays on the paper.
TEST(VirtualPrinter, TruncatedAndRandomStreams) {
  // Mixes both command sets, with data whose length the command gives (4 columns of 3 bytes take
  // the twelve digits), and ends inside the graphics language with no command to leave it.
  const std::string rich = ESC + "@" + ESC + "CB" + ESC + B({'C', 0, 11}) + ESC + B({'3', 30}) +
                           ESC + B({'*', 33, 4, 0}) + "123456789012" + ESC + "E" + "\xC9\xCD" +
                           ESC + B({'-', 1}) + ESC + B({'l', 3}) + ESC + B({'Q', 70}) + "\t\r\n\f" +
                           ESC + B({'.', 1, 1, 1, 1, 40, 0, 2, 1, 2, 3, 0xF0, 9}) + ESC + "&l66p8D" +
                           ESC + "(s12.5H" + ESC + "*b4W" + "abcd" + ESC + "&p2Xzz" + ESC + "%0B;;";
  // A fixed seed gives the same streams on every run, so a failure can be repeated.
  std::mt19937 random(16);
  std::vector<std::string> streams;
  // Takes in the empty stream and the whole one; the cuts between end inside commands, before
  // their parameters or in the middle of their data.
  for (size_t n = 0; n <= rich.size(); ++n) streams.push_back(rich.substr(0, n));
  for (int i = 0; i < 60; ++i) {
    std::string s(4096, 0);
    // Three bytes in four are arbitrary; the rest are evenly ESC and line feed, so that commands
    // start often and the position moves down the page.
    for (char& c : s) c = char(random() % 4 ? random() : (random() % 2 ? 27 : 10));
    streams.push_back(s);
  }
  for (const std::string& s : streams) {
    // The two languages are wrapped so that all three elements have kDetect's type; a braced list
    // of mixed types wouldn't compile here.
    for (StreamLanguage set : {kDetect, StreamLanguage(PrinterLanguage::Epson), StreamLanguage(PrinterLanguage::Hp)}) {
      Result r = Lay(s, set);
      for (const Page& p : r.Rec.Pages) {
        ASSERT_TRUE(p.Width > 0 && p.Height > 0 && p.Height <= 14400);
        for (const TextRun& run : p.Runs) {
          ASSERT_TRUE(std::isfinite(run.X) && std::isfinite(run.Baseline));
          ASSERT_GE(run.X, 0);
          // Each byte of Text is one column wide, so size times advance is the run's full width,
          // double-width cells included.
          ASSERT_LE(run.X + run.Advance * double(run.Text.size()), p.Width + 0.5);
          // Looser than the right edge: a baseline may lie up to two ems below the paper.
          ASSERT_LE(run.Baseline, p.Height + 2 * run.EmHeight);
        }
      }
    }
  }
}

}  // namespace
