// The folders mkissue fills with names of its own, a packed issue's and a
// site: what it takes in, and what it finds at those names.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tool_fixture.h"
#include "web.h"

namespace {

namespace fs = std::filesystem;

using mkissuetest::Result;

class Folders : public mkissuetest::ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    Write("t.txt", "@title Folders\n[X:hello]Run hello\n");
    Executable("hello", "#!/bin/sh\necho hi\n", 0750);
  }
  // The tests name their files bare, as t.txt and zine, and then look for them through Path, so
  // true must make the tool run in the test's folder.
  Result Run(const std::string& args) const { return RunTool(args, true); }
  // The argument may hold several names parted by blanks. With a companion, zine is a folder that
  // holds the program, zine/zine, beside the copies.
  Result Pack(const std::string& with) const {
    return Run("pack t.txt -o zine --reader " + std::string(MAG_BIN_DIR) + "/reader --with " + with);
  }
  void Executable(const std::string& name, const std::string& text, mode_t mode) const {
    fs::create_directories(fs::path(Path(name)).parent_path());
    Write(name, text);
    // The mode is set apart from the writing because the mode of a newly created file depends on
    // the umask.
    ASSERT_EQ(chmod(Path(name).c_str(), mode), 0);
  }
  // lstat looks at a link itself and not at what it names, so S_ISREG on the result fails for a
  // link left in place. A missing path gives 0, which is no regular file either.
  static mode_t Mode(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
  }
};

TEST_F(Folders, PackRefusesACompanionItCouldNotCarrySafely) {
  Executable("other/hello", "#!/bin/sh\necho another\n", 0755);
  // ZINE is to be refused against zine, so the names must be compared without regard to case.
  Executable("other/ZINE", "#!/bin/sh\necho not the reader\n", 0755);
  Write("private", "secret\n");
  ASSERT_EQ(chmod(Path("private").c_str(), 0600), 0);
  fs::create_symlink("private", Path("private-link"));
  fs::create_directory(Path("folder"));
  // The fifo gets execute permission, so it must be refused for its kind and not for its mode.
  // Opening it to read would wait for a writer that never comes.
  ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0700), 0);
  struct Case {
    std::string With, Err;
  } cases[] = {
      {"other/ZINE", "other/ZINE: has the packed program's name zine"},
      {"hello other/hello", "other/hello: has the name of the companion hello"},
      {"private-link", "private-link: not executable"},
      {"private", "private: not executable"},
      {"folder", "folder: not a program file"},
      {"fifo", "fifo: not a program file"},
      {"missing", "missing: No such file or directory"},
  };
  for (const Case& c : cases) {
    Result r = Pack(c.With);
    EXPECT_EQ(r.Code, 1) << c.With;
    EXPECT_EQ(r.Err.rfind("mkissue: a companion program: " + c.Err, 0), 0u) << c.With << ": " << r.Err;
    EXPECT_FALSE(fs::exists(Path("zine"))) << c.With << ": nothing is written";
  }
}

TEST_F(Folders, PackCopiesWhatALinkNamesWithItsOwnModeAndReplacesLinksInTheFolder) {
  Executable("bin/tool", "#!/bin/sh\necho tool\n", 0700);
  fs::create_symlink("bin/tool", Path("tool"));
  // Links planted in the folder under the names mkissue writes.
  Write("victim", "keep me\n");
  fs::create_directory(Path("zine"));
  fs::create_symlink("../victim", Path("zine/hello"));
  fs::create_symlink("../victim", Path("zine/zine"));
  Result r = Pack("hello tool");
  ASSERT_EQ(r.Code, 0) << r.Err;
  EXPECT_EQ(ReadFile(Path("victim")), "keep me\n");
  EXPECT_EQ(ReadFile(Path("zine/hello")), "#!/bin/sh\necho hi\n");
  EXPECT_EQ(ReadFile(Path("zine/tool")), "#!/bin/sh\necho tool\n");
  for (const char* name : {"zine/hello", "zine/tool", "zine/zine"})
    EXPECT_TRUE(S_ISREG(Mode(Path(name)))) << name;
  // Each companion's own permission bits (the umask taking more): never wider.
  mode_t mask = umask(0);
  // The umask can be read only by setting it, so the value just taken is put back at once; left at
  // 0, it would widen the modes of files created later.
  umask(mask);
  EXPECT_EQ(Mode(Path("zine/hello")) & 07777, 0750 & ~mask);
  // The companion tool was given as a link, and the copy must carry the 0700 of the program behind
  // it, not the mode of the link.
  EXPECT_EQ(Mode(Path("zine/tool")) & 07777, 0700 & ~mask);
  EXPECT_EQ(access(Path("zine/zine").c_str(), X_OK), 0);
}

