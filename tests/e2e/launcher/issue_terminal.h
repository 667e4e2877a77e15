// A test that runs the real reader in tmux on an issue it builds itself, in a
// folder of its own.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <string>

#include "tmux.h"

class IssueInTerminal : public ::testing::Test {
 protected:
  std::string Dir;

  void SetUp() override {
    char tmpl[] = "/tmp/launchtermXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    Dir = tmpl;
  }
  void TearDown() override { std::system(("rm -rf " + testsupport::ShellQuote(Dir)).c_str()); }

  virtual std::string Title() const = 0;

  // Builds an issue from source lines; returns the image's path.
  std::string Issue(const std::string& body) {
    using testsupport::ShellQuote;
    std::string src = Dir + "/issue.txt", img = Dir + "/issue.img";
    std::ofstream(src) << "@title " << Title() << "\n@margin 0\n@phrases off\n" << body;
    // Warnings (a program the issue names that is not there) go to stderr and are
    // expected here; a failed build leaves no image.
    std::remove(img.c_str());
    std::string out = testsupport::RunCapture(ShellQuote(testsupport::BinPath("mkissue")) +
                                              " build " + ShellQuote(src) + " -o " +
                                              ShellQuote(img) + " 2>/dev/null");
    EXPECT_EQ(out, "");
    EXPECT_TRUE(std::ifstream(img).good()) << "mkissue built no image from " << src;
    return img;
  }
  std::string Reader() { return testsupport::ShellQuote(testsupport::BinPath("reader")); }
  static std::string Trimmed(const std::string& s) {
    size_t b = s.find_last_not_of(' ');
    return b == std::string::npos ? "" : s.substr(0, b + 1);
  }
};
