// The virtual printer as a user meets it: the real reader in tmux prints to
// a capture file or straight to PDF files, prn2pdf renders the capture, and
// poppler's tools read the PDFs back.
//
// The expected pages come from the captured stream alone, by the rules of a
// printer's paper: CR to column 0, LF a line down, FF or the page length a
// new page, the reader's escape sequences taking no room; the PDF's column 0
// is two columns in from the paper's edge, and 83 columns fit on a line at
// 10 per inch.  A print with longer lines is narrowed whole: to 12 per inch
// when its widest line fits in the 99 columns there, else to Epson's 17.14
// (142 columns) or HP's 16.67 (138).
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/cp437.h"
#include "reader_steps.h"
#include "tmux.h"

using testsupport::BinPath;
using testsupport::BottomRow;
using testsupport::PrintWhole;
using testsupport::RunCapture;
using testsupport::ShellQuote;
using testsupport::StartPrintWhole;
using testsupport::TmuxSession;

namespace {

using Page = std::vector<std::string>;  // its rows as UTF-8, blanks cut off the end

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string RTrim(std::string s) {
  size_t end = s.find_last_not_of(' ');
  return end == std::string::npos ? "" : s.substr(0, end + 1);
}

size_t Chars(const std::string& utf8) {
  size_t n = 0;
  for (char c : utf8) n += (uint8_t(c) & 0xC0) != 0x80;
  return n;
}

// How a print is laid out: the columns that fit and a column's width.
struct Pitch {
  size_t Columns = 83;
  double Cell = 7.2;  // points
  int Cpi = 10;
};
Pitch PitchFor(size_t widest, bool hp) {
  if (widest <= 83) return {83, 7.2, 10};
  if (widest <= 99) return {99, 6, 12};
  return hp ? Pitch{138, 4.32, 17} : Pitch{142, 4.2, 17};
}

// The pages one print of the reader's stream puts on paper, and its pitch.
std::vector<Page> ExpectedPages(const std::string& stream, int pageLength, bool hp, Pitch* pitch = nullptr,
                                size_t cut = 0) {
  if (cut == 0) {
    // The widest line first: every column written.
    std::vector<Page> all = ExpectedPages(stream, pageLength, hp, nullptr, 100000);
    size_t widest = 0;
    for (const Page& p : all)
      for (const std::string& row : p) widest = std::max(widest, Chars(row));
    Pitch fit = PitchFor(widest, hp);
    if (pitch) *pitch = fit;
    return ExpectedPages(stream, pageLength, hp, nullptr, fit.Columns);
  }
  std::vector<Page> pages;
  std::vector<std::string> rows(pageLength);
  size_t row = 0, col = 0;
  auto endPage = [&] {
    Page page;
    bool ink = false;
    for (const std::string& r : rows) {
      std::string text;
      for (size_t c = 0; c < r.size() && c < cut; ++c) {
        uint8_t b = uint8_t(r[c]);
        platform::AppendUtf8(text, b == 0 || b == 255 ? U' ' : platform::kCp437ToUnicode[b]);
      }
      page.push_back(RTrim(text));
      ink |= !page.back().empty();
    }
    while (!page.empty() && page.back().empty()) page.pop_back();
    if (ink) pages.push_back(page);
    rows.assign(pageLength, "");
    row = 0;
  };
  for (size_t i = 0; i < stream.size(); ++i) {
    uint8_t b = uint8_t(stream[i]);
    if (b == 27 && i + 1 < stream.size()) {
      char c = stream[i + 1];
      if (c == 'C' || c == '-') {
        i += 2;
      } else if (c == '&' || c == '(') {
        i += 2;
        while (i < stream.size() && !(stream[i] >= '@' && stream[i] <= 'Z')) ++i;
      } else {
        i += 1;
      }
      continue;
    }
    if (b == 13) {
      col = 0;
    } else if (b == 10) {
      if (!hp) col = 0;
      if (++row == size_t(pageLength)) endPage();
    } else if (b == 12) {
      if (!hp) col = 0;
      endPage();
    } else if (b >= 32 && b != 127) {
      std::string& r = rows[row];
      if (r.size() <= col) r.resize(col + 1, ' ');
      r[col++] = char(b);
    }
  }
  endPage();
  return pages;
}

// The PDF's pages as pdftotext reads them: -layout at the printer's pitch
// for the lines, and each word's position for the rows they stand in.
struct PdfText {
  std::vector<std::vector<std::string>> Layout;  // per page, the lines that are not blank
  std::vector<Page> Grid;                        // per page, the rows from the words' places
};

// cells: each page's column width in points (10 per inch for those not given).
PdfText ReadPdf(const std::string& pdf, const std::vector<double>& cells = {}) {
  PdfText t;
  std::string layout = RunCapture("pdftotext -layout -fixed 7.2 " + ShellQuote(pdf) + " -");
  std::istringstream pages(layout);
  std::string pageText;
  while (std::getline(pages, pageText, '\f')) {
    std::vector<std::string> lines;
    std::istringstream in(pageText);
    std::string line;
    while (std::getline(in, line))
      if (!RTrim(line).empty()) lines.push_back(RTrim(line));
    t.Layout.push_back(lines);
  }
  if (!t.Layout.empty() && t.Layout.back().empty()) t.Layout.pop_back();

  std::istringstream tsv(RunCapture("pdftotext -tsv " + ShellQuote(pdf) + " -"));
  std::vector<std::vector<std::vector<std::string>>> grid;  // page, row, column
  std::string line;
  std::getline(tsv, line);  // the heading
  while (std::getline(tsv, line)) {
    std::vector<std::string> f;
    std::istringstream fields(line);
    std::string field;
    while (std::getline(fields, field, '\t')) f.push_back(field);
    if (f.size() < 12 || f[0] != "5") continue;
    size_t page = std::stoul(f[1]) - 1;
    const double cell = page < cells.size() ? cells[page] : 7.2;
    size_t col = size_t(std::lround((std::stod(f[6]) - 14.4) / cell));
    size_t row = size_t(std::lround(std::stod(f[7]) / 12));
    // Words come in reading order, not always left to right: each character
    // goes to its own cell.
    if (grid.size() <= page) grid.resize(page + 1);
    auto& g = grid[page];
    if (g.size() <= row) g.resize(row + 1);
    auto& r = g[row];
    const std::string& word = f[11];
    for (size_t k = 0; k < word.size();) {
      size_t len = 1;
      while (k + len < word.size() && (uint8_t(word[k + len]) & 0xC0) == 0x80) ++len;
      if (r.size() <= col) r.resize(col + 1, " ");
      r[col++] = word.substr(k, len);
      k += len;
    }
  }
  for (const auto& g : grid) {
    Page page;
    for (const auto& r : g) {
      std::string line;
      for (const std::string& c : r) line += c;
      page.push_back(line);
    }
    t.Grid.push_back(page);
  }
  return t;
}

std::string Info(const std::string& pdf, const std::string& field) {
  std::string out = RunCapture("pdfinfo " + ShellQuote(pdf));
  size_t at = out.find(field + ":");
  if (at == std::string::npos) return "";
  size_t start = out.find_first_not_of(' ', at + field.size() + 1);
  return out.substr(start, out.find('\n', start) - start);
}

// The size of each page, from pdfinfo's list.
std::vector<std::string> PageSizes(const std::string& pdf, int pages) {
  std::string out = RunCapture("pdfinfo -f 1 -l " + std::to_string(pages) + " " + ShellQuote(pdf));
  std::vector<std::string> sizes;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("Page ", 0) != 0 || line.find(" size:") == std::string::npos) continue;
    size_t start = line.find_first_not_of(' ', line.find(':') + 1);
    sizes.push_back(line.substr(start, line.find(" pts") - start));
  }
  return sizes;
}

