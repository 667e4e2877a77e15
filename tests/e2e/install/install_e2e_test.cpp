// The programs as a user gets them: --help and --version, `cmake --install`
// into a prefix, and the Debian package unpacked into a scratch root.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "tmux.h"

namespace {

using testsupport::RunCapture;
using testsupport::ShellQuote;
using testsupport::TmuxSession;

// Runs the built, installed and unpacked programs and checks their output, exit codes and files.
// RunPlain covers what needs no terminal, and TmuxSession the programs that draw a screen. Two
// helpers, one playing the X line and one building a web site, take a bin folder, so the same
// checks serve the installed prefix and the unpacked package. Installed makes its tree anew for
// each test, while DebianPackage packs once and shares the result through static members.
struct Result {
  int Code;
  std::string Out;
};

// Runs a command with no terminal at all: standard input empty, standard
// output a pipe.
Result RunPlain(const std::string& command) {
  Result r;
  // The redirections follow the whole text, so in a pipeline they would reach just the last
  // command. Standard error joins Out, which is why an empty Out also means no warnings.
  r.Out = RunCapture(command + " </dev/null 2>&1", &r.Code);
  return r;
}

bool IsExecutable(const std::string& path) {
  struct stat st;
  // Demands the execute bit for owner, group and others: mode 0755 gives 0111 and passes, 0744
  // gives 0100 and fails.
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0111) == 0111;
}
bool IsFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string MakeDir() {
  char tmpl[] = "/tmp/maginstallXXXXXX";
  // An empty string reports failure; otherwise the name mkdtemp wrote into the local array is
  // copied into the result.
  return mkdtemp(tmpl) ? tmpl : "";
}

TEST(ProgramInformation, HelpAndVersionNeedNoTerminal) {
  // Without a terminal the reader would refuse to start (exit code 1): these
  // answers come before the screen is touched.
  const std::string version = MAG_PROJECT_VERSION;
  Result r = RunPlain(ShellQuote(testsupport::BinPath("reader")) + " --version");
  EXPECT_EQ(r.Code, 0);
  EXPECT_EQ(r.Out, "reader " + version + "\n");
  r = RunPlain(ShellQuote(testsupport::BinPath("reader")) + " --help");
  EXPECT_EQ(r.Code, 0);
  // rfind with position 0 can match at the start and nowhere else, so this is a test for a prefix;
  // more usage text may follow.
  EXPECT_EQ(r.Out.rfind("usage: reader [SCHEME]\n", 0), 0u) << r.Out;
  for (const char* setting : {"READER_ISSUE", "READER_ROWS", "READER_PRINTER", "man reader"})
    EXPECT_NE(r.Out.find(setting), std::string::npos) << setting;
  r = RunPlain(ShellQuote(testsupport::BinPath("mkissue")) + " --version");
  EXPECT_EQ(r.Code, 0);
  EXPECT_EQ(r.Out, "mkissue " + version + "\n");
}

TEST(ProgramInformation, EveryOtherArgumentIsABadSchemeNumber) {
  // Near misses of the two options: another case, no dashes, a value attached, short forms. They
  // need a terminal here, unlike the exact spellings.
  for (const char* arg : {"-h", "--Help", "help", "--version=2", "-V"}) {
    TmuxSession t(ShellQuote(testsupport::BinPath("reader")) + " " + arg, 80, 25);
    // The complaint about the number still counts as a normal end, with exit code 0.
    EXPECT_EQ(t.WaitExit(), 0) << arg;
    EXPECT_NE(t.Capture().find("Valid colours 0..18"), std::string::npos) << arg << "\n" << t.Capture();
  }
}

