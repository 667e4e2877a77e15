// The phrase table: choosing its 128 phrases, and storing plain lines with
// the fewest bytes it allows.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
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
  int Find(const uint8_t* p, int len) const;
  bool MayStart(uint8_t a, uint8_t b) const { return (pairs_[(a << 8 | b) >> 6] >> (b & 63)) & 1; }
  int MaxLength() const { return maxLength_; }
  const std::vector<std::string>& Phrases() const { return phrases_; }

 private:
  std::vector<std::string> phrases_;
  std::unordered_map<uint64_t, int> byKey_;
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
