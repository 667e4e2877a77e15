// The phrase table: choosing its 128 phrases, and storing plain lines with
// the fewest bytes it allows.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mkissue {

constexpr int kPhraseCount = 128;
constexpr int kFirstPhraseCode = 127;
constexpr int kMinPhrase = 2;
constexpr int kMaxPhrase = 6;

// A byte a phrase may hold: one that means the same inside a phrase as in
// the line (no tab, emphasis code, page mark, form feed or line end, and no
// byte that would itself be a phrase code).
bool PhraseByte(uint8_t b);

// How many leading bytes of a plain line must be stored as they are: the
// reader tests the stored bytes for "-C-" and for "[X" up to the first "]".
size_t FixedPrefix(std::string_view text);

// Phrases by their bytes, for lookup while encoding.
class PhraseIndex {
 public:
  PhraseIndex() = default;
  explicit PhraseIndex(const std::vector<std::string>& phrases);
  // The phrase's number in the list, or -1.
  int Find(const uint8_t* p, int len) const { return FindKey(KeyOf(p, len)); }
  // The same by a key, which can be grown a byte at a time:
  // KeyOf(p, n + 1) == Longer(KeyOf(p, n), p[n]).
  static uint64_t KeyOf(const uint8_t* p, int len) {
    uint64_t k = 0;
    for (int i = 0; i < len; ++i) k = k << 8 | p[i];
    return k | uint64_t(len) << 56;
  }
  static uint64_t Longer(uint64_t key, uint8_t next) {
    return ((key << 8 | next) & kBytesMask) | ((key >> 56) + 1) << 56;
  }
  int FindKey(uint64_t key) const {
    int v = Probe(key);
    return v < 0 ? -1 : v;
  }
  // As FindKey, but kPrefixOnly for the first bytes of a phrase that are
  // not one, and kNoPhrase when no phrase starts so: a longer match is
  // worth looking for only while the answer is not kNoPhrase.
  static constexpr int kPrefixOnly = -1;
  static constexpr int kNoPhrase = -2;
  // Probe of the two bytes a, b, from a table of all pairs.
  int ProbePair(uint8_t a, uint8_t b) const { return pairValues_[size_t(a) << 8 | b]; }
  int Probe(uint64_t key) const {
    // Most lookups are misses: a bit per slot, in a small map that stays
    // in the cache, tells most of them.  Then open addressing.
    size_t h = Slot(key);
    if (!((used_[h >> 6] >> (h & 63)) & 1)) return kNoPhrase;
    for (;; h = (h + 1) & mask_) {
      if (slots_[h].Key == key) return slots_[h].Value;
      if (slots_[h].Key == 0) return kNoPhrase;
    }
  }
  bool MayStart(uint8_t a, uint8_t b) const { return (pairs_[(a << 8 | b) >> 6] >> (b & 63)) & 1; }
  int MaxLength() const { return maxLength_; }
  const std::vector<std::string>& Phrases() const { return phrases_; }

 private:
  std::vector<std::string> phrases_;
  static constexpr uint64_t kBytesMask = (uint64_t(1) << 48) - 1;
  size_t Slot(uint64_t key) const { return size_t((key * 0x9E3779B97F4A7C15u) >> shift_); }
  // Keys are never 0 (their length is in the top byte): 0 is a free slot.
  struct Entry {
    uint64_t Key;
    int Value;
  };
  std::vector<Entry> slots_ = std::vector<Entry>(1, Entry{0, kNoPhrase});
  std::vector<uint64_t> used_ = std::vector<uint64_t>(1, 0);  // slots where a probe starts
  std::vector<int16_t> pairValues_ = std::vector<int16_t>(65536, int16_t(kNoPhrase));
  size_t mask_ = 0;
  int shift_ = 63;
  uint64_t pairs_[1024] = {};
  int maxLength_ = 0;
};

// Stored bytes of a plain line's text (without its ending 13), phrase code
// k standing for phrase k - 127 of the index's list.  With the left margin
// given, phrases stand only within the 80 columns of the unscrolled window,
// so that the line looks there as it would without phrases.
constexpr int kAnyColumn = -1;
std::string EncodeOptimal(std::string_view text, const PhraseIndex& phrases, int margin = kAnyColumn);
std::string EncodeGreedy(std::string_view text, const PhraseIndex& phrases, int margin = kAnyColumn);

// The expansion of stored plain-line bytes again.
std::string ExpandPhrases(std::string_view stored, const std::vector<std::string>& table);

// Chooses the table for these plain lines: 128 phrases of 2 to 6 bytes,
// longest first.
std::vector<std::string> ChoosePhrases(const std::vector<std::string_view>& texts);

}  // namespace mkissue
