// The P key: printer streams byte for byte, the questions and the pauses.
#include "outfixture.h"
#include "platform/backend.h"

namespace {

using namespace harness;
using namespace outfixture;

// The top block of page n: the number ending in column 73, "." in 74.
std::string Top(int n) {
  std::string digits = std::to_string(n);
  return std::string(73 - digits.size(), ' ') + digits + "." + LineEnds(6);
}

class PrintTest : public OutputTest {
 protected:
  std::string Stream() { return Get("lpt.prn"); }
};

TEST_F(PrintTest, EpsonDefaults) {
  Start(fixture::Numbered(60));
  Keys("\r\r\r\r\r");  // Epson, section (the whole: no sections), 66, no pause, no ASCII
  EXPECT_TRUE(Drive(output::PrintText));
  EXPECT_EQ(Stream(), "\x1B\x43\x42" + Top(1) + Numbered(1, 54) + "\x0C" + Top(2) +
                          Numbered(55, 60) + LineEnds(54));
  EXPECT_TRUE(StatusLineShown());
}

TEST_F(PrintTest, HpWithPageLength72) {
  fixture::Doc d = fixture::Numbered(130);
  d.Lines[1] = "-C-not printed";
  d.Lines[2] = "\x06" "Bold\x05 word";
  Start(d);
  Keys("h" "W" "72\r" "\r\r");
  EXPECT_TRUE(Drive(output::PrintText));
  const std::string bold = M + "\x1B(s5B" "Bold" "\x1B(s0B" " word\r\n";
  EXPECT_EQ(Stream(), "\x1B&l72P" + Top(1) + Numbered(1, 1) + bold + Numbered(4, 61) +
                          LineEnds(6) + Top(2) + Numbered(62, 121) + LineEnds(6) + Top(3) +
                          Numbered(122, 130) + LineEnds(72 - 6 - 9));
}

TEST_F(PrintTest, EpsonStyles) {
  fixture::Doc d;
  d.Lines = {"\x06" "b\x05" "\x10" "i\x11" "\x03" "u\x04" "\t."};
  Start(d);
  Keys("E" "W" "\r\r\r");
  EXPECT_TRUE(Drive(output::PrintText));
  EXPECT_EQ(Stream(), std::string("\x1B\x43\x42") + Top(1) + M +
                          "\x1B" "Eb\x1B" "F\x1B" "4i\x1B" "5" + std::string("\x1B-\x01u\x1B-\x00", 7) +
                          "        .\r\n" + LineEnds(59));
}

TEST_F(PrintTest, PageLengthAnswers) {
  struct Case {
    std::string answers;
    std::string start;
  } cases[] = {
      {"13\r", "\x1B\x43\x0D"},
      {"199\r", "\x1B\x43\xC7"},
      {" +70\r", "\x1B\x43\x46"},
      // Refused: the range question and the prompt come again.
      {"12\r\r" "200\r\r" "abc\r\r" "\r", "\x1B\x43\x42"},
  };
  for (const Case& c : cases) {
    Start(fixture::Numbered(1));
    fs::remove(dir + "/lpt.prn");
    Keys("\r\r" + c.answers + "\r\r");
    EXPECT_TRUE(Drive(output::PrintText));
    EXPECT_EQ(Stream().substr(0, 3), c.start);
  }
  // Each refused value was offered again; after "abc", 66.
  EXPECT_TRUE(Shown(" Printing page length: 12 ", 1));
  EXPECT_TRUE(Shown(" Printing page length: 200 ", 1));
  EXPECT_TRUE(Shown(" Printing page length: 66 ", 1));
}

TEST_F(PrintTest, ThreeLineRange) {
  Start(fixture::Numbered(100));
  viewer::Viewer->TopLine = 20;
  Keys("\r" "C" "\r\r\r");
  EXPECT_TRUE(Drive(output::PrintText));
  EXPECT_EQ(output::Output->LastLine, 42);
  Start(fixture::Numbered(3));
  fs::remove(dir + "/lpt.prn");
  Keys("\r" "W" "\r\r\r");
  EXPECT_TRUE(Drive(output::PrintText));
  EXPECT_EQ(Stream(), "\x1B\x43\x42" + Top(1) + Numbered(1, 3) + LineEnds(57));
}

TEST_F(PrintTest, PageMarksAndFormFeeds) {
  fixture::Doc d;
  d.Lines = {"~first", "sec~ond", "ff\x0C" "x"};
  Start(d);
  Keys("\r" "W" "\r\r\r");
  EXPECT_TRUE(Drive(output::PrintText));
  EXPECT_EQ(Stream(), "\x1B\x43\x42" + Top(1) + M + "first\r\n" + M + "sec\x0C" + Top(2) +
                          "ond\r\n" + M + "ff\x0C" + Top(3) + "x\r\n" + LineEnds(59));

  // The line before the first section's start never breaks the page.
  d.Lines = {"a", "b~c", "d~e"};
  d.Sections = {3};
  Start(d);
  fs::remove(dir + "/lpt.prn");
  Keys("\r" "W" "\r\r\r");
  EXPECT_TRUE(Drive(output::PrintText));
  EXPECT_EQ(Stream(), "\x1B\x43\x42" + Top(1) + M + "a\r\n" + M + "bc\r\n" + M + "d\x0C" +
                          Top(2) + "e\r\n" + LineEnds(59));
}

TEST_F(PrintTest, PauseAnsweredNoEndsThePrint) {
  Start(fixture::Numbered(60));
  Keys("\r" "W" "\r" "Y" "\r" "N");
  EXPECT_TRUE(Drive(output::PrintText));
  EXPECT_EQ(Stream(), "\x1B\x43\x42" + Top(1) + Numbered(1, 54) + "\x0C");
  EXPECT_TRUE(Shown(" Continue with next page ? (Y/N) Y ", 1));
  // The next print offers N.
  Keys("\r" "W" "\r" "Y" "\r");
  EXPECT_FALSE(Drive(output::PrintText));
  const std::string q = " Continue with next page ? (Y/N) N ";
  EXPECT_EQ(RowText(25, 1, int(q.size())), q);
  EXPECT_EQ(Cursor(), std::make_pair(int(q.size()) - 1, 25));
}

TEST_F(PrintTest, PauseAnsweredYesGoesOn) {
  Start(fixture::Numbered(60));
  Keys("\r" "W" "\r" "Y" "\r" "y");
  EXPECT_TRUE(Drive(output::PrintText));
  EXPECT_EQ(Stream(), "\x1B\x43\x42" + Top(1) + Numbered(1, 54) + "\x0C" + Top(2) +
                          Numbered(55, 60) + LineEnds(54));
  EXPECT_TRUE(Shown("  PRINTING (press Esc to cancel)  ", 1));
}

TEST_F(PrintTest, AltLineChars) {
  fixture::Doc d;
  d.Lines = {"\xDA\xC4\xC4\xBF \xC2 \xB3\xBA\xC9\xCD\xBB\xC8\xBC\xC3\xB4\xC5\xCE\xB9\xCC\xC0\xD9"};
  Start(d);
  Keys("\r" "W" "\r" "\r" "Y");
  EXPECT_TRUE(Drive(output::PrintText));
  EXPECT_EQ(Stream(), "\x1B\x43\x42" + Top(1) + M + "+--+ \xC2 ||+-+++++++++++\r\n" + LineEnds(59));
  EXPECT_TRUE(output::Output->AltLineChars);
  // Kept for the next print, and never applied to files.
  Keys("\r" "W" "\r" "\r");
  EXPECT_FALSE(Drive(output::PrintText));
  const std::string q = " Use alternative line drawing characters ? (Y/N) Y ";
  EXPECT_EQ(RowText(25, 1, int(q.size())), q);
  Keys("W" "box.txt\r");
  EXPECT_TRUE(Drive(output::SendToFile));
  EXPECT_EQ(Get("box.txt"), "\r\n\r\n" + M + d.Lines[0] + "\r\n");
}

TEST_F(PrintTest, PageTenNumber) {
  Start(fixture::Numbered(500));
  Keys("\r" "W" "\r\r\r");
  EXPECT_TRUE(Drive(output::PrintText));
  EXPECT_NE(Stream().find("\x0C" + std::string(71, ' ') + "10.\r\n"), std::string::npos);
}

TEST_F(PrintTest, EscStopsBetweenLines) {
  Start(fixture::Numbered(60));
  Keys("\r" "W" "\r\r\r");
  BusyKey(27, 1);
  EXPECT_TRUE(Drive(output::PrintText));
  EXPECT_EQ(Stream(), "\x1B\x43\x42" + Top(1));
  EXPECT_TRUE(StatusLineShown());
}

TEST_F(PrintTest, CancelledAndNotReady) {
  for (const char* keys : {"\x1B", "\r\x1B", "\r\r\x1B"}) {
    Start(fixture::Numbered(5));
    Keys(keys);
    EXPECT_TRUE(Drive(output::PrintText));
    EXPECT_FALSE(Exists("lpt.prn"));
  }
  Start(fixture::Numbered(5));
  EXPECT_FALSE(Drive(output::PrintText));
  const std::string q = " <H>ewlett Packard laser compatible or <E>pson dot matrix compatible ? E ";
  EXPECT_EQ(RowText(25, 1, int(q.size())), q);
  EXPECT_EQ(Cursor(), std::make_pair(int(q.size()) - 1, 25));

  setenv("READER_PRINTER", (dir + "/missing/lpt.prn").c_str(), 1);
  Start(fixture::Numbered(5));
  Keys("\r" "x" "\x1B");
  EXPECT_TRUE(Drive(output::PrintText));
  EXPECT_TRUE(Shown("  Printer not ready.  Press Esc.  ", 1));
  EXPECT_EQ(Bells(), 1);
  EXPECT_TRUE(fs::is_empty(dir));
  EXPECT_TRUE(StatusLineShown());
}

}  // namespace

