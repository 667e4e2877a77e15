// The tool as a publisher meets it: warnings on standard error, output to
// devices and links, figures, and a packed folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "document/image.h"
#include "tool_fixture.h"

namespace {

namespace fs = std::filesystem;

using mkissuetest::Result;

// Runs the built tool as a separate process and checks what a user would see: exit code, standard
// error, standard output and the files left behind. A test writes its sources into the fixture's
// folder, runs one or more commands there and compares the results, often feeding the output of
// one command to the next. Most messages are compared in full, so a change to their wording,
// column or order fails here. The exit codes expected are 0 for success, 1 for a failed command
// and 2 for a faulty command line.
class Publisher : public mkissuetest::ToolTest {
 protected:
  // The true makes bare names such as t.txt resolve in the test's folder, which is why the
  // messages expected below carry no path.
  Result Run(const std::string& args) const { return RunTool(args, true); }
  static std::string Read(const std::string& path) { return ReadFile(path); }
};

TEST_F(Publisher, WarningsAreCountedAndWerrorMakesThemFatal) {
  Write("t.txt", "A \u201Cquote\u201D.\n");
  // Columns count characters, not bytes: the first quotation mark is three bytes in UTF-8, so the
  // second stands at column 9, where a count of bytes would give 11.
  const std::string warnings =
      "t.txt:1:3: warning: U+201C \u201C has no code page 437 form; written as '\"' (once)\n"
      "t.txt:1:9: warning: U+201D \u201D has no code page 437 form; written as '\"' (once)\n";
  Result r = Run("build t.txt -o t.img");
  EXPECT_EQ(r.Code, 0);
  EXPECT_EQ(r.Err, warnings + "mkissue: 2 warnings; written t.img\n");
  EXPECT_EQ(fs::file_size(Path("t.img")), document::kImageSize);
  // Without this the image of the successful build would still be there, and the checks below that
  // nothing was written would fail.
  fs::remove(Path("t.img"));
  for (const char* command : {"build t.txt -o t.img -Werror", "pack t.txt -o t.img -Werror", "text t.txt -o t.img -Werror"}) {
    r = Run(command);
    EXPECT_EQ(r.Code, 1) << command;
    EXPECT_EQ(r.Err, warnings + "mkissue: 2 warnings, treated as errors (-Werror); nothing written\n") << command;
    EXPECT_FALSE(fs::exists(Path("t.img"))) << command;
  }
  r = Run("build t.txt -o t.img --strict");
  EXPECT_EQ(r.Code, 1);
  EXPECT_EQ(r.Err.substr(0, 11), "t.txt:1:3: ");
  EXPECT_FALSE(fs::exists(Path("t.img")));
}

// Errors and warnings come in the order of the source's lines, and the
// count of both ends a failed build; faults beyond the list are counted.
TEST_F(Publisher, AFailedBuildListsItsMessagesInLineOrderAndCountsThem) {
  Write("t.txt", "A \u201Cq.\n{b}x ~\nfine\nbad {zz}\n");
  Result r = Run("build t.txt -o t.img");
  EXPECT_EQ(r.Code, 1);
  EXPECT_EQ(r.Err,
            "t.txt:1:3: warning: U+201C \u201C has no code page 437 form; written as '\"' (once)\n"
            "t.txt:2:6: a \"~\" cannot stand in a text line: byte 126 is the page mark (write {~} for one)\n"
            "t.txt:4:5: unknown markup {zz}\n"
            "mkissue: 2 errors, 1 warning; nothing written\n");
  std::string many;
  // Each of the 60 lines holds one fault. With 10 reported as not listed, 50 are listed, while the
  // closing count still gives all 60.
  for (int i = 0; i < 60; ++i) many += "a~\n";
  Write("t.txt", many);
  r = Run("build t.txt -o t.img");
  EXPECT_NE(r.Err.find("mkissue: t.txt: and 10 more faults, not listed\nmkissue: 60 errors; nothing written\n"),
            std::string::npos)
      << r.Err;
  EXPECT_FALSE(fs::exists(Path("t.img")));
}

TEST_F(Publisher, ControlBytesOfTheSourceAreShownEscaped) {
  struct Case {
    std::string Source, Err;
  } cases[] = {
      {"@pic\x1b[2J\x1b[31mture ansi\nx\n",
       "t.txt:1:1: unknown directive @pic\\x1B[2J\\x1B[31mture (write @@ for a line that begins with @)\n"},
      {"x {\x1b[31m}\n", "t.txt:1:3: unknown markup {\\x1B[31m}\n"},
      {"x {a\rb}\n", "t.txt:1:3: unknown markup {a\\x0Db}\n"},
      {"x {\xC2\x9B" "2J}\n", "t.txt:1:3: unknown markup {\\u009B2J}\n"},
  };
  for (const Case& c : cases) {
    Write("t.txt", c.Source);
    Result r = Run("build t.txt -o t.img");
    EXPECT_EQ(r.Code, 1);
    EXPECT_EQ(r.Err, c.Err + "mkissue: 1 error; nothing written\n");
  }
}

TEST_F(Publisher, OutputToAFifoADeviceOrALinkNeverReplacesTheNode) {
  // The comma runs the build before the file is read. These bytes are the reference for every kind
  // of output below; the size check on the next line stands in for a check of the exit code.
  const std::string image = (Run("build " + fixture_ + " -o a.img"), Read(Path("a.img")));
  ASSERT_EQ(image.size(), document::kImageSize);
  // A FIFO is written into, and stays a FIFO.
  ASSERT_EQ(mkfifo(Path("pipe").c_str(), 0600), 0);
  // cat ends when the tool closes the FIFO; the shell waits for it.
  std::string cmd = "cd " + dir_.string() + " && { cat pipe > got & } && " + Tool() + " build " + fixture_ +
                    " -o pipe && wait $!";
  // The reader has to be started first and in the background, since opening a FIFO for writing
  // blocks until its other end is open. A failure of the tool or of cat comes through as a status
  // other than 0.
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  struct stat st;
  ASSERT_EQ(lstat(Path("pipe").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_EQ(Read(Path("got")), image);
  // A device the user names: standard output through a pipe.
  ASSERT_EQ(std::system(("cd " + dir_.string() + " && " + Tool() + " build " + fixture_ +
                         " -o /dev/fd/1 | cat > piped").c_str()),
            0);
  // A pipeline's status is that of its last command, cat, so it is this comparison that shows the
  // tool wrote the whole image.
  EXPECT_EQ(Read(Path("piped")), image);

  // A link: its target is written, the link stays.
  Write("target.img", "old");
  // The link stores a relative name, which is resolved from the link's own folder and so means the
  // target.img beside it.
  fs::create_symlink("target.img", Path("link.img"));
  Result r = Run("build " + fixture_ + " -o link.img");
  EXPECT_EQ(r.Code, 0) << r.Err;
  EXPECT_TRUE(fs::is_symlink(Path("link.img")));
  EXPECT_EQ(Read(Path("target.img")), image);
  fs::create_symlink("nowhere.img", Path("dangling.img"));
  r = Run("build " + fixture_ + " -o dangling.img");
  EXPECT_EQ(r.Code, 1);
  EXPECT_EQ(r.Err, "mkissue: dangling.img: a symbolic link to nothing (name the file itself)\n");
  // is_symlink looks at the link itself; exists follows it and would give false for a dangling
  // link whether or not it was still there.
  EXPECT_TRUE(fs::is_symlink(Path("dangling.img")));
  EXPECT_FALSE(fs::exists(Path("nowhere.img")));
  fs::create_directory(Path("folder"));
  r = Run("build " + fixture_ + " -o folder");
  EXPECT_EQ(r.Err, "mkissue: folder: a folder\n");
}

TEST_F(Publisher, StatsGiveWordsTheWidestLineAndEachSection) {
  // Section One has 3 + 2 + 2 + 2 = 9 words: neither the -C- prefix nor the program marker counts.
  // Section Two has 1 + 2 = 3, the picture's words left out. The margin of 10 leaves 70 of 80
  // columns. The last line, 73 wide, breaks at its blank into "x" and 71 y's, so Two has 4 lines,
  // and the rows of 75 and 71 columns are the two cut on screen.
  Write("t.txt",
        "@margin 10\n@section One\naa bb, cc\n{b}dd{/b} ee\n-C-ff gg\n[X:prog]hh ii\n"
        "@section Two\n@picture plain\nno words here\n@end\n"
        "{literal}" + std::string(75, 'w') + "\n" +
        "x " + std::string(71, 'y') + "\n");
  Result r = Run("stats t.txt");
  ASSERT_EQ(r.Code, 0) << r.Err;
  // The lines: 5 text lines and a picture, the last wrapped into two rows.
  for (const char* line : {"words          12\n", "widest line    75 columns, line 6 (70 visible beside the margin of 10)\n",
                           "wrapped        1 source lines\n", "cut on screen  2 text lines wider than 70 columns\n",
                           "sections       2\n", "   1 One: 4 lines, 9 words (from line 1)\n",
                           "   2 Two: 4 lines, 3 words (from line 5)\n"})
    EXPECT_NE(r.Out.find(line), std::string::npos) << line << r.Out;
  ASSERT_EQ(Run("build t.txt -o t.img").Code, 0);
  r = Run("stats t.img");
  EXPECT_NE(r.Out.find("wrapped        unknown (an image)\n"), std::string::npos) << r.Out;
}

TEST_F(Publisher, PackWithWritesAFolderAndWarnsForWhatItDoesNotCarry) {
  Write("hello", "#!/bin/sh\necho hi\n");
  // The execute permission is set so that the check on zine/hello can show that packing keeps it.
  fs::permissions(Path("hello"), fs::perms::owner_all);
  Write("t.txt", "[X:hello]Run hello\n[X -P:other 1]Run other\n");
  Result r = Run("pack t.txt -o zine --with hello --reader " + std::string(MAG_BIN_DIR) + "/reader");
  EXPECT_EQ(r.Code, 0) << r.Err;
  EXPECT_EQ(r.Err,
            "t.txt:2:7: warning: the program other is neither beside the source, beside mkissue nor on PATH: the "
            "reader will not find it there\n"
            "t.txt:2:7: warning: the program other is not carried by the packed program (add --with other)\n"
            "mkissue: 2 warnings; written zine\n");
  EXPECT_EQ(Read(Path("zine/hello")), Read(Path("hello")));
  EXPECT_EQ(access(Path("zine/hello").c_str(), X_OK), 0);
  EXPECT_EQ(access(Path("zine/zine").c_str(), X_OK), 0);
  // The folder holds a program of its own name, and dump can read the issue's text back out of it.
  EXPECT_NE(Run("dump zine/zine").Out.find("[X:hello]Run hello"), std::string::npos);
  r = Run("pack t.txt -o t.img --with");
  EXPECT_EQ(r.Code, 2);
}

TEST_F(Publisher, UnpackGivesAnsiArtBackAndKeepsLongLinesWhole) {
  const std::string shipped = std::string(MAG_SOURCE_DIR) + "/issue/issue.txt";
  // The \\e here is a backslash and an e in the source text, not an ESC byte. The last line is 50
  // + 1 + 50 = 101 columns, too wide for the screen, so it returns to the same bytes only if
  // unpack leaves it unbroken.
  Write("t.txt", "@picture ansi\n\\e[1;33;44mAB\\e[0m  C\n\\e[5;31mxy\n@end\n@picture cells\n07:a*2 07:a\n@end\n"
                 "@wrap off\n" + std::string(50, 'w') + " " + std::string(50, 'v') + "\n");
  // The order matters: u.txt is overwritten in each round, and the check after the loop needs the
  // one unpacked from t.txt.
  for (const std::string& source : {shipped, Path("t.txt")}) {
    ASSERT_EQ(Run("build " + source + " -o a.img").Code, 0);
    ASSERT_EQ(Run("unpack a.img -o u.txt").Code, 0);
    ASSERT_EQ(Run("build u.txt -o b.img").Code, 0);
    EXPECT_EQ(Read(Path("b.img")), Read(Path("a.img"))) << source;
  }
  std::string unpacked = Read(Path("u.txt"));
  // One block of ANSI art, a sequence only where the colour changes, also across lines.
  EXPECT_NE(unpacked.find("@picture ansi\n\\e[0;1;33;44mAB\\e[0;37;40m  C\n\\e[0;5;31;40mxy\n\\e[0;37;40maaa\n@end\n"),
            std::string::npos)
      << unpacked;
}

TEST_F(Publisher, StylesDrawsEachMenuStyleInItsColours) {
  Result r = Run("styles");
  ASSERT_EQ(r.Code, 0);
  std::istringstream in(r.Out);
  std::vector<std::string> rows;
  for (std::string row; std::getline(in, row);) rows.push_back(row);
  // Each style takes two rows, so style n begins at 2 * (n - 1): style 48 at row 94. This must be
  // an ASSERT, as the indexes below would otherwise run past the end of a short list.
  ASSERT_EQ(rows.size(), 100u);
  // Style 1: white on blue, the bar black on cyan, bars shaded from light to solid.
  EXPECT_EQ(rows[0].find("\x1b[0;97;44m\u2591\u2591\u2591\u2591\u2591\u2591\u2591\u2591\u2591\u2591\u2591\u2592"), 0u)
      << rows[0];
  EXPECT_NE(rows[0].find("@menustyle 1 "), std::string::npos);
  EXPECT_NE(rows[1].find("\x1b[0;30;46m            Selected section"), std::string::npos) << rows[1];
  // Style 48: white on brown, the bar black on yellow, solid bars.
  EXPECT_EQ(rows[94].rfind("\x1b[0;97;43m", 0), 0u) << rows[94];
  EXPECT_NE(rows[94].find("\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588"
                          "\u2588\u2588\u2588\u2588\u2588\x1b[0;93;43m"),
            std::string::npos)
      << rows[94];
  // 103 is the bright yellow background; the dark one, 43, is what the menu's brown uses above.
  EXPECT_NE(rows[95].find("\x1b[0;30;103m"), std::string::npos) << rows[95];
}

}  // namespace

TEST_F(Publisher, StandardOutputThatCannotBeWrittenIsAnError) {
  // /dev/full takes nothing: every command writing to standard output must
  // say so and fail, short texts (buffered until the end) and long alike.
  for (const std::string& args : {"dump " + fixture_, "stats " + fixture_, std::string("styles"),
                                 std::string("--help"), std::string("--version"), std::string("build --help")}) {
    std::string err = Path("stderr");
    int status = std::system((Tool() + " " + args + " >/dev/full 2>" + err).c_str());
    // std::system returns a wait status, not the exit code, so it has to be decoded; a tool killed
    // by a signal fails here too.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << args << ": " << status;
    EXPECT_EQ(ReadFile(err), "mkissue: standard output: No space left on device\n") << args;
  }
}