class PrinterInTerminal : public ::testing::Test {
 protected:
  static std::string Dir, Sample;
  static void SetUpTestSuite() {
    char tmpl[] = "/tmp/vprinterXXXXXX";
    Dir = mkdtemp(tmpl);
    Sample = Dir + "/sample.img";
    RunCapture(ShellQuote(BinPath("mkissue")) + " build " +
               ShellQuote(std::string(MAG_FIXTURE_DIR) + "/sample_issue.txt") + " -o " + ShellQuote(Sample));
  }
  static void TearDownTestSuite() { std::system(("rm -rf " + ShellQuote(Dir)).c_str()); }

  static bool WaitForStatus(TmuxSession& t, int timeoutMs) {
    return t.WaitUntil([&] { return BottomRow(t).rfind(" L:", 0) == 0; }, "status line", timeoutMs);
  }
  // The reader on an issue, in folder work, printing to printer.
  static std::unique_ptr<TmuxSession> Reader(const std::string& image, const std::string& work,
                                             const std::string& printer,
                                             const std::string& program = BinPath("reader"),
                                             std::vector<std::string> env = {}) {
    env.push_back("READER_ISSUE=" + image);
    env.push_back("READER_PRINTER=" + printer);
    auto t = std::make_unique<TmuxSession>(ShellQuote(program), 80, 25, env, work);
    // The section menu first when the issue has sections.
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (BottomRow(*t).rfind(" L:", 0) != 0 && std::chrono::steady_clock::now() < end) {
      if (t->Capture().find("Select with arrow keys") != std::string::npos) {
        t->SendKeys("Escape");
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    EXPECT_TRUE(WaitForStatus(*t, 5000));
    return t;
  }
  // Epson at 66 lines and HP at 72, appended in one capture, then prn2pdf:
  // every page as the stream has it.
  static void CaptureBothAndRender(const std::string& image, const std::string& name) {
    const std::string work = Dir + "/" + name;
    std::system(("mkdir -p " + ShellQuote(work)).c_str());
    {
      auto t = Reader(image, work, "lpt1.prn");
      ASSERT_TRUE(PrintWhole(*t, {"E", 66}));
      ASSERT_TRUE(PrintWhole(*t, {"H", 72}));
    }
    const std::string capture = ReadAll(work + "/lpt1.prn");
    const size_t hpStart = capture.find("\x1B&l72P");
    ASSERT_NE(hpStart, std::string::npos);
    ASSERT_EQ(capture.rfind("\x1B" "CB", 0), 0u);
    Pitch epson, hp;
    std::vector<Page> expected = ExpectedPages(capture.substr(0, hpStart), 66, false, &epson);
    const size_t epsonPages = expected.size();
    for (Page& p : ExpectedPages(capture.substr(hpStart), 72, true, &hp)) expected.push_back(p);
    std::vector<double> cells(epsonPages, epson.Cell);
    cells.resize(expected.size(), hp.Cell);
    ASSERT_GT(epsonPages, 1u);
    ASSERT_GT(expected.size(), epsonPages + 1);

    auto start = std::chrono::steady_clock::now();
    std::string out = RunCapture("cd " + ShellQuote(work) + " && " + ShellQuote(BinPath("prn2pdf")) +
                                 " lpt1.prn 2>&1");
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const std::string pdf = work + "/lpt1.pdf";
    std::printf("%s: %zu-byte capture, rendered in %.2f s, %zu-byte PDF\n", name.c_str(), capture.size(),
                seconds, ReadAll(pdf).size());
    auto narrowed = [](const Pitch& p) {
      return p.Cpi == 10 ? std::string() : " narrowed to " + std::to_string(p.Cpi) + " cpi";
    };
    EXPECT_EQ(out, "lpt1.pdf: " + std::to_string(expected.size()) + " pages, 2 prints: Epson ESC/P" +
                       narrowed(epson) + ", HP PCL" + narrowed(hp) + "\n");

    ASSERT_EQ(Info(pdf, "Pages"), std::to_string(expected.size()));
    std::vector<std::string> sizes = PageSizes(pdf, int(expected.size()));
    ASSERT_EQ(sizes.size(), expected.size());
    for (size_t i = 0; i < sizes.size(); ++i)
      ASSERT_EQ(sizes[i], i < epsonPages ? "612 x 792" : "612 x 864") << "page " << i + 1;

    PdfText text = ReadPdf(pdf, cells);
    ASSERT_EQ(text.Layout.size(), expected.size());
    ASSERT_EQ(text.Grid.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
      SCOPED_TRACE("page " + std::to_string(i + 1));
      std::vector<std::string> lines;
      for (const std::string& row : expected[i])
        if (!row.empty()) lines.push_back("  " + row);
      // pdftotext's fixed-pitch layout at 10 per inch; the grid below for all.
      if (cells[i] == 7.2) {
        ASSERT_EQ(text.Layout[i], lines);
      }
      Page grid = text.Grid[i];
      for (std::string& r : grid) r = RTrim(r);
      size_t row = 0;
      while (row < grid.size() && row < expected[i].size() && grid[row] == expected[i][row]) ++row;
      ASSERT_EQ(grid, expected[i]) << "row " << row << ":\n"
                                   << (row < grid.size() ? grid[row] : "(none)") << "\n"
                                   << (row < expected[i].size() ? expected[i][row] : "(none)");
    }
  }
};
std::string PrinterInTerminal::Dir, PrinterInTerminal::Sample;

// The share of dark pixels in the darkest pixel row of a band of page 1,
// drawn at 144 dots per inch; the band in points.
double DarkestRow(const std::string& pdf, double x0, double x1, double y0, double y1) {
  std::string pgm = RunCapture("pdftoppm -gray -r 144 -f 1 -l 1 " + ShellQuote(pdf));
  std::istringstream in(pgm);
  std::string magic;
  int w = 0, h = 0, max = 0;
  in >> magic >> w >> h >> max;
  in.get();
  size_t start = size_t(in.tellg());
  if (magic != "P5" || pgm.size() < start + size_t(w) * size_t(h)) return -1;
  double best = 0;
  for (int y = int(y0 * 2); y <= int(y1 * 2) && y < h; ++y) {
    int dark = 0, all = 0;
    for (int x = int(x0 * 2); x < int(x1 * 2) && x < w; ++x, ++all)
      dark += uint8_t(pgm[start + size_t(y) * size_t(w) + size_t(x)]) < 128;
    if (all) best = std::max(best, double(dark) / all);
  }
  return best;
}

TEST_F(PrinterInTerminal, SampleIssueEpsonAndHpCapturedThenRendered) {
  CaptureBothAndRender(Sample, "sample");
  const std::string pdf = Dir + "/sample/lpt1.pdf";
  // The underlined word has a line under it; the plain one none.
  const std::string capture = ReadAll(Dir + "/sample/lpt1.prn");
  Pitch pitch;
  std::vector<Page> pages = ExpectedPages(capture.substr(0, capture.find("\x1B&l72P")), 66, false, &pitch);
  size_t row = 0;
  while (row < pages[0].size() && pages[0][row].find("underlined words") == std::string::npos) ++row;
  ASSERT_LT(row, pages[0].size());
  auto band = [&](const std::string& word) {
    double x = 14.4 + pitch.Cell * double(pages[0][row].find(word)), base = 12.0 * double(row) + 9.36;
    return DarkestRow(pdf, x, x + pitch.Cell * double(word.size()), base + 0.5, base + 2.5);
  };
  EXPECT_GT(band("underlined"), 0.9);
  EXPECT_LT(band("plain"), 0.5);
  // The issue's bold and italic words are set in those faces, its box in
  // box-drawing characters.
  std::string fonts = RunCapture("pdffonts " + ShellQuote(pdf));
  EXPECT_NE(fonts.find("Mono-Bold "), std::string::npos) << fonts;
  EXPECT_NE(fonts.find("Mono-Oblique "), std::string::npos) << fonts;
  std::string all = RunCapture("pdftotext -layout " + ShellQuote(pdf) + " -");
  EXPECT_NE(all.find("┌────────────────┐"), std::string::npos);
  EXPECT_NE(all.find("│ no attributes"), std::string::npos);
}

TEST_F(PrinterInTerminal, LargestImageEpsonAndHpCapturedThenRendered) {
  CaptureBothAndRender(MAG_MAX_IMAGE, "max");
}

TEST_F(PrinterInTerminal, PrintingToPdfFiles) {
  const std::string work = Dir + "/direct";
  std::system(("mkdir -p " + ShellQuote(work + "/empty")).c_str());
  {
    auto t = Reader(Sample, work, "issue.pdf");
    ASSERT_TRUE(PrintWhole(*t, {"E", 66}));
    ASSERT_EQ(RunCapture("ls " + ShellQuote(work)), "empty\nissue.pdf\n");
    const std::string first = ReadAll(work + "/issue.pdf");
    ASSERT_TRUE(PrintWhole(*t, {"E", 66}));
    // The second print has a file of its own; the first is left as it was.
    ASSERT_EQ(RunCapture("ls " + ShellQuote(work)), "empty\nissue-2.pdf\nissue.pdf\n");
    EXPECT_EQ(ReadAll(work + "/issue.pdf"), first);
  }
  // The same print to a capture: the PDF holds the pages the stream does.
  {
    auto t = Reader(Sample, work + "/empty", "lpt1.prn");
    ASSERT_TRUE(PrintWhole(*t, {"E", 66}));
  }
  Pitch pitch;
  std::vector<Page> expected = ExpectedPages(ReadAll(work + "/empty/lpt1.prn"), 66, false, &pitch);
  std::remove((work + "/empty/lpt1.prn").c_str());
  const std::string pdf = work + "/issue.pdf";
  EXPECT_EQ(Info(pdf, "Page size"), "612 x 792 pts (letter)");
  PdfText text = ReadPdf(pdf, std::vector<double>(expected.size(), pitch.Cell));
  ASSERT_GT(text.Layout.size(), 1u);
  EXPECT_EQ(Info(pdf, "Pages"), std::to_string(expected.size()));
  ASSERT_EQ(text.Grid.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    Page grid = text.Grid[i];
    for (std::string& r : grid) r = RTrim(r);
    EXPECT_EQ(grid, expected[i]) << "page " << i + 1;
  }
  for (size_t i = 0; i < text.Grid.size(); ++i) {
    // The top block: the page number ends in column 73, the full stop after it.
    std::string number = std::to_string(i + 1) + ".";
    ASSERT_FALSE(text.Grid[i].empty());
    EXPECT_EQ(text.Grid[i][0], std::string(74 - number.size(), ' ') + number) << "page " << i + 1;
  }
  std::string all = RunCapture("pdftotext " + ShellQuote(pdf) + " -");
  EXPECT_NE(all.find("The first article"), std::string::npos);

  // A print the user ends after its first page is a PDF of that page.
  {
    auto t = Reader(Sample, work, "issue.pdf");
    ASSERT_TRUE(PrintWhole(*t, {"E", 66, true}));
  }
  EXPECT_EQ(Info(work + "/issue-3.pdf", "Pages"), "1");

  // No folder for the file: the printer is not ready, and nothing is made.
  auto t = Reader(Sample, work + "/empty", "missing/issue.pdf");
  t->SendKeys("p");
  EXPECT_TRUE(t->WaitFor("Printer not ready"));
  EXPECT_EQ(RunCapture("ls -A " + ShellQuote(work + "/empty")), "");
}

// A reader copied to a folder of its own finds prn2pdf on PATH, and without
// it there or beside it the PDF printer is not ready.
TEST_F(PrinterInTerminal, ACopiedReaderNeedsPrn2pdfOnPath) {
  const std::string work = Dir + "/copied";
  std::system(("mkdir -p " + ShellQuote(work) + " && cp " + ShellQuote(BinPath("reader")) + " " +
               ShellQuote(work + "/reader"))
                  .c_str());
  for (bool onPath : {false, true}) {
    SCOPED_TRACE(onPath ? "on PATH" : "nowhere");
    const std::string path = std::string(onPath ? MAG_BIN_DIR ":" : "") + "/usr/bin:/bin";
    auto t = Reader(Sample, work, "out.pdf", work + "/reader", {"PATH=" + path});
    if (onPath) {
      ASSERT_TRUE(PrintWhole(*t, {"E", 66}));
      EXPECT_EQ(Info(work + "/out.pdf", "Page size"), "612 x 792 pts (letter)");
    } else {
      t->SendKeys("p");
      EXPECT_TRUE(t->WaitFor("Printer not ready"));
    }
  }
  EXPECT_EQ(RunCapture("ls " + ShellQuote(work)), "out.pdf\nreader\n");
}

// The shipped issue printed to PDF: its title page is whole on the paper
// (its picture is 88 columns with the margin, wider than the 83 of 10 per
// inch, so the print is set at 12), row for row what T writes; the PDF
// carries the issue's title and names the project.
TEST_F(PrinterInTerminal, TheShippedIssuePrintsItsWholeTitlePage) {
  const std::string work = Dir + "/shipped";
  std::system(("mkdir -p " + ShellQuote(work)).c_str());
  const std::string image = work + "/shipped.img";
  RunCapture(ShellQuote(BinPath("mkissue")) + " build " + ShellQuote(std::string(MAG_SOURCE_DIR) + "/issue/issue.txt") +
             " -o " + ShellQuote(image));
  {
    auto t = Reader(image, work, "issue.pdf");
    ASSERT_TRUE(PrintWhole(*t, {"E", 66}));
    ASSERT_TRUE(testsupport::WriteWhole(*t, "issue.txt"));
    ASSERT_TRUE(WaitForStatus(*t, 10000));
  }
  const std::string pdf = work + "/issue.pdf";
  EXPECT_EQ(Info(pdf, "Title"), "SEGMENT:OFFSET - Issue 7");
  EXPECT_EQ(Info(pdf, "Creator"), "magazine");
  EXPECT_EQ(Info(pdf, "Producer"), "magazine");

  // T's lines: page 1 holds the title page, the first section begins page 2.
  std::vector<std::string> lines;
  std::istringstream in(ReadAll(work + "/issue.txt"));
  std::string line;
  for (int skip = 0; skip < 2 && std::getline(in, line); ++skip) ASSERT_EQ(line, "\r");
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string text;
    for (char c : line) {
      uint8_t b = uint8_t(c);
      platform::AppendUtf8(text, b == 0 || b == 255 ? U' ' : platform::kCp437ToUnicode[b]);
    }
    lines.push_back(RTrim(text));
  }
  // Read at 12 per inch: the top block (6 rows), then the lines.
  PdfText text = ReadPdf(pdf, {6.0, 6.0});
  ASSERT_GE(text.Grid.size(), 2u);
  Page first = text.Grid[0], second = text.Grid[1];
  for (std::string& r : first) r = RTrim(r);
  for (std::string& r : second) r = RTrim(r);
  // The first section's first line begins with its page mark, so its
  // margin stays on page 1 and its text begins page 2.
  size_t titleLines = 0;
  while (titleLines < lines.size() && lines[titleLines].find("FROM THE EDITOR") == std::string::npos) ++titleLines;
  ASSERT_LT(titleLines, lines.size());
  ASSERT_GE(first.size(), 6u);
  ASSERT_LE(first.size(), 6 + titleLines);
  first.resize(6 + titleLines);  // the blank rows at the page's end
  size_t widest = 0;
  for (size_t i = 0; i < titleLines; ++i) {
    EXPECT_EQ(first[6 + i], lines[i]) << "line " << i + 1;
    widest = std::max(widest, Chars(lines[i]));
  }
  EXPECT_GT(widest, 83u);  // the reason for this test
  EXPECT_LE(widest, 99u);
  ASSERT_GT(second.size(), 6u);
  EXPECT_EQ(second[6], "FROM THE EDITOR");  // bold there, <FROM THE EDITOR> in T's text
}

// A PDF print on a disk that is full ends as a failed print: the bell and
// "Printer not ready" on the screen, and nothing left on the disk.
TEST_F(PrinterInTerminal, APdfPrintOnAFullDiskIsAFailedPrint) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a small disk needs root";
  const std::string disk = Dir + "/fulldisk";
  std::system(("mkdir -p " + ShellQuote(disk)).c_str());
  int code = -1;
  RunCapture("mount -t tmpfs -o size=100k tmpfs " + ShellQuote(disk) + " 2>&1", &code);
  if (code != 0) GTEST_SKIP() << "no tmpfs can be mounted here";
  struct Unmount {
    std::string Path;
    ~Unmount() { std::system(("umount " + ShellQuote(Path)).c_str()); }
  } unmount{disk};
  // Nearly full: the issue's PDF cannot fit in what is left.
  RunCapture("dd if=/dev/zero of=" + ShellQuote(disk + "/filler") + " bs=1k count=92 2>/dev/null");
  auto t = Reader(Sample, Dir, disk + "/issue.pdf");
  EXPECT_EQ(t->Tmux("display-message -p -t 0 '#{window_bell_flag}'"), "0\n");
  ASSERT_TRUE(StartPrintWhole(*t, {"E", 66}));
  ASSERT_TRUE(t->WaitFor("Printer not ready", 60000)) << t->Capture();
  EXPECT_EQ(t->Tmux("display-message -p -t 0 '#{window_bell_flag}'"), "1\n");
  EXPECT_EQ(RunCapture("ls -A " + ShellQuote(disk)), "filler\n");
  t->SendKeys("Escape");
  EXPECT_TRUE(WaitForStatus(*t, 5000));
}

