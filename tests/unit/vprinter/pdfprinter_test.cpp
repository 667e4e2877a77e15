// LPT1 as a PDF printer, with real folders, prn2pdf (found on PATH, as
// this program has none beside it) or a stand-in for it, and the PDFs read
// back by poppler's tools.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <algorithm>
#include <fstream>
#include <string>

#include "platform/backend.h"
#include "platform/printer.h"
#include "vprinter/pdf.h"
#include "tmux.h"

namespace fs = std::filesystem;
using namespace platform;
using testsupport::RunCapture;
using testsupport::ShellQuote;

namespace {

// Bits 0x80 and 0x10 must be set and 0x20 and 0x08 clear; the other bits are ignored. So 0x90 and
// 0x91 pass, while 0xB0 does not.
bool Ready() { return (PrinterStatus(0) & 0xB8) == 0x90; }

class PdfPrinterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallBackend(MakeBackend());
    char tmpl[] = "/tmp/pdfprinterXXXXXX";
    dir = mkdtemp(tmpl);
    const char* path = getenv("PATH");
    oldPath = path ? path : "/usr/bin:/bin";
    setenv("PATH", (std::string(MAG_BIN_DIR) + ":" + oldPath).c_str(), 1);
  }
  void TearDown() override {
    ClosePrinterChannel();
    SetPrintTitle(nullptr, 0);
    unsetenv("READER_PRINTER");
    setenv("PATH", oldPath.c_str(), 1);
    chmod(dir.c_str(), 0700);
    fs::remove_all(dir);
  }
  void Use(const std::string& setting) {
    setenv("READER_PRINTER", setting.c_str(), 1);
    OpenPrinterChannel();
  }
  void Print(const std::string& bytes) {
    uint16_t done;
    EXPECT_EQ(PrinterWrite(bytes.data(), uint16_t(bytes.size()), done), 0);
    EXPECT_EQ(done, bytes.size());
  }
  std::string Info(const std::string& pdf, const std::string& field) {
    std::string out = RunCapture("pdfinfo " + ShellQuote(pdf) + " 2>&1");
    size_t at = out.find(field + ":");
    if (at == std::string::npos) return "";
    size_t start = out.find_first_not_of(' ', at + field.size() + 1);
    return out.substr(start, out.find('\n', start) - start);
  }
  std::string Text(const std::string& pdf) {
    return RunCapture("pdftotext -layout " + ShellQuote(pdf) + " - 2>&1");
  }
  std::vector<std::string> Files() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string dir, oldPath;
};

TEST_F(PdfPrinterTest, EachPrintIsOneNewFileNeverReplacingAnEarlierOne) {
  Use(dir + "/Out.PDF");
  EXPECT_TRUE(Ready());
  Print("\x1B\x43\x42" "first print\r\n\x0C" "its second page\r\n");
  EXPECT_TRUE(Files().empty());  // nothing under any name until the print ends
  EXPECT_TRUE(EndOfPrint());
  EXPECT_EQ(Files(), std::vector<std::string>{"Out.PDF"});
  EXPECT_EQ(Info(dir + "/Out.PDF", "Pages"), "2");
  EXPECT_EQ(Info(dir + "/Out.PDF", "Page size"), "612 x 792 pts (letter)");

  Print("\x1B&l72Psecond print\r\n");
  EndOfPrint();
  EXPECT_TRUE(EndOfPrint());  // a print with nothing in it makes no file, and that is no failure
  // A later run of the reader goes on from the names already there.
  Use(dir + "/Out.PDF");
  Print("third print\r\n");
  ClosePrinterChannel();  // the program ends in the middle of a print
  EXPECT_EQ(Files(), (std::vector<std::string>{"Out-2.PDF", "Out-3.PDF", "Out.PDF"}));
  EXPECT_NE(Text(dir + "/Out.PDF").find("first print"), std::string::npos);
  EXPECT_NE(Text(dir + "/Out-2.PDF").find("second print"), std::string::npos);
  EXPECT_EQ(Info(dir + "/Out-2.PDF", "Page size"), "612 x 864 pts");
  EXPECT_NE(Text(dir + "/Out-3.PDF").find("third print"), std::string::npos);
}

