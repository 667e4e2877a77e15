// A document like a real issue for the benchmarks: a margin, phrases,
// emphasis, tabs, picture lines and some long lines, in two chunks.
#pragma once

#include <string>

#include "test_issue.h"

namespace viewerbench {

inline viewertest::TestIssue SampleIssue(int lines) {
  viewertest::TestIssue t;
  t.Title = "Benchmark Issue";
  t.Phrases = {{127, "the "}, {128, "and "}, {129, "ing"}, {130, "tion"}, {131, "Reader"}};
  t.InfoLines = {"A benchmark issue"};
  const std::string words =
      "Lorem ipsum dolor sit amet, \x7F" "consectetur \x80" "adipiscing elit, sed do eiusmod "
      "tempor incididunt ut labore et dolore magna aliqua.";
  for (int i = 1; i <= lines; ++i) {
    std::string line;
    switch (i % 9) {
      case 0: line = ""; break;
      case 1: line = std::string("\x1B\x1F\xCD\x40\x1E*\x05\x1F\xCD\x0B", 10); break;
      case 2: line = "\x06" "Heading " + std::to_string(i) + "\x05"; break;
      case 3: line = "\t" + words.substr(0, 60); break;
      case 4: line = words + " \x10" "more\x11 " + words.substr(0, 80); break;  // past column 80
      default: line = words.substr(size_t(i % 20), 64) + "\x83\x82"; break;
    }
    t.Lines.push_back(line);
  }
  t.Sections = {{"Start", 1}};
  int firstChunkBytes = 0;
  for (int n = 0; n < lines; ++n) {
    firstChunkBytes += int(t.Lines[size_t(n)].size()) + 1;
    if (firstChunkBytes > 64000) {
      t.FirstChunkLastLine = uint16_t(n);
      break;
    }
  }
  return t;
}

}  // namespace viewerbench