namespace {

using namespace harness;
using namespace outfixture;

// A printer command that stops taking bytes in the middle: the print ends
// there with the fault shown, instead of running on with nothing printed.
TEST_F(OutputTest, PrintEndsWhenThePrinterStopsTakingBytes) {
  setenv("READER_PRINTER", "|head -c 100", 1);
  Start(fixture::Numbered(8000));
  Keys("\r\r\r\r\r" "\x1B");
  EXPECT_TRUE(Drive(output::PrintText));
  EXPECT_TRUE(Shown("  Printer not ready.  Press Esc.  ", 1));
  EXPECT_EQ(Bells(), 1);
  EXPECT_TRUE(StatusLineShown());
}

// A PDF printer whose print cannot be written (prn2pdf finds no font here)
// ends the print as any failed print ends: the bell, the message, and no
// file; one that can be written says nothing.
TEST_F(OutputTest, APdfPrintThatCannotBeWrittenIsAFailedPrint) {
  platform::InstallBackend(platform::MakeBackend());  // its PDF printer, with the headless display
  const char* path = getenv("PATH");
  const std::string oldPath = path ? path : "/usr/bin:/bin";
  setenv("PATH", (std::string(MAG_BIN_DIR) + ":" + oldPath).c_str(), 1);
  Put("nofonts.conf", "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n");
  setenv("READER_PRINTER", (dir + "/out.pdf").c_str(), 1);
  for (bool fonts : {false, true}) {
    SCOPED_TRACE(fonts ? "fonts" : "no fonts");
    if (!fonts) setenv("FONTCONFIG_FILE", (dir + "/nofonts.conf").c_str(), 1);
    Start(fixture::Numbered(80));
    Keys(fonts ? "\r\r\r\r\r" : "\r\r\r\r\r" "\x1B");
    EXPECT_TRUE(Drive(output::PrintText));
    unsetenv("FONTCONFIG_FILE");
    EXPECT_EQ(Shown("  Printer not ready.  Press Esc.  ", 1), !fonts);
    EXPECT_EQ(Bells(), fonts ? 0 : 1);
    EXPECT_EQ(Exists("out.pdf"), fonts);
    EXPECT_TRUE(StatusLineShown());
  }
  setenv("PATH", oldPath.c_str(), 1);
  platform::InstallBackend(nullptr);
}

}  // namespace

namespace {

using namespace harness;
using namespace outfixture;

// A refused page length is offered again as it was typed, sign and all.
TEST_F(OutputTest, RefusedNegativePageLengthOfferedAsTyped) {
  Start(fixture::Numbered(3));
  Keys("\r\r" "-5\r" "\r");
  EXPECT_FALSE(Drive(output::PrintText));
  const std::string q = " Printing page length: -5 ";
  EXPECT_EQ(RowText(25, 1, int(q.size())), q);
}

}  // namespace
