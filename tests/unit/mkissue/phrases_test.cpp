// Phrase coding: the fewest stored bytes, prefixes the reader tests kept as
// they are, and a table that never changes what a line means.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "phrases.h"

namespace mkissue {
namespace {

TEST(Phrases, OptimalParseBeatsGreedyLongestMatch) {
  PhraseIndex table({"ab", "bcde"});
  // Greedy takes "ab" and then needs c, d, e; the best is a + "bcde".
  EXPECT_EQ(EncodeGreedy("abcde", table), std::string("\x7F" "cde"));
  EXPECT_EQ(EncodeOptimal("abcde", table), std::string("a\x80"));
  EXPECT_EQ(ExpandPhrases(EncodeOptimal("abcde", table), table.Phrases()), "abcde");
}

// The fewest bytes any split of s into bytes and phrases can take.
int BruteForce(const std::string& s, size_t at, const std::vector<std::string>& phrases) {
  if (at == s.size()) return 0;
  int best = 1 + BruteForce(s, at + 1, phrases);
  for (const std::string& p : phrases)
    if (s.compare(at, p.size(), p) == 0) best = std::min(best, 1 + BruteForce(s, at + p.size(), phrases));
  return best;
}

TEST(Phrases, OptimalParseMatchesBruteForce) {
  std::mt19937 rng(7);
  auto word = [&](int minLen, int maxLen) {
    std::string w(size_t(std::uniform_int_distribution<int>(minLen, maxLen)(rng)), 'a');
    for (char& c : w) c = char('a' + std::uniform_int_distribution<int>(0, 2)(rng));
    return w;
  };
  for (int round = 0; round < 300; ++round) {
    std::vector<std::string> phrases;
    for (int k = 0; k < 6; ++k) {
      std::string p = word(2, 6);
      if (std::find(phrases.begin(), phrases.end(), p) == phrases.end()) phrases.push_back(p);
    }
    PhraseIndex table(phrases);
    std::string text = word(0, 14);
    std::string stored = EncodeOptimal(text, table);
    ASSERT_EQ(int(stored.size()), BruteForce(text, 0, phrases)) << text;
    ASSERT_EQ(ExpandPhrases(stored, phrases), text);
    ASSERT_LE(stored.size(), EncodeGreedy(text, table).size());
  }
}

TEST(Phrases, PrefixesTheReaderTestsStayPlain) {
  PhraseIndex table({"-C-S", "-C", "[X", "X -P", "o]Ru", "Run", "-C-"});
  struct Case {
    std::string Text;
    std::string PlainPrefix;
  } cases[] = {
      {"-C-Screen", "-C-"},
      {"[X -P:demo]Run it", "[X -P:demo]"},
      {"[X:do]Run", "[X:do]"},
  };
  for (const Case& c : cases) {
    std::string stored = EncodeOptimal(c.Text, table);
    EXPECT_EQ(stored.substr(0, c.PlainPrefix.size()), c.PlainPrefix) << c.Text;
    EXPECT_EQ(ExpandPhrases(stored, table.Phrases()), c.Text);
  }
  // Elsewhere the same bytes may be coded.
  EXPECT_EQ(EncodeOptimal("x-C-S", table).size(), 2u);
  EXPECT_EQ(EncodeGreedy("-C-Screen", table).substr(0, 3), "-C-");
}

TEST(Phrases, ChosenTableIsFullOrderedAndHoldsOnlyPlainBytes) {
  std::vector<std::string> lines = {
      "The {b}quick{/b} brown fox jumps over the lazy dog.",
      "the\tthe\tthe\tthe~the~the\x0C" "the\x06the\x05",
      "-C-the the the the",
      "[X -P:the]the the the",
      "",
      "x",
  };
  for (int i = 0; i < 50; ++i) lines.push_back("Line " + std::to_string(i) + " of the text, with the same words again.");
  std::vector<std::string_view> views(lines.begin(), lines.end());
  std::vector<std::string> table = ChoosePhrases(views);
  ASSERT_EQ(table.size(), size_t(kPhraseCount));
  for (size_t i = 0; i < table.size(); ++i) {
    EXPECT_GE(table[i].size(), 2u);
    EXPECT_LE(table[i].size(), 6u);
    if (i > 0) {
      EXPECT_LE(table[i].size(), table[i - 1].size());
    }
    for (char c : table[i]) EXPECT_TRUE(PhraseByte(uint8_t(c))) << int(uint8_t(c));
    EXPECT_EQ(std::count(table.begin(), table.end(), table[i]), 1) << table[i];
  }
  PhraseIndex index(table);
  size_t text = 0, stored = 0;
  for (const std::string& line : lines) {
    std::string s = EncodeOptimal(line, index);
    EXPECT_EQ(ExpandPhrases(s, table), line);
    text += line.size();
    stored += s.size();
  }
  EXPECT_LT(stored * 2, text);  // the repeated words take well under half
}

}  // namespace
}  // namespace mkissue