// mkissue copied into a tree of the test's own, with a stand-in web edition
// where the build tree or an installed tree keeps it.
class Web : public Folders {
 protected:
  // Returns the path of the copied tool. It may be called twice for one tree to add a second asset
  // folder, which is why an existing copy is kept: copy_file throws when its target exists. Empty
  // assets install the tool alone. The text of reader.js names its folder, so a test can tell
  // which one was taken.
  std::string Install(const std::string& tree, const std::string& assets) const {
    fs::create_directories(Path(tree + "/bin"));
    if (!fs::exists(Path(tree + "/bin/mkissue"))) fs::copy_file(Tool(), Path(tree + "/bin/mkissue"));
    if (!assets.empty()) {
      fs::create_directories(Path(tree + "/" + assets));
      Write(tree + "/" + assets + "/reader.js", "/* module of " + assets + " */\n");
      Write(tree + "/" + assets + "/page.html", "<title>@TITLE@</title><h1>@TITLE@</h1>\n<main>@TEXT@</main>\n");
    }
    return Path(tree + "/bin/mkissue");
  }
  Result RunWeb(const std::string& mkissue, const std::string& args) const {
    std::string out = Path("web.out"), err = Path("web.err");
    // A run that hangs is ended by timeout after 20 seconds, with an exit code of its own that
    // fails a check for 0.
    int status = std::system(("cd " + dir_.string() + " && timeout 20 " + mkissue + " web " + args + " >" + out +
                              " 2>" + err)
                                 .c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(out), ReadFile(err)};
  }
};

TEST_F(Web, TheEditionIsTakenBesideMkissueThenFromTheInstalledShareFolder) {
  struct Case {
    std::string Tree, Assets;
  } cases[] = {{"build", "bin/web"}, {"usr", "share/magazine/web"}, {"both", "bin/web"}};
  // The tree "both" gets the share folder here and bin/web in the loop, so its case shows that the
  // folder beside the tool wins.
  Install("both", "share/magazine/web");
  for (const Case& c : cases) {
    Result r = RunWeb(Install(c.Tree, c.Assets), "t.txt -o site-" + c.Tree);
    ASSERT_EQ(r.Code, 0) << c.Tree << ": " << r.Err;
    EXPECT_EQ(ReadFile(Path("site-" + c.Tree + "/reader.js")), "/* module of " + c.Assets + " */\n") << c.Tree;
  }
  std::string bare = Install("bare", "");
  Result r = RunWeb(bare, "t.txt -o site");
  EXPECT_EQ(r.Code, 1);
  EXPECT_EQ(r.Err, "mkissue: the web edition (reader.js and page.html) is not installed: looked for in " +
                       Path("bare/bin/web/") + " and " + Path("bare/share/magazine/web/") + "\n");
  EXPECT_FALSE(fs::exists(Path("site")));
}

TEST_F(Web, LinksAtTheSitesNamesAreReplacedNeverWrittenThrough) {
  std::string mkissue = Install("build", "bin/web");
  Write("victim", "keep me\n");
  fs::create_directory(Path("site"));
  // Links stand at each of these names and at the same name with .new added, so a write through
  // either would change victim.
  for (const char* name : {"index.html", "reader.js", "issue.js"}) {
    fs::create_symlink("../victim", Path("site/" + std::string(name)));
    fs::create_symlink("../victim", Path("site/" + std::string(name) + ".new"));
  }
  Result r = RunWeb(mkissue, "t.txt -o site");
  ASSERT_EQ(r.Code, 0) << r.Err;
  EXPECT_EQ(ReadFile(Path("victim")), "keep me\n");
  for (const char* name : {"index.html", "reader.js", "issue.js"})
    EXPECT_TRUE(S_ISREG(Mode(Path("site/" + std::string(name))))) << name;
  EXPECT_NE(ReadFile(Path("site/index.html")).find("<title>Folders</title>"), std::string::npos);
}

// The first case fills both titles but only the first @TEXT@; the second stays as it is. In
// "@@TITLE@@" the inner seven characters are the placeholder, so the outer signs remain and give
// "@t@".
TEST(WebPage, EachPlaceholderIsFilledOnceAndWhatGoesInIsNotSearchedAgain) {
  struct Case {
    std::string Page, Title, Text, Want;
  } cases[] = {
      {"<t>@TITLE@</t>@TITLE@|@TEXT@|@TEXT@", "T", "X", "<t>T</t>T|X|@TEXT@"},
      {"<t>@TITLE@</t>@TEXT@", "@TITLE@", "x", "<t>@TITLE@</t>x"},
      {"<t>@TITLE@</t>@TITLE@", "@TITLE@@TITLE@", "", "<t>@TITLE@@TITLE@</t>@TITLE@@TITLE@"},
      {"<t>@TITLE@</t><p>@TEXT@</p>", "A @TEXT@ B", "words", "<t>A @TEXT@ B</t><p>words</p>"},
      {"@TEXT@ @TITLE@", "t", "@TITLE@", "@TITLE@ t"},
      {"@@TITLE@@ @TITLE @TEXT", "t", "x", "@t@ @TITLE @TEXT"},
      {"", "t", "x", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(mkissue::FillPage(c.Page, c.Title, c.Text), c.Want) << c.Page << " / " << c.Title;
}

TEST_F(Web, ATitleHoldingAPlaceholderEndsAndStaysInTheTitle) {
  std::string mkissue = Install("build", "bin/web");
  Write("t.txt", "@title @TITLE@ A @TEXT@ B\nThe words of the issue.\n");
  Result r = RunWeb(mkissue, "t.txt -o site");
  ASSERT_EQ(r.Code, 0) << r.Err;
  std::string page = ReadFile(Path("site/index.html"));
  EXPECT_EQ(page.rfind("<title>@TITLE@ A @TEXT@ B</title><h1>@TITLE@ A @TEXT@ B</h1>\n<main>", 0), 0u) << page;
  EXPECT_NE(page.find("The words of the issue."), std::string::npos);
  // The first and the last find agree when the words occur once, so the @TEXT@ inside the title
  // was not filled with them as well.
  EXPECT_EQ(page.find("The words of the issue."), page.rfind("The words of the issue."));
}

}  // namespace