// Runs the X line from an installed tree: linedemo is found in the
// reader's own folder, with nothing on PATH.  dir is drive C: and must hold
// the tree.
void RunsLinedemoFromItsFolder(const std::string& bin, const std::string& dir) {
  std::string src = dir + "/issue.txt", img = dir + "/issue.img";
  std::ofstream(src) << "@title Installed\n@margin 0\n[X:linedemo]Demo from the installed reader\n";
  Result built = RunPlain(ShellQuote(bin + "/mkissue") + " build " + ShellQuote(src) + " -o " + ShellQuote(img));
  ASSERT_EQ(built.Code, 0) << built.Out;
  // Both folders stay empty: work becomes the current directory and nopath the whole PATH, so
  // neither can supply a linedemo.
  ASSERT_EQ(std::system(("mkdir -p " + ShellQuote(dir + "/work") + " " + ShellQuote(dir + "/nopath")).c_str()), 0);
  TmuxSession t(ShellQuote(bin + "/reader"), 80, 25,
                {"READER_ISSUE=" + img, "READER_DRIVE_C=" + dir, "PATH=" + dir + "/nopath"}, dir + "/work");
  ASSERT_TRUE(t.WaitFor("Demo from the installed reader")) << t.Capture();
  t.Type("x");
  ASSERT_TRUE(t.WaitFor("Enter number of lines to draw:")) << t.Capture();
  t.Type("5");
  t.SendKeys("Enter");
  ASSERT_TRUE(t.WaitFor("Press any key to return to text viewer", 15000)) << t.Capture();
  // Checked before Space is sent, while the program's last screen still stands behind the pause
  // prompt.
  EXPECT_NE(t.Capture().find("SAVING: FAST was"), std::string::npos) << t.Capture();
  t.SendKeys("Space");
  ASSERT_TRUE(t.WaitFor("Demo from the installed reader")) << t.Capture();
  t.Type("q");
  EXPECT_EQ(t.WaitExit(), 0);
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// An installed mkissue makes the site of an issue from the web edition
// installed beside it (bin/ holds no web/ there).
void WebBuildsASite(const std::string& bin, const std::string& dir) {
  const std::string built = std::string(MAG_BUILD_DIR) + "/bin/web/reader.js";
  ASSERT_TRUE(IsFile(built)) << "the build has no web edition to install: run scripts/build-web";
  // In the build tree web/ lies inside bin/. Its absence here shows that mkissue must look
  // elsewhere in the installed tree.
  ASSERT_FALSE(IsFile(bin + "/web/reader.js"));
  std::ofstream(dir + "/web.txt") << "@title Installed web\nThe words of the site.\n";
  Result r = RunPlain(ShellQuote(bin + "/mkissue") + " web " + ShellQuote(dir + "/web.txt") + " -o " +
                      ShellQuote(dir + "/site"));
  ASSERT_EQ(r.Code, 0) << r.Out;
  EXPECT_EQ(r.Out, "");
  std::string page = ReadAll(dir + "/site/index.html");
  EXPECT_NE(page.find("<title>Installed web</title>"), std::string::npos) << page;
  EXPECT_NE(page.find("The words of the site."), std::string::npos);
  // The site must carry the build's reader.js byte for byte; that file was seen to exist above.
  EXPECT_EQ(ReadAll(dir + "/site/reader.js"), ReadAll(built));
  EXPECT_TRUE(IsFile(dir + "/site/issue.js"));
}

class Installed : public ::testing::Test {
 protected:
  std::string Dir, Prefix;
  void SetUp() override {
    Dir = MakeDir();
    ASSERT_FALSE(Dir.empty());
    Prefix = Dir + "/prefix";
    Result r = RunPlain("cmake --install " + ShellQuote(MAG_BUILD_DIR) + " --prefix " + ShellQuote(Prefix));
    // A fatal failure in SetUp keeps the test body from running on a half-made prefix.
    ASSERT_EQ(r.Code, 0) << r.Out;
  }
  void TearDown() override { std::system(("rm -rf " + ShellQuote(Dir)).c_str()); }
};

TEST_F(Installed, EachFileInItsPlace) {
  for (const char* program : {"reader", "mkissue", "linedemo", "prn2pdf"})
    EXPECT_TRUE(IsExecutable(Prefix + "/bin/" + program)) << program;
  for (const char* page : {"man1/reader.1", "man1/mkissue.1", "man1/prn2pdf.1", "man6/linedemo.6"})
    EXPECT_TRUE(IsFile(Prefix + "/share/man/" + std::string(page))) << page;
  EXPECT_TRUE(IsFile(Prefix + "/share/doc/magazine/README.md"));
  for (const char* web : {"reader.js", "page.html"})
    EXPECT_TRUE(IsFile(Prefix + "/share/magazine/web/" + std::string(web))) << web;
  // man finds the pages of the prefix.
  Result r = RunPlain("MANPATH=" + ShellQuote(Prefix + "/share/man") + " man -w linedemo");
  // MANPATH names the prefix alone, so a page installed on the host cannot answer. The newline is
  // the one man prints after the path.
  EXPECT_EQ(r.Out, Prefix + "/share/man/man6/linedemo.6\n");
}

TEST_F(Installed, ReaderFindsLinedemoBesideItself) { RunsLinedemoFromItsFolder(Prefix + "/bin", Dir); }

TEST_F(Installed, MkissueWebMakesASite) { WebBuildsASite(Prefix + "/bin", Dir); }

// Packs and unpacks once for the suite, since both tests can use the same tree. Deb and Root
// double as success flags: a failed step leaves its string empty, and SetUp then fails each test
// with the reason.
class DebianPackage : public ::testing::Test {
 protected:
  static std::string Dir, Deb, Root;
  static void SetUpTestSuite() {
    Dir = MakeDir();
    Result r = RunPlain("cpack -G DEB --config " + ShellQuote(std::string(MAG_BUILD_DIR) + "/CPackConfig.cmake") +
                   " -B " + ShellQuote(Dir + "/out"));
    if (r.Code != 0) {
      std::fprintf(stderr, "%s", r.Out.c_str());
      return;
    }
    // The pattern stands outside the quotes so that the shell expands it. One package is expected,
    // as two would put two lines into Deb.
    Deb = RunCapture("ls " + ShellQuote(Dir + "/out") + "/*.deb");
    while (!Deb.empty() && Deb.back() == '\n') Deb.pop_back();
    Root = Dir + "/root";
    // dpkg -x just extracts the files: it needs no root, runs no maintainer scripts and registers
    // nothing with the host.
    if (RunPlain("dpkg -x " + ShellQuote(Deb) + " " + ShellQuote(Root)).Code != 0) Root.clear();
  }
  static void TearDownTestSuite() { std::system(("rm -rf " + ShellQuote(Dir)).c_str()); }
  void SetUp() override {
    ASSERT_FALSE(Deb.empty()) << "cpack made no package";
    ASSERT_FALSE(Root.empty()) << "dpkg -x failed";
  }
  static std::string Field(const std::string& name) {
    // Asked for a single field, dpkg-deb prints the bare value without its name; the newline is
    // trimmed so that callers can compare it whole.
    std::string v = RunCapture("dpkg-deb -f " + ShellQuote(Deb) + " " + name);
    while (!v.empty() && v.back() == '\n') v.pop_back();
    return v;
  }
};
// Static data members declared in a class without inline need this one definition outside it.
std::string DebianPackage::Dir, DebianPackage::Deb, DebianPackage::Root;

TEST_F(DebianPackage, NameVersionAndComputedDependencies) {
  EXPECT_EQ(Field("Package"), "magazine");
  EXPECT_EQ(Field("Version"), MAG_PROJECT_VERSION);
  // Takes what follows the last slash of the path. The adjacent literals join at compile time,
  // before the first +, so MAG_PROJECT_VERSION has to be a string literal.
  EXPECT_EQ(Deb.substr(Deb.rfind('/') + 1), "magazine_" MAG_PROJECT_VERSION "_" + Field("Architecture") + ".deb");
  // dpkg-shlibdeps writes the C library with its least version.
  EXPECT_NE(Field("Depends").find("libc6 (>= "), std::string::npos) << Field("Depends");
  // And what no library names: the face prn2pdf draws its text in.
  EXPECT_NE(Field("Depends").find("fonts-dejavu-core"), std::string::npos) << Field("Depends");
  // Everything under /usr, nothing elsewhere.
  std::string files = RunCapture("dpkg-deb -c " + ShellQuote(Deb) + " | awk '{print $6}'");
  // The sixth column of the listing is the path. The newline added to each name makes it match to
  // the end of a line, so ./usr/bin/reader is not satisfied by a longer name that begins the same
  // way.
  for (const char* f : {"./usr/bin/reader", "./usr/bin/mkissue", "./usr/bin/linedemo",
                        "./usr/bin/prn2pdf", "./usr/share/man/man1/prn2pdf.1",
                        "./usr/share/man/man1/reader.1", "./usr/share/man/man1/mkissue.1",
                        "./usr/share/man/man6/linedemo.6", "./usr/share/doc/magazine/README.md",
                        "./usr/share/magazine/web/reader.js", "./usr/share/magazine/web/page.html"})
    EXPECT_NE(files.find(std::string(f) + "\n"), std::string::npos) << f << "\n" << files;
  std::istringstream in(files);
  std::string line;
  while (std::getline(in, line)) EXPECT_TRUE(line == "./" || line.rfind("./usr/", 0) == 0) << line;
}

TEST_F(DebianPackage, UnpackedProgramsRun) {
  const std::string bin = Root + "/usr/bin";
  Result r = RunPlain(ShellQuote(bin + "/reader") + " --version");
  EXPECT_EQ(r.Code, 0);
  EXPECT_EQ(r.Out, "reader " MAG_PROJECT_VERSION "\n");
  r = RunPlain(ShellQuote(bin + "/mkissue") + " --help");
  EXPECT_EQ(r.Code, 0);
  EXPECT_EQ(r.Out.rfind("usage: mkissue build SOURCE -o IMAGE", 0), 0u) << r.Out;

  {
    // The issue it carries, from the start to Q in the section menu.
    TmuxSession t(ShellQuote(bin + "/reader"), 80, 25);
    ASSERT_TRUE(t.WaitFor("The disk magazine for PC programmers")) << t.Capture();
    t.Type("q");
    EXPECT_EQ(t.WaitExit(), 0);
  }
  {
    TmuxSession t(ShellQuote(bin + "/linedemo"), 80, 25);
    ASSERT_TRUE(t.WaitFor("Enter number of lines to draw:")) << t.Capture();
    t.Type("5");
    t.SendKeys("Enter");
    ASSERT_TRUE(t.WaitFor("SAVING: FAST was", 15000)) << t.Capture();
    // Run by itself linedemo ends without a key press; the pause seen in the X line test belongs
    // to the reader.
    EXPECT_EQ(t.WaitExit(), 0);
  }
  // Drive C: holds the scratch root, as / holds /usr/bin.
  RunsLinedemoFromItsFolder(bin, Dir);
  // Can share Dir with the call above: that one writes issue.txt, issue.img, work and nopath, this
  // one web.txt and site.
  WebBuildsASite(bin, Dir);
}

}  // namespace
