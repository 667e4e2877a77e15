#include "platform/terminal/keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using platform::terminal::KeyDecoder;
using platform::terminal::PcKey;

namespace {

std::vector<PcKey> Decode(const std::string& bytes, bool flush = true) {
  KeyDecoder d;
  std::vector<PcKey> out;
  d.Feed(reinterpret_cast<const uint8_t*>(bytes.data()), int(bytes.size()), out);
  if (flush) d.Flush(out);
  return out;
}

std::string Show(const std::vector<PcKey>& keys) {
  std::string s;
  char buf[16];
  for (const PcKey& k : keys) {
    snprintf(buf, sizeof buf, "%s%02X:%02X", s.empty() ? "" : " ", k.Ch, k.Scan);
    s += k.CtrlBreak ? std::string(s.empty() ? "" : " ") + "BRK" : std::string(buf);
  }
  return s;
}

struct Case {
  const char* bytes;
  const char* keys;  // "ch:scan" in hex
};

}  // namespace

TEST(KeyDecoder, PlainKeys) {
  const Case cases[] = {
      {"\r", "0D:1C"},     {"\x1b", "1B:01"},   {"\x7f", "08:0E"}, {"\b", "08:0E"},
      {"\t", "09:0F"},     {"a", "61:1E"},      {"A", "41:1E"},    {"M", "4D:32"},
      {" ", "20:39"},      {"1", "31:02"},      {"!", "21:02"},    {"0", "30:0B"},
      {"=", "3D:0D"},      {"[", "5B:1A"},      {"'", "27:28"},    {"`", "60:29"},
      {"\\", "5C:2B"},     {"/", "2F:35"},      {"}", "7D:1B"},    {"~", "7E:29"},
      {"\x01", "01:1E"},   {"\x1a", "1A:2C"},   {"\n", "0A:24"},
      {"\xc3\xa9", "82:00"},            // é typed in UTF-8 is code page 437's 82h
      {"\xe2\x96\x91", "B0:00"},        // ░
      {"\xe2\x82\xac", ""},             // € has no code page 437 character
  };
  for (const Case& c : cases) EXPECT_EQ(Show(Decode(c.bytes)), c.keys) << "bytes: " << c.bytes;
}

TEST(KeyDecoder, ExtendedKeysFromXtermStyleSequences) {
  const Case cases[] = {
      // Cursor keys in normal and application mode, with modifiers.
      {"\x1b[A", "00:48"}, {"\x1b[B", "00:50"}, {"\x1b[D", "00:4B"}, {"\x1b[C", "00:4D"},
      {"\x1bOA", "00:48"}, {"\x1bOD", "00:4B"},
      {"\x1b[1;5D", "00:73"}, {"\x1b[1;5C", "00:74"}, {"\x1b[1;2A", "00:48"}, {"\x1b[1;3B", "00:A0"},
      // Home and End in every spelling.
      {"\x1b[H", "00:47"}, {"\x1bOH", "00:47"}, {"\x1b[1~", "00:47"}, {"\x1b[7~", "00:47"},
      {"\x1b[F", "00:4F"}, {"\x1bOF", "00:4F"}, {"\x1b[4~", "00:4F"}, {"\x1b[8~", "00:4F"},
      {"\x1b[1;5H", "00:77"}, {"\x1b[1;5F", "00:75"}, {"\x1b[7^", "00:77"}, {"\x1b[8^", "00:75"},
      {"\x1b[2~", "00:52"}, {"\x1b[3~", "00:53"}, {"\x1b[5~", "00:49"}, {"\x1b[6~", "00:51"},
      {"\x1b[5;5~", "00:84"}, {"\x1b[6;5~", "00:76"}, {"\x1b[5^", "00:84"},
      {"\x1b[Z", "00:0F"},
      // Function keys: xterm, rxvt and the Linux console.
      {"\x1bOP", "00:3B"}, {"\x1bOS", "00:3E"}, {"\x1b[15~", "00:3F"}, {"\x1b[17~", "00:40"},
      {"\x1b[21~", "00:44"}, {"\x1b[11~", "00:3B"}, {"\x1b[[A", "00:3B"}, {"\x1b[[E", "00:3F"},
      {"\x1b[1;2P", "00:54"}, {"\x1b[21;2~", "00:5D"}, {"\x1b[25~", "00:56"}, {"\x1b[34~", "00:5D"},
      {"\x1b[1;5Q", "00:5F"}, {"\x1b[21;5~", "00:67"}, {"\x1b[1;3P", "00:68"}, {"\x1b[21;3~", "00:71"},
      {"\x1bO5P", "00:5E"}, {"\x1b[23~", "00:85"}, {"\x1b[24;2~", "00:88"},
      // Alt with letters and digits.
      {"\x1b" "c", "00:2E"}, {"\x1b" "C", "00:2E"}, {"\x1bq", "00:10"}, {"\x1bm", "00:32"},
      {"\x1b" "1", "00:78"}, {"\x1b" "9", "00:80"}, {"\x1b" "0", "00:81"}, {"\x1b-", "00:82"},
      {"\x1b\x7f", "00:0E"},
      // Reports and sequences that are no keys are dropped.
      {"\x1b[<2;10;5M", ""}, {"\x1b[?1;2c", ""}, {"\x1b[200~", ""},
      // Numbers too long for any key: nothing, and what follows still counts.
      {"\x1b[9999999999~a", "61:1E"}, {"\x1b[99999999999;5~\x1b[A", "00:48"},
  };
  for (const Case& c : cases) EXPECT_EQ(Show(Decode(c.bytes)), c.keys) << "bytes: " << c.bytes + 1;
}