namespace mkissue {
namespace {

TEST(Phrases, NoPhraseBeyondColumn80OfTheWindow) {
  PhraseIndex table({"ab"});
  // With margin 8 the text starts in column 9: byte k (0-based) is in column 9 + k.
  std::string text(70, '.');
  text += "ababab";  // columns 79..84
  std::string stored = EncodeOptimal(text, table, 8);
  EXPECT_EQ(stored, std::string(70, '.') + "\x7F" "abab");
  EXPECT_EQ(EncodeGreedy(text, table, 8), stored);
  // Emphasis codes and the page mark take no column, a tab takes eight.
  EXPECT_EQ(EncodeOptimal("\x06~\tab", table, 70), "\x06~\t\x7F");
  EXPECT_EQ(EncodeOptimal("\x06~\tab", table, 72), "\x06~\tab");
  // A screen-only prefix is not part of the layout.
  EXPECT_EQ(EncodeOptimal("-C-" + std::string(69, '.') + "ab", table, 9), "-C-" + std::string(69, '.') + "\x7F");
  EXPECT_EQ(EncodeOptimal(text, table).size(), 73u);  // without a margin, anywhere
}

}  // namespace
}  // namespace mkissue

namespace mkissue {
namespace {

// Every string of up to six letters of a small alphabet, looked up in
// tables of many sizes, against a plain search of the list.
TEST(PhraseIndex, FindsWhatAPlainSearchFinds) {
  std::mt19937 rng(11);
  std::vector<std::string> all;
  for (int len = 1; len <= 6; ++len) {
    std::string s(size_t(len), 'a');
    std::function<void(size_t)> each = [&](size_t at) {
      if (at == s.size()) return all.push_back(s);
      for (char c : {'a', 'b', 'c', ']'}) {
        s[at] = c;
        each(at + 1);
      }
    };
    each(0);
  }
  for (size_t size : {size_t(1), size_t(7), size_t(300), size_t(4000)}) {
    std::vector<std::string> phrases;
    for (size_t k = 0; k < size; ++k) phrases.push_back(all[rng() % all.size()]);  // repeats too
    PhraseIndex index(phrases);
    for (const std::string& s : all) {
      int want = -1;
      bool starts = false;
      for (size_t k = 0; k < phrases.size(); ++k) {
        if (phrases[k].size() < 2) continue;
        if (want < 0 && phrases[k] == s) want = int(k);
        starts |= phrases[k].compare(0, s.size(), s) == 0;
      }
      const uint8_t* p = reinterpret_cast<const uint8_t*>(s.data());
      ASSERT_EQ(index.Find(p, int(s.size())), want) << s << " in " << size;
      if (s.size() < 2) continue;
      int probe = index.Probe(PhraseIndex::KeyOf(p, int(s.size())));
      if (s.size() == 2) {
        ASSERT_EQ(index.ProbePair(p[0], p[1]), probe) << s;
      }
      ASSERT_EQ(probe == PhraseIndex::kNoPhrase, !starts) << s << " in " << size;
      if (starts) {
        ASSERT_EQ(probe, want < 0 ? PhraseIndex::kPrefixOnly : want) << s;
      }
    }
  }
}

// The shipped issue's image, byte for byte as the tool made it before its
// phrase index was rewritten for speed (the figures come from that earlier
// tool, run on today's source).  When the source changes they no longer
// apply: take them again from a tool built before the rewrite.
TEST(PhraseIndex, ShippedIssueImageIsUnchanged) {
  auto fnv = [](const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    uint64_t h = 0xcbf29ce484222325u;
    for (int c; f && (c = std::fgetc(f)) != EOF;) h = (h ^ uint64_t(c)) * 0x100000001b3u;
    if (f) std::fclose(f);
    return h;
  };
  const std::string source = std::string(MAG_SOURCE_DIR) + "/issue/issue.txt";
  if (fnv(source) != 0x5ede16c3237c392au) GTEST_SKIP() << "the shipped issue's source has changed";
  const std::string image = testing::TempDir() + "shipped.img";
  std::string cmd = std::string(MAG_BIN_DIR) + "/mkissue build " + source + " -o " + image + " >/dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  EXPECT_EQ(fnv(image), 0x84a973db9e379a8au);
}

}  // namespace
}  // namespace mkissue
