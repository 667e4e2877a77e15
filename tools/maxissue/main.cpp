// Writes the largest issue image the format holds: 16,800 lines in 56
// sections, both chunks filled to within a few hundred bytes, every kind of
// line, and varied words so that searching and decoding it measure something.
// The same image comes out on every run.
//
//   maxissue OUTPUT
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "document/image.h"

namespace {

using document::DocumentHeader;
using document::kChunkSize;
using document::kHeaderSize;
using document::kImageSize;
using Bytes = std::string;  // code page 437 bytes

constexpr int kLines = document::kMaxLines;
constexpr int kSections = document::kMaxSections;
constexpr int kFirstChunkLines = kLines / 2;
constexpr size_t kSlack = 120;  // bytes each chunk is left short of full

// A splitmix64 generator: a counter stepped by a fixed odd constant, whose value is then mixed.
// The whole sequence follows from the starting State, so adding, dropping or reordering a single
// draw changes everything generated after it.
struct Random {
  uint64_t State;
  uint64_t Next() {
    uint64_t z = (State += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Gives 0 to n - 1. n must be positive, since 0 would divide by zero.
  int Below(int n) { return int(Next() % uint64_t(n)); }
  bool Chance(int percent) { return Below(100) < percent; }
};

// Words start with a lower-case letter, which Prose relies on to make capitals, and hold only
// bytes below 127, which Encode requires.
const char* const kWords[] = {
    "the", "of", "and", "to", "in", "is", "that", "for", "it", "as", "with", "was", "on", "be",
    "by", "this", "are", "from", "or", "an", "which", "not", "but", "all", "they", "one", "you",
    "can", "has", "more", "when", "will", "their", "there", "into", "only", "other", "these",
    "program", "memory", "screen", "printer", "keyboard", "display", "section", "article",
    "magazine", "issue", "reader", "column", "window", "colour", "scheme", "disk", "file",
    "directory", "drive", "command", "switch", "option", "menu", "cursor", "character", "line",
    "page", "text", "search", "output", "buffer", "segment", "offset", "register", "interrupt",
    "vector", "handler", "routine", "procedure", "function", "variable", "constant", "pointer",
    "record", "array", "string", "integer", "byte", "word", "compiler", "assembler", "linker",
    "debugger", "editor", "utility", "shareware", "software", "hardware", "adapter", "monitor",
    "modem", "terminal", "network", "bulletin", "board", "subscriber", "publisher", "editorial",
    "letters", "review", "tutorial", "listing", "example", "shortcut", "technique", "secret",
    "trick", "trouble", "solution", "question", "answer", "reply", "release", "version",
    "upgrade", "install", "configure", "expanded", "extended", "conventional", "resident",
    "swap", "overlay", "graphics", "palette", "pixel", "mode", "resolution", "speed", "timer",
    "clock", "tick", "benchmark", "faster", "slower", "smaller", "larger", "quickly", "carefully",
    "simply", "usually", "never", "always", "often", "sometimes", "again", "below", "above",
    "before", "after", "between", "through", "without", "against", "during", "under", "about",
    "every", "each", "first", "last", "next", "previous", "whole", "empty", "full", "free",
    "busy", "ready", "careful", "clever", "simple", "complex", "useful", "popular", "famous",
    "ordinary", "strange", "hidden", "visible", "bright", "dark", "blue", "green", "cyan", "red",
    "magenta", "brown", "grey", "yellow", "white", "black", "write", "read", "send", "receive",
    "print", "show", "hide", "open", "close", "save", "load", "run", "start", "stop", "wait",
    "press", "choose", "select", "find", "repeat", "change", "move", "scroll", "jump", "return",
    "leave", "enter", "escape", "tab", "space", "shift", "control", "alternate", "function",
    "number", "letter", "digit", "sign", "price", "dollar", "month", "year", "winter", "summer",
    "spring", "autumn", "morning", "evening", "friend", "author", "people", "machine", "office",
    "school", "library", "garden", "kitchen", "village", "harbour", "mountain", "river",
    "journey", "story", "history", "future", "language", "pascal", "basic", "forth", "logic",
};
const char* const kSyllables[] = {"ka", "mor", "tel", "vin", "dra", "sel", "pon", "quis", "ber",
                                  "lan", "tri", "gos", "fen", "wal", "zu",  "pri", "ost", "nek",
                                  "har", "bel", "cor", "dim", "ex",  "lum", "rad", "sto", "ven"};
constexpr int kWordCount = int(sizeof kWords / sizeof kWords[0]);
constexpr int kSyllableCount = int(sizeof kSyllables / sizeof kSyllables[0]);

// Candidate phrases, most useful first; the first 128 distinct ones make the
// table, stored from the longest to the shortest.
const char* const kPhraseCandidates[] = {
    " the ", "tion", " and ", "ing ", " of ", " to ", " in ", "the ", "er ", "ed ", " is ",
    " that", " for ", "ation", " with", " from", " this", "ment", "ress", "ence", "ter", "ing",
    "ent", "ere", "ave", "ver", "all", "ith", "her", "ome", "ous", "ould", "ight", "ally", "ines",
    "ory", "ble", "ect", "ord", "ram", "ous ", "es ", "s ", "e ", "t ", "d ", "y ", "n ", "r ",
    ", ", ". ", "th", "he", "in", "er", "an", "re", "on", "at", "en", "nd", "ti", "es", "or",
    "te", "of", "ed", "is", "it", "al", "ar", "st", "to", "nt", "ng", "se", "ha", "as", "ou",
    "io", "le", "ve", "co", "me", "de", "hi", "ri", "ro", "ic", "ne", "ea", "ra", "ce", "li",
    "ch", "ll", "be", "ma", "si", "om", "ur", "ca", "el", "ta", "la", "ns", "di", "fo", "ho",
    "pe", "ec", "pr", "no", "ct", "us", "ac", "ot", "il", "tr", "ly", "nc", "et", "ut", "ss",
    "so", "rs", "un", "lo", "wa", "ge", "ie", "wh", "ee", "wi", "em", "ad", "ol", "rt", "po",
    "we", "na", "ul", "ni", "ts", "mo", "ow", "pa", "im", "mi", "ai", "sh", "ir", "su", "id",
};

// The 128 phrases take the codes 127 to 254. Encode writes these codes and main stores the phrases
// in the same order, so the order must not change between the two.
struct PhraseBook {
  std::vector<Bytes> Phrases;  // index = code - 127
};

PhraseBook MakePhrases() {
  PhraseBook book;
  for (const char* c : kPhraseCandidates) {
    if (book.Phrases.size() == 128) break;
    // A repeated candidate would waste a code, because Encode takes the first of two equal
    // phrases.
    if (std::find(book.Phrases.begin(), book.Phrases.end(), c) == book.Phrases.end())
      book.Phrases.push_back(c);
  }
  // main writes 128 table entries without looking at the size, so a shorter list has to stop the
  // run here.
  if (book.Phrases.size() != 128) {
    std::fprintf(stderr, "maxissue: only %zu phrases\n", book.Phrases.size());
    std::exit(1);
  }
  // The stable sort keeps phrases of one length in candidate order, so the table is the same with
  // every standard library.
  std::stable_sort(book.Phrases.begin(), book.Phrases.end(),
                   [](const Bytes& a, const Bytes& b) { return a.size() > b.size(); });
  return book;
}

// Greedy longest-phrase coding of ordinary text (bytes below 127 only).
Bytes Encode(const PhraseBook& book, const Bytes& text) {
  Bytes out;
  for (size_t i = 0; i < text.size();) {
    int best = -1;
    // Starting at 1 means that only phrases of two bytes or more are taken; a code for a single
    // byte would save nothing. With " the " as phrase 0, "a the b" becomes three bytes: a, 127, b.
    size_t bestLength = 1;
    for (size_t k = 0; k < book.Phrases.size(); ++k) {
      const Bytes& p = book.Phrases[k];
      // Near the end of the text compare sees only the bytes that remain, so a phrase running past
      // the end does not match.
      if (p.size() > bestLength && text.compare(i, p.size(), p) == 0) {
        best = int(k);
        bestLength = p.size();
      }
    }
    if (best >= 0) {
      out += char(127 + best);
      i += bestLength;
    } else {
      out += text[i++];
    }
  }
  return out;
}

// Holds the one random sequence and the phrase table that all the line makers share.
class Writer {
 public:
  explicit Writer(uint64_t seed) : rnd_{seed}, book_(MakePhrases()) {}

  std::string Word() {
    if (rnd_.Chance(85)) return kWords[rnd_.Below(kWordCount)];
    std::string w;
    // Two or three syllables make a word that is mostly absent from the list, so the text is not
    // limited to a fixed vocabulary.
    for (int n = 2 + rnd_.Below(2); n > 0; --n) w += kSyllables[rnd_.Below(kSyllableCount)];
    return w;
  }

  // A sentence-like text whose stored form takes at most budget bytes.
  Bytes Prose(size_t budget, bool capital, size_t maxText = 180) {
    std::string text;
    Bytes stored;
    // At most 40 words are tried. The last text that fitted is what is returned, and that is empty
    // when even the first word is over the budget.
    for (int guard = 0; guard < 40; ++guard) {
      std::string word = Word();
      if (text.empty() && capital) word[0] = char(word[0] - 'a' + 'A');
      std::string next = text.empty() ? word : text + (rnd_.Chance(8) ? ", " : " ") + word;
      // The whole text is coded again for each word, because a phrase can span the join: the space
      // before the new word may belong to a longer match than it did alone.
      Bytes coded = Encode(book_, next);
      if (coded.size() > budget || next.size() > maxText) break;
      text = next;
      stored = coded;
    }
    return stored;
  }

  // Returned by reference so that callers advance this sequence; a copy would repeat the same
  // draws.
  Random& Rnd() { return rnd_; }
  const PhraseBook& Book() const { return book_; }

 private:
  Random rnd_;
  PhraseBook book_;
};

// Run fields, each a value stored as one byte or as the escape 0, 0, s.
void AppendFields(Random& rnd, const std::vector<uint8_t>& values, Bytes& out) {
  std::vector<Bytes> fields(values.size());
  // Goes from the last field to the first, because whether a zero may stand as it is depends on
  // how the field after it was stored.
  for (size_t i = values.size(); i-- > 0;) {
    uint8_t v = values[i];
    // A plain 0 before a field that starts with 0 would read as the start of an escape. For the
    // values 0, 0, 5 the second zero may stay plain, but the first must be escaped, giving for
    // instance 0, 0, '0', 0, 5.
    bool nextStartsWithZero = i + 1 < values.size() && fields[i + 1][0] == 0;
    // Pairs of a value and its selector: 9 and '1', 10 and '2', 26 and '4', 27 and '5'. The
    // literals are split because a digit directly after a hex escape would be read as part of it.
    const char* escapes = "\x09" "1" "\x0a" "2" "\x1a" "4" "\x1b" "5";
    char selector = 0;
    // 13 ends a stored line, so it can never stand plain. The other escapes below are a matter of
    // chance, except for a zero before a zero, so that both forms occur in the image.
    if (v == 13) selector = '3';
    else if (v == 0 && (nextStartsWithZero || rnd.Chance(30))) selector = rnd.Chance(50) ? '0' : '9';
    else
      for (int k = 0; k < 4; ++k)
        if (v == uint8_t(escapes[2 * k]) && rnd.Chance(50)) selector = escapes[2 * k + 1];
    // Built from a list of characters, since a string literal starting with a zero byte would give
    // an empty string.
    fields[i] = selector ? Bytes{char(0), char(0), selector} : Bytes(1, char(v));
  }
  for (const Bytes& f : fields) out += f;
}

// A picture line: a frame-like row of runs, 80 columns wide.
Bytes Picture(Random& rnd, bool withAttr) {
  // The characters include 0, 9, 10, 13, 26 and 27, so that every selector of AppendFields has a
  // value to stand for.
  static const uint8_t kChars[] = {219, 178, 177, 176, 196, 205, 32, '*', 13, 0, 26, 27, 9, 10, 1};
  static const uint8_t kAttrs[] = {0x1F, 0x4E, 0x07, 0x70, 0x09, 0x0A, 0x1B, 0x00, 0x0D, 0x1A, 0x2F};
  std::vector<uint8_t> values;
  int width = 0;
  while (width < 80) {
    // Each run is at least one column and is cut to what remains, so the widths add up to exactly
    // 80 and the loop ends.
    int count = std::min(80 - width, 1 + rnd.Below(rnd.Chance(20) ? 30 : 12));
    if (rnd.Chance(5)) count = std::min(80 - width, 13);  // a count that must be escaped
    if (withAttr) values.push_back(kAttrs[rnd.Below(int(sizeof kAttrs))]);
    values.push_back(kChars[rnd.Below(int(sizeof kChars))]);
    values.push_back(uint8_t(count));
    width += count;
  }
  // The first byte tells the two forms apart: 27 for runs of attribute, character and count, 0 for
  // runs of character and count. Twelve columns of 219 in attribute 0x1F are stored as 27, 0x1F,
  // 219, 12.
  Bytes line(1, char(withAttr ? 27 : 0));
  AppendFields(rnd, values, line);
  return line;
}

// A literal line: box drawing and accented letters that must not be read as
// phrase codes.
Bytes Literal(Writer& w) {
  Random& rnd = w.Rnd();
  static const char* const kRows[] = {
      "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF",
      "\xC3\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC5\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xB4",
      "\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC1\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD9",
      "\xC9\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBB",
      "\xC8\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBC",
  };
  // The leading 1 marks the line as literal; what follows is stored without going through Encode.
  Bytes line(1, char(1));
  if (rnd.Chance(60)) {
    line += kRows[rnd.Below(5)];
  } else {
    std::string a = w.Word(), b = w.Word();
    // The cuts keep the padding lengths below from going under zero, which in unsigned arithmetic
    // would ask for an enormous string. "conventional" becomes "conventio" and gets no padding.
    a.resize(std::min<size_t>(a.size(), 9));
    b.resize(std::min<size_t>(b.size(), 8));
    line += "\xB3 " + a + std::string(10 - a.size() - 1, ' ') + "\xB3 " + b +
            std::string(9 - b.size() - 1, ' ') + "\xB3 caf\x82 \xAB\xFE";
  }
  return line;
}

// Lines is indexed from 0, while SectionStart holds line numbers counted from 1, in ascending
// order.
struct Plan {
  std::vector<Bytes> Lines;  // stored form without the ending 13
  std::vector<int> SectionStart;
};

Bytes MakeLine(Writer& w, int line, const Plan& plan, size_t target) {
  Random& rnd = w.Rnd();
  for (size_t i = 0; i < plan.SectionStart.size(); ++i)
    if (plan.SectionStart[i] == line) {
      // A section's first line is its heading between the codes 6 and 5, whatever the target. It
      // is not phrase-coded, which is valid because bytes below 127 stand for themselves.
      std::string title = "\x06Section " + std::to_string(i + 1) + ": " + w.Word() + "\x05";
      return title;
    }
  // Nearly half the lines are blank. Stopping at targets below 2 also keeps the bound given to
  // Below positive in the budget.
  if (target < 2 || rnd.Chance(48)) return Bytes();
  int kind = rnd.Below(100);
  // A target of 10 gives a budget of 9 to 18 bytes. Aiming above the target makes up for part of
  // what the blank lines leave unused.
  size_t budget = std::max<size_t>(2, target - 1 + rnd.Below(int(target)));
  // The tests are cumulative, so each kind's share is the difference between its limit and the one
  // before: 4 in 100 are coloured pictures, 3 plain ones, 4 literal lines, and the 70 from 30
  // upwards are ordinary prose.
  if (kind < 4) return Picture(rnd, true);
  if (kind < 7) return Picture(rnd, false);
  if (kind < 11) return Literal(w);
  if (kind < 13) return "-C-" + w.Prose(budget, true);
  if (kind < 14) {
    static const char* const kMarkers[] = {"[X -P:linedemo 40]", "[X -S:linedemo.exe 10]",
                                           "[X:linedemo]", "[X -p -s:linedemo 200 /q]"};
    return kMarkers[rnd.Below(4)] + w.Prose(budget, true);
  }
  if (kind < 15) return "~";
  if (kind < 16) return "\x0C";
  if (kind < 20) return std::string("\x09").append(w.Prose(budget, true));
  if (kind < 28) {
    // Opening and closing codes pair up by index: 6 with 5, 16 with 17, 3 with 4.
    static const char kOn[] = {6, 16, 3}, kOff[] = {5, 17, 4};
    int style = rnd.Below(3);
    // Storing the first two parts in variables fixes the order of their draws; the operands of one
    // long expression could be evaluated in another order.
    Bytes before = w.Prose(budget / 3 + 1, true, 70);
    Bytes inner = w.Prose(budget / 3 + 1, false, 70);
    return before + " " + kOn[style] + inner + kOff[style] + " " + w.Prose(budget / 3 + 1, false, 70);
  }
  if (kind < 30) return w.Prose(budget, true, 100) + "\x09" + w.Prose(budget / 2 + 1, false, 100) + "~";
  return w.Prose(budget, true);
}

// Fills both chunks with kLines lines: each line's length is aimed at what is
// left of its chunk divided among the lines still to come.
Plan MakePlan(Writer& w) {
  Plan plan;
  Random& rnd = w.Rnd();
  for (int i = 0; i < kSections; ++i)
    plan.SectionStart.push_back(i == 0 ? 1 : 1 + i * 300 + rnd.Below(50));
  for (int chunk = 0; chunk < 2; ++chunk) {
    int first = chunk == 0 ? 1 : kFirstChunkLines + 1;
    int last = chunk == 0 ? kFirstChunkLines : kLines;
    size_t left = kChunkSize - kSlack;
    double gain = 1.0;  // steers the lines' mean length onto the budget
    for (int line = first; line <= last; ++line) {
      size_t linesLeft = size_t(last - line + 1);
      // Includes this line's own 13. With 50 bytes left for three lines, two are kept for the
      // later ones and 48 may be used. Since no line takes more than its room, the subtraction
      // stays above zero once the chunk starts with a byte for every line.
      size_t room = left - (linesLeft - 1);  // every later line needs its 13
      double average = double(left) / double(linesLeft);
      Bytes stored;
      for (int tries = 0;; ++tries) {
        stored = MakeLine(w, line, plan, size_t(average * gain));
        if (stored.size() + 1 <= room && stored.size() + 1 <= 120) break;
        // After 22 attempts that do not fit, the line is left blank; its single byte always fits
        // the room.
        if (tries > 20) {
          stored.clear();
          break;
        }
      }
      left -= stored.size() + 1;
      // A line shorter than the average raises the gain and a longer one lowers it. At an average
      // of 8 bytes, a blank line adds 0.00875 and a line of 40 bytes takes off 0.04, so a single
      // line hardly moves it.
      gain += 0.01 * (average - double(stored.size() + 1)) / average;
      gain = std::clamp(gain, 0.2, 4.0);
      plan.Lines.push_back(stored);
    }
  }
  return plan;
}

template <int N>
void PutText(platform::ShortString<N>& s, const std::string& t) {
  s = std::string_view(t);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: maxissue OUTPUT\n");
    return 2;
  }
  // The fixed seed is what makes every run give the same image.
  Writer w(0x4D41584953535545ull);
  Plan plan = MakePlan(w);

  // Zeros fill whatever is not written later, such as the unused end of each chunk and of each
  // phrase entry.
  std::vector<uint8_t> image(kImageSize, 0);
  auto header = std::make_unique<DocumentHeader>();
  DocumentHeader& h = *header;
  h.ChunkCount = 2;
  h.LeftMargin = 8;
  h.StoredScheme = 3;
  PutText(h.Title, "The Largest Possible Issue");
  h.HeadingCount = 3;
  PutText(h.Headings[0], "Every line this format can hold");
  PutText(h.Headings[1], "Fifty-six sections, sixteen thousand and");
  PutText(h.Headings[2], "eight hundred lines");
  h.MenuStyle = 23;
  h.SectionCount = kSections;
  h.SectionStartCount = kSections;
  for (int i = 0; i < kSections; ++i) {
    std::string name = "Section " + std::to_string(i + 1) + ": " + w.Word() + " " + w.Word();
    // Exactly 40 characters, to have one name at the full length. The words above are drawn all
    // the same, so this replacement does not shift the sequence.
    if (i == 7) name = "A name that fills all forty characters..";
    if (name.size() > 40) name.resize(40);
    PutText(h.SectionNames[i], name);
    h.SectionStart[i] = uint16_t(plan.SectionStart[i]);
  }
  h.PhraseCoding = 1;
  h.InfoLineCount = 10;
  for (int i = 0; i < 10; ++i) {
    std::string info = "Info line " + std::to_string(i + 1) + ": " + w.Word() + " " + w.Word();
    if (i == 4) info = std::string(58, '=');
    PutText(h.InfoLines[i], info);
  }
  h.OutputRights = document::kOutputBoth;
  h.ChunkLastLine[0] = kFirstChunkLines;
  h.ChunkLastLine[1] = kLines;
  // Entry 0 holds the number of lines; the offsets start at entry 1.
  h.LineIndex[0] = kLines;

  size_t used[2] = {0, 0};
  for (int line = 1; line <= kLines; ++line) {
    int k = line <= kFirstChunkLines ? 0 : 1;
    const Bytes& stored = plan.Lines[size_t(line - 1)];
    h.LineIndex[line] = uint16_t(used[k]);
    uint8_t* chunk = image.data() + kHeaderSize + size_t(k) * kChunkSize;
    std::memcpy(chunk + used[k], stored.data(), stored.size());
    chunk[used[k] + stored.size()] = 13;
    used[k] += stored.size() + 1;
  }
  // The header is copied only now because the loop above has just filled its line index.
  std::memcpy(image.data(), &h, sizeof h);
  uint8_t* table = image.data() + kHeaderSize + 2 * kChunkSize;
  for (int i = 0; i < 128; ++i) {
    const Bytes& p = w.Book().Phrases[size_t(i)];
    // Each entry takes 7 bytes: the length, then the phrase. The longest phrases have 5 bytes, so
    // they stay inside their entry; " the " is stored as 5, its five bytes and a zero.
    table[7 * i] = uint8_t(p.size());
    std::memcpy(table + 7 * i + 1, p.data(), p.size());
  }

  char why[200];
  // The check comes before the file is opened, so a bad image leaves an existing output as it was.
  if (!document::CheckImage(image.data(), image.size(), why, sizeof why)) {
    std::fprintf(stderr, "maxissue: the image fails its check: %s\n", why);
    return 1;
  }
  std::FILE* f = std::fopen(argv[1], "wb");
  // Closing is checked as well, since buffered bytes may fail to reach the disk only then.
  if (f == nullptr || std::fwrite(image.data(), 1, image.size(), f) != image.size() ||
      std::fclose(f) != 0) {
    std::fprintf(stderr, "maxissue: cannot write %s\n", argv[1]);
    return 1;
  }
  std::printf("maxissue: %s: %d lines, chunk 1 %zu of %zu bytes, chunk 2 %zu of %zu bytes\n",
              argv[1], kLines, used[0], kChunkSize, used[1], kChunkSize);
  return 0;
}