TEST(KeyDecoder, CtrlCIsCtrlBreak) {
  EXPECT_EQ(Show(Decode("a\x03" "b")), "61:1E BRK 62:30");
}

TEST(KeyDecoder, LoneEscWaitsForTheDelay) {
  KeyDecoder d;
  std::vector<PcKey> out;
  const uint8_t esc = 0x1B;
  d.Feed(&esc, 1, out);
  EXPECT_TRUE(out.empty());
  EXPECT_TRUE(d.Pending());
  d.Flush(out);  // nothing more came in time
  EXPECT_EQ(Show(out), "1B:01");
  EXPECT_FALSE(d.Pending());
}

TEST(KeyDecoder, OnlyALoneEscTimesOutSoon) {
  using platform::terminal::kEscDelayMs;
  using platform::terminal::kSequenceDelayMs;
  ASSERT_GE(kSequenceDelayMs, 20 * kEscDelayMs);
  // What came so far, how long it may wait for the rest, and what stands
  // when nothing more comes: only a lone Esc (or Esc plus one byte, an
  // Alt key) is a key; a sequence under way is dropped whole.
  const struct {
    const char* bytes;
    int delay;
    const char* flushed;
  } cases[] = {
      {"\x1b", kEscDelayMs, "1B:01"},
      {"\x1b[", kSequenceDelayMs, "00:1A"},
      {"\x1bO", kSequenceDelayMs, "00:18"},
      {"\x1b[<65;10", kSequenceDelayMs, ""},
      {"\x1b[1;5", kSequenceDelayMs, ""},
      {"\x1bO5", kSequenceDelayMs, ""},
      {"\xe2\x94", kSequenceDelayMs, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    KeyDecoder d;
    std::vector<PcKey> out;
    d.Feed(reinterpret_cast<const uint8_t*>(c.bytes), int(std::string(c.bytes).size()), out);
    EXPECT_TRUE(out.empty());
    ASSERT_TRUE(d.Pending());
    EXPECT_EQ(d.PendingDelayMs(), c.delay);
    d.Flush(out);
    EXPECT_EQ(Show(out), c.flushed);
  }
  // The rest of a split mouse report in time: one report, no keys.
  KeyDecoder d;
  std::vector<PcKey> out;
  const std::string first = "\x1b[<65;10", rest = ";10M";
  d.Feed(reinterpret_cast<const uint8_t*>(first.data()), int(first.size()), out);
  d.Feed(reinterpret_cast<const uint8_t*>(rest.data()), int(rest.size()), out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].Mouse.Kind, platform::terminal::MouseKind::WheelDown);
}

TEST(KeyDecoder, SequenceSplitAcrossReads) {
  KeyDecoder d;
  std::vector<PcKey> out;
  const std::string all = "\x1b[1;5D\x1b[6~x";
  for (char c : all) {
    uint8_t b = uint8_t(c);
    d.Feed(&b, 1, out);
  }
  EXPECT_EQ(Show(out), "00:73 00:51 78:2D");
  EXPECT_FALSE(d.Pending());
}

TEST(KeyDecoder, EscFollowedByOtherKeys) {
  // Two Escs, Esc then a sequence, Esc then Enter: each Esc stands alone.
  EXPECT_EQ(Show(Decode("\x1b\x1b")), "1B:01 1B:01");
  EXPECT_EQ(Show(Decode("\x1b\x1b[A")), "1B:01 00:48");
  EXPECT_EQ(Show(Decode("\x1b\r")), "1B:01 0D:1C");
  // Alt-[ typed alone is Esc plus '[' with nothing after it.
  EXPECT_EQ(Show(Decode("\x1b[")), "00:1A");
  // A sequence cut short by a new one loses only itself.
  EXPECT_EQ(Show(Decode("\x1b[1;\x1b[B")), "00:50");
  // A broken UTF-8 character does not swallow the next key.
  EXPECT_EQ(Show(Decode("\xc3" "a")), "61:1E");
}