TEST_F(PdfPrinterTest, NotReadyWithoutAFolderThatTakesFiles) {
  Use(dir + "/missing/out.pdf");
  EXPECT_FALSE(Ready());
  fs::create_directory(dir + "/locked");
  // Mode 0500 lets the folder be read and entered but not written to.
  chmod((dir + "/locked").c_str(), 0500);
  Use(dir + "/locked/out.pdf");
  if (geteuid() != 0) {  // root writes anywhere
    EXPECT_FALSE(Ready());
  }
  // A bad folder leaves no lasting state: opening with a good one makes the printer ready again.
  Use(dir + "/out.pdf");
  EXPECT_TRUE(Ready());
}

TEST_F(PdfPrinterTest, NotReadyWithoutTheRenderer) {
  // Replaces the PATH from SetUp, which holds the folder of the built renderer.
  setenv("PATH", "/usr/bin:/bin", 1);
  Use(dir + "/out.pdf");
  EXPECT_FALSE(Ready());
}

// A stand-in renderer tells what it was given: its arguments, its input,
// where its output goes, its process group and whether it inherited a
// descriptor the reader holds open.  It fails: the end of the print says
// so, and no file is left.
TEST_F(PdfPrinterTest, TheRendererGetsThePrintAloneAndItsFailureLeavesNoFile) {
  fs::create_directory(dir + "/bin");
  int held = open("/dev/null", O_RDONLY);  // not close-on-exec
  ASSERT_GE(held, 3);
  const std::string log = dir + "/bin/log";
  std::ofstream(dir + "/bin/prn2pdf")
      << "#!/bin/sh\n"
      << "cat > " << log << ".in\n"
      << "out=$(readlink /proc/$$/fd/1); err=$(readlink /proc/$$/fd/2)\n"
      << "{ echo \"$*\"; echo $out; echo $err\n"
      << "  cut -d' ' -f1,5 /proc/$$/stat | awk '{print ($1 == $2) ? \"own group\" : \"shared group\"}'\n"
      << "  [ -e /proc/$$/fd/" << held << " ] && echo inherited || echo not inherited; } > " << log << "\n"
      << "exit 1\n";
  chmod((dir + "/bin/prn2pdf").c_str(), 0755);
  setenv("PATH", (dir + "/bin:/usr/bin:/bin").c_str(), 1);
  Use(dir + "/out.pdf");
  EXPECT_TRUE(Ready());
  const uint8_t title[] = "  An \xB0 issue  ";
  SetPrintTitle(title, int(sizeof title - 1));  // code page 437, passed on in UTF-8
  Print("one\r\n");
  Print("two\r\n");
  EXPECT_FALSE(EndOfPrint());
  close(held);
  std::ifstream in(log + ".in", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "one\r\ntwo\r\n");
  std::ifstream report(log);
  std::string all(std::istreambuf_iterator<char>(report), {});
  EXPECT_EQ(all, "--keep --bytes 10 - -o " + dir + "/out.pdf --title An ░ issue\n/dev/null\n/dev/null\nown group\nnot inherited\n");
  EXPECT_EQ(Files(), std::vector<std::string>{"bin"});
}

TEST_F(PdfPrinterTest, BoxDrawingAndFacesReachThePdf) {
  std::string pdf;
  const std::string stream = "\x1B\x43\x42\xC9\xCD\xCD\xBB\r\n\xBA\x1B\x45" "B\x1B\x46\x1B\x34I\x1B\x35\xBA\r\n"
                             "\xC8\xCD\xCD\xBC\r\n";
  auto r = ::vprinter::RenderPrintStream(reinterpret_cast<const uint8_t*>(stream.data()), stream.size(),
                                       ::vprinter::kDetect, pdf);
  ASSERT_TRUE(r.Ok) << r.Error;
  std::string path = dir + "/box.pdf";
  std::ofstream(path, std::ios::binary) << pdf;
  std::string text = Text(path);
  EXPECT_NE(text.find("╔══╗"), std::string::npos) << text;
  EXPECT_NE(text.find("║BI║"), std::string::npos) << text;
  EXPECT_NE(text.find("╚══╝"), std::string::npos) << text;
  std::string fonts = RunCapture("pdffonts " + ShellQuote(path));
  EXPECT_NE(fonts.find("Mono-Bold "), std::string::npos) << fonts;
  EXPECT_NE(fonts.find("Mono-Oblique "), std::string::npos) << fonts;
  EXPECT_FALSE(::vprinter::FontFile(true, false).empty());
}

}  // namespace