// The reader ended by a signal while it hands a print to prn2pdf: what
// prn2pdf got is half a print, and no PDF is made of it.  A stand-in
// beside a copied reader notes the reader's pid and waits before it runs
// the real prn2pdf, so that the print fills the pipe and the reader is
// still writing when it is killed.
TEST_F(PrinterInTerminal, AReaderKilledMidPrintLeavesNoPdf) {
  const std::string work = Dir + "/killed";
  std::system(("mkdir -p " + ShellQuote(work) + " && cp " + ShellQuote(BinPath("reader")) + " " +
               ShellQuote(work + "/reader"))
                  .c_str());
  std::ofstream(work + "/prn2pdf") << "#!/bin/sh\n"
                                   << "echo $PPID > " << ShellQuote(work + "/reader.pid") << "\n"
                                   << "sleep 1\n"
                                   << ShellQuote(BinPath("prn2pdf")) << " \"$@\" 2> " << ShellQuote(work + "/said")
                                   << "\necho $? > " << ShellQuote(work + "/code") << "\n";
  chmod((work + "/prn2pdf").c_str(), 0755);
  auto t = Reader(MAG_MAX_IMAGE, work, "out.pdf", work + "/reader");
  ASSERT_TRUE(StartPrintWhole(*t, {"E", 66}));
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  int pid = 0;
  while (!(std::ifstream(work + "/reader.pid") >> pid) && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_GT(pid, 1);
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  EXPECT_NE(t->WaitExit(5000), -1);
  int code = -1;
  until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!(std::ifstream(work + "/code") >> code) && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(code, 1);
  EXPECT_NE(ReadAll(work + "/said").find(": cut short after "), std::string::npos) << ReadAll(work + "/said");
  EXPECT_EQ(RunCapture("ls " + ShellQuote(work)), "code\nprn2pdf\nreader\nreader.pid\nsaid\n");
}

struct Outcome {
  int Code;
  std::string Out;
};
Outcome Prn2pdf(const std::string& dir, const std::string& args, const std::string& env = "") {
  std::string out = RunCapture("cd " + ShellQuote(dir) + " && " + env + ShellQuote(BinPath("prn2pdf")) + " " + args +
                               " 2>&1; echo \"=$?\"");
  size_t mark = out.rfind('=');
  return {std::atoi(out.c_str() + mark + 1), out.substr(0, mark)};
}

TEST(Prn2pdf, CommandLine) {
  char tmpl[] = "/tmp/prn2pdfXXXXXX";
  const std::string dir = mkdtemp(tmpl);
  std::ofstream(dir + "/cap.prn", std::ios::binary) << "\x1B" "CBx\r\n";
  std::ofstream(dir + "/empty.prn", std::ios::binary) << "\r\n\x0C\r\n";
  std::ofstream(dir + "/mix.prn", std::ios::binary) << "\x1B" "CBa\r\n\x1B" "CBb\r\n\x1B&l66Pc\r\n\x1B" "CB"
                                                    << std::string(90, 'w') << "\r\n";
  std::ofstream(dir + "/nofonts.conf") << "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n";
  struct Case {
    std::string args;
    int code;
    std::string out;
    std::string env = "";
  } cases[] = {
      {"", 2, "usage: prn2pdf FILE [-o OUT.pdf] [--epson|--hp] [--keep] [--bytes N] [--title TEXT]\n"},
      {"cap.prn other.prn", 2, "usage: prn2pdf FILE [-o OUT.pdf] [--epson|--hp] [--keep] [--bytes N] [--title TEXT]\n"},
      {"--epson --hp cap.prn", 2, "usage: prn2pdf FILE [-o OUT.pdf] [--epson|--hp] [--keep] [--bytes N] [--title TEXT]\n"},
      {"--wide cap.prn", 2, "usage: prn2pdf FILE [-o OUT.pdf] [--epson|--hp] [--keep] [--bytes N] [--title TEXT]\n"},
      {"cap.prn -o", 2, "usage: prn2pdf FILE [-o OUT.pdf] [--epson|--hp] [--keep] [--bytes N] [--title TEXT]\n"},
      {"missing.prn", 1, "prn2pdf: cannot read missing.prn: No such file or directory\n"},
      {"empty.prn", 1, "prn2pdf: empty.prn: nothing to print\n"},
      {"cap.prn", 0, "cap.pdf: 1 page, 1 print: Epson ESC/P\n"},
      {"--hp cap.prn -o hp.pdf", 0, "hp.pdf: 1 page, 1 print: HP PCL\n"},
      {"- -o stdin.pdf < cap.prn", 0, "stdin.pdf: 1 page, 1 print: Epson ESC/P\n"},
      {"-o nofolder/x.pdf cap.prn", 1, "prn2pdf: cannot write nofolder/x.pdf: No such file or directory\n"},
      // With its length given, a stream that ends early (its writer was
      // stopped) or runs on is no print.
      {"--bytes 6 - -o len.pdf < cap.prn", 0, "len.pdf: 1 page, 1 print: Epson ESC/P\n"},
      {"--bytes 100 - -o short.pdf < cap.prn", 1, "prn2pdf: -: cut short after 6 of 100 bytes\n"},
      {"--bytes 5 cap.prn -o long.pdf", 1, "prn2pdf: cap.prn: longer than 5 bytes\n"},
      {"--bytes 6x cap.prn", 2, "usage: prn2pdf FILE [-o OUT.pdf] [--epson|--hp] [--keep] [--bytes N] [--title TEXT]\n"},
      // --keep never replaces: the next free name, which it reports.
      {"--keep cap.prn", 0, "cap-2.pdf: 1 page, 1 print: Epson ESC/P\n"},
      {"--keep - -o cap.pdf < cap.prn", 0, "cap-3.pdf: 1 page, 1 print: Epson ESC/P\n"},
      {"cap.prn -o hp.pdf", 0, "hp.pdf: 1 page, 1 print: Epson ESC/P\n"},
      {"--keep -o nofolder/x.pdf cap.prn", 1, "prn2pdf: cannot write nofolder/x.pdf: No such file or directory\n"},
      // Each print's command set, those alike in a row counted, and a print
      // too wide for the paper narrowed.
      {"mix.prn", 0, "mix.pdf: 4 pages, 4 prints: 2 Epson ESC/P, HP PCL, Epson ESC/P narrowed to 12 cpi\n"},
      {"cap.prn --title", 2, "usage: prn2pdf FILE [-o OUT.pdf] [--epson|--hp] [--keep] [--bytes N] [--title TEXT]\n"},
      // No font is a failure of its own.
      {"cap.prn -o font.pdf", 3, "prn2pdf: no monospace font found\n", "FONTCONFIG_FILE=$PWD/nofonts.conf "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    Outcome r = Prn2pdf(dir, c.args, c.env);
    EXPECT_EQ(r.Code, c.code);
    EXPECT_EQ(r.Out, c.out);
  }
  EXPECT_EQ(RunCapture("ls " + ShellQuote(dir)),
            "cap-2.pdf\ncap-3.pdf\ncap.pdf\ncap.prn\nempty.prn\nhp.pdf\nlen.pdf\nmix.pdf\nmix.prn\nnofonts.conf\nstdin.pdf\n");
  // Without --keep hp.pdf was replaced: read as ESC/P, ESC C B is the page
  // length and only x is text.
  EXPECT_EQ(RTrim(RunCapture("pdftotext " + ShellQuote(dir + "/cap.pdf") + " - | head -1")), "x\n");
  EXPECT_EQ(RTrim(RunCapture("pdftotext " + ShellQuote(dir + "/hp.pdf") + " - | head -1")), "x\n");
  std::system(("rm -rf " + ShellQuote(dir)).c_str());
}

// -o names a device, a FIFO or a link: what is there stays what it was
// (written into, or the file it names replaced), as for every program of
// the project.  As root the devices are made in the scratch folder, so
// that a fault never touches the machine's own.
TEST(Prn2pdf, OutputIntoDevicesFifosAndLinks) {
  char tmpl[] = "/tmp/prn2pdfXXXXXX";
  const std::string dir = mkdtemp(tmpl);
  std::ofstream(dir + "/cap.prn", std::ios::binary) << "\x1B" "CBx\r\n";
  const bool root = geteuid() == 0;
  const std::string full = root ? "full" : "/dev/full", null = root ? "null" : "/dev/null";
  if (root) RunCapture("cd " + ShellQuote(dir) + " && mknod full c 1 7 && mknod null c 1 3");
  RunCapture("cd " + ShellQuote(dir) + " && mkfifo fifo.pdf && echo old > real.pdf && ln -s real.pdf link.pdf"
             " && ln -s nothing.pdf dangling.pdf && mkdir folder.pdf");
  struct Case {
    std::string args;
    int code;
    std::string out;
    std::string check;  // a shell test that holds afterwards
  } cases[] = {
      {"cap.prn -o " + null, 0, null + ": 1 page, 1 print: Epson ESC/P\n", "test -c " + null},
      {"cap.prn -o " + full, 1, "prn2pdf: cannot write " + full + ": No space left on device\n",
       "test -c " + full},
      {"cap.prn -o fifo.pdf", 0, "fifo.pdf: 1 page, 1 print: Epson ESC/P\n",
       "test -p fifo.pdf && head -c 5 from-fifo | grep -qx %PDF-"},
      {"cap.prn -o link.pdf", 0, "link.pdf: 1 page, 1 print: Epson ESC/P\n",
       "test -L link.pdf && head -c 5 real.pdf | grep -qx %PDF-"},
      // --keep leaves the link and its file alone.
      {"--keep cap.prn -o link.pdf", 0, "link-2.pdf: 1 page, 1 print: Epson ESC/P\n",
       "test -L link.pdf && test -f link-2.pdf && test ! -L link-2.pdf"},
      {"cap.prn -o dangling.pdf", 1,
       "prn2pdf: cannot write dangling.pdf: a symbolic link to nothing (name the file itself)\n",
       "test -L dangling.pdf && test ! -e nothing.pdf"},
      {"cap.prn -o folder.pdf", 1, "prn2pdf: cannot write folder.pdf: a folder\n", "test -d folder.pdf"},
  };
  // The FIFO's reader, started before and gone when the writer is done.
  const std::string reader = "{ timeout 10 cat fifo.pdf > from-fifo 2>/dev/null & } && ";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    Outcome r = Prn2pdf(dir, c.args, c.args.find("fifo") != std::string::npos ? reader : "");
    EXPECT_EQ(r.Code, c.code);
    EXPECT_EQ(r.Out, c.out);
    int code = -1;
    RunCapture("cd " + ShellQuote(dir) + " && sleep 0.1 && " + c.check, &code);
    EXPECT_EQ(code, 0) << c.check;
  }
  // Standard output as the PDF: the summary line goes to the error output.
  EXPECT_EQ(RunCapture("cd " + ShellQuote(dir) + " && " + ShellQuote(BinPath("prn2pdf")) +
                       " cap.prn -o /dev/stdout 2>/dev/null | tail -c 6"),
            "%%EOF\n");
  EXPECT_EQ(RunCapture("cd " + ShellQuote(dir) + " && ls -A | grep -v -x -e '.*pdf' -e cap.prn -e from-fifo -e full -e null"),
            "");
  std::system(("rm -rf " + ShellQuote(dir)).c_str());
}

// prn2pdf started with every signal at its default, as a shell starts it.
pid_t StartPrn2pdf(const std::string& dir, const std::vector<std::string>& args) {
  std::vector<std::string> all = {BinPath("prn2pdf")};
  all.insert(all.end(), args.begin(), args.end());
  pid_t pid = fork();
  if (pid == 0) {
    for (int s = 1; s < NSIG; ++s) signal(s, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (chdir(dir.c_str()) != 0) _exit(126);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// An ending signal while the PDF is being written leaves no temporary file
// behind, and the program still ends by that signal.
TEST(Prn2pdf, AnEndingSignalWhileWritingLeavesNothing) {
  char tmpl[] = "/tmp/prn2pdfXXXXXX";
  const std::string dir = mkdtemp(tmpl);
  {
    std::ofstream big(dir + "/big.prn", std::ios::binary);
    for (int i = 0; i < 300000; ++i) big << "x\f";
  }
  for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(strsignal(sig));
    pid_t pid = StartPrn2pdf(dir, {"big.prn", "-o", "big.pdf"});
    ASSERT_GT(pid, 0);
    // Killed once the PDF is under way beside its name.
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (Names(dir).size() < 2 && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::vector<std::string> during = Names(dir);
    ASSERT_EQ(during.size(), 2u);
    EXPECT_EQ(during[0].rfind("big.pdf.", 0), 0u) << during[0];
    kill(pid, sig);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
    EXPECT_EQ(Names(dir), std::vector<std::string>{"big.prn"});
  }
  std::system(("rm -rf " + ShellQuote(dir)).c_str());
}

// The pages go to the file as they are made: ten times the pages take
// hardly more memory.  (Held whole, a PDF of one-line pages takes over a
// kilobyte of memory a page.)
TEST(Prn2pdf, PeakMemoryStaysFlatAsThePagesGrow) {
  char tmpl[] = "/tmp/prn2pdfXXXXXX";
  const std::string dir = mkdtemp(tmpl);
  auto peakKb = [&](int pages) {
    {
      std::ofstream prn(dir + "/pages.prn", std::ios::binary);
      for (int i = 0; i < pages; ++i) prn << "x\f";
    }
    pid_t pid = StartPrn2pdf(dir, {"pages.prn"});
    int status = 0;
    struct rusage use {};
    EXPECT_EQ(wait4(pid, &status, 0, &use), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(Info(dir + "/pages.pdf", "Pages"), std::to_string(pages));
    return long(use.ru_maxrss);
  };
  long small = peakKb(5000), large = peakKb(50000);
  std::printf("peak memory: %ld KB for 5,000 pages, %ld KB for 50,000\n", small, large);
  EXPECT_LT(large - small, 12 * 1024);
  std::system(("rm -rf " + ShellQuote(dir)).c_str());
}

}  // namespace
