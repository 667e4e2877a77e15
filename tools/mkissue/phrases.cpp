#include "phrases.h"

#include <algorithm>
#include <numeric>
#include <unordered_map>

namespace mkissue {
namespace {

// Up to six bytes and their count in one word.
uint64_t Key(const uint8_t* p, int len) { return PhraseIndex::KeyOf(p, len); }

int KeyLength(uint64_t k) { return int(k >> 56); }

std::string FromKey(uint64_t k) {
  int len = KeyLength(k);
  std::string s(size_t(len), '\0');
  for (int i = len - 1; i >= 0; --i) {
    s[size_t(i)] = char(k & 0xFF);
    k >>= 8;
  }
  return s;
}

const uint8_t* Bytes(std::string_view s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// Whether a phrase of len bytes may stand at i: only within the 80 columns
// of the unscrolled window (column[i] is the screen column of byte i; empty
// when any column will do).  The reader skips a phrase that does not fit
// and decides on the "»" mark by the stored bytes after the first one that
// does not fit, so beyond column 80 the text stays as it is.
inline bool Fits(const std::vector<int>& column, int i, int len) {
  return column.empty() || column[size_t(i)] + len - 1 <= 80;
}

const std::vector<int> kNoColumns;

// Fewest stored bytes for s[0..n) with these phrases.  choice[i] is what
// stands at i in the best encoding: 1 for the byte itself, else the
// phrase's length.  skipWhole leaves out a match of the whole of s (used to
// price a phrase's own text without the phrase).
int BestParse(const uint8_t* s, int n, const PhraseIndex& idx, std::vector<int>& cost,
              std::vector<uint8_t>& choice, bool skipWhole = false, const std::vector<int>& column = kNoColumns) {
  cost.assign(size_t(n) + 1, 0);
  choice.assign(size_t(n) + 1, 1);
  int maxLen = idx.MaxLength();
  for (int i = n - 1; i >= 0; --i) {
    int best = 1 + cost[size_t(i) + 1];
    uint8_t pick = 1;
    int found = i + 1 < n ? idx.ProbePair(s[i], s[i + 1]) : PhraseIndex::kNoPhrase;
    if (found != PhraseIndex::kNoPhrase) {
      int top = std::min(maxLen, n - i);
      uint64_t key = Key(s + i, kMinPhrase);
      for (int len = kMinPhrase; len <= top; ++len) {
        if (len > kMinPhrase) {
          key = PhraseIndex::Longer(key, s[i + len - 1]);
          found = idx.Probe(key);
          if (found == PhraseIndex::kNoPhrase) break;
        }
        if (skipWhole && i == 0 && len == n) continue;
        if (found >= 0 && 1 + cost[size_t(i + len)] < best && Fits(column, i, len)) {
          best = 1 + cost[size_t(i + len)];
          pick = uint8_t(len);
        }
      }
    }
    cost[size_t(i)] = best;
    choice[size_t(i)] = pick;
  }
  return cost[0];
}

// The phrase-codable stretches of the document: maximal runs of phrase
// bytes behind each line's fixed prefix, each distinct one once with the
// number of times it occurs.
struct Segment {
  std::string Text;
  int Weight;
};

std::vector<Segment> Segments(const std::vector<std::string_view>& texts) {
  std::unordered_map<std::string_view, int> count;
  std::vector<std::string_view> order;
  for (std::string_view t : texts) {
    size_t i = FixedPrefix(t);
    while (i < t.size()) {
      while (i < t.size() && !PhraseByte(uint8_t(t[i]))) ++i;
      size_t j = i;
      while (j < t.size() && PhraseByte(uint8_t(t[j]))) ++j;
      if (j - i >= size_t(kMinPhrase)) {
        std::string_view seg = t.substr(i, j - i);
        if (count[seg]++ == 0) order.push_back(seg);
      }
      i = j;
    }
  }
  std::vector<Segment> out;
  out.reserve(order.size());
  for (std::string_view s : order) out.push_back({std::string(s), count[s]});
  return out;
}

// A count for each key (keys are never 0), open addressing, kept at most
// half full.
class KeyCounts {
 public:
  void Add(uint64_t key, long n) {
    if (2 * (size_ + 1) > keys_.size()) Grow();
    size_t h = Slot(key);
    while (keys_[h] != 0 && keys_[h] != key) h = (h + 1) & (keys_.size() - 1);
    if (keys_[h] == 0) {
      keys_[h] = key;
      ++size_;
    }
    counts_[h] += n;
  }
  size_t Size() const { return size_; }
  template <class F>
  void ForEach(F f) const {
    for (size_t h = 0; h < keys_.size(); ++h)
      if (keys_[h] != 0) f(keys_[h], counts_[h]);
  }

 private:
  size_t Slot(uint64_t key) const { return size_t((key * 0x9E3779B97F4A7C15u) >> shift_); }
  void Grow() {
    std::vector<uint64_t> keys = std::move(keys_);
    std::vector<long> counts = std::move(counts_);
    size_t slots = keys.empty() ? 1024 : keys.size() * 2;
    shift_ = 64 - __builtin_ctzll(slots);
    keys_.assign(slots, 0);
    counts_.assign(slots, 0);
    size_ = 0;
    for (size_t h = 0; h < keys.size(); ++h)
      if (keys[h] != 0) Add(keys[h], counts[h]);
  }
  std::vector<uint64_t> keys_;
  std::vector<long> counts_;
  size_t size_ = 0;
  int shift_ = 64;
};

struct Evaluation {
  long Total = 0;            // stored bytes of all segments
  std::vector<long> Usage;   // per phrase of the vocabulary
  std::vector<long> Loss;    // estimated bytes lost without it
};

// Parses every segment with the vocabulary and prices each phrase: the
// bytes its uses would cost more if its text had to be made from the
// others.
Evaluation Evaluate(const std::vector<Segment>& segments, const std::vector<std::string>& vocab,
                    std::vector<std::vector<uint8_t>>* choices = nullptr) {
  PhraseIndex idx(vocab);
  Evaluation ev;
  ev.Usage.assign(vocab.size(), 0);
  std::vector<int> cost;
  std::vector<uint8_t> choice;
  if (choices) choices->resize(segments.size());
  for (size_t k = 0; k < segments.size(); ++k) {
    const Segment& seg = segments[k];
    const uint8_t* s = Bytes(seg.Text);
    int n = int(seg.Text.size());
    ev.Total += long(BestParse(s, n, idx, cost, choice)) * seg.Weight;
    for (int i = 0; i < n; i += choice[size_t(i)])
      if (choice[size_t(i)] > 1) ev.Usage[size_t(idx.Find(s + i, choice[size_t(i)]))] += seg.Weight;
    if (choices) (*choices)[k].assign(choice.begin(), choice.end() - 1);
  }
  ev.Loss.assign(vocab.size(), 0);
  for (size_t p = 0; p < vocab.size(); ++p) {
    if (ev.Usage[p] == 0) continue;
    int alt = BestParse(Bytes(vocab[p]), int(vocab[p].size()), idx, cost, choice, true);
    ev.Loss[p] = ev.Usage[p] * (alt - 1);
  }
  return ev;
}


// What each candidate would save on the current parse: a candidate whose
// text is exactly two or more neighbouring items saves all but one byte of
// them wherever it stands.
std::vector<long> Gains(const std::vector<Segment>& segments, const std::vector<std::vector<uint8_t>>& choices,
                        const PhraseIndex& candidates) {
  std::vector<long> gain(candidates.Phrases().size(), 0);
  for (size_t k = 0; k < segments.size(); ++k) {
    const uint8_t* s = Bytes(segments[k].Text);
    const std::vector<uint8_t>& ch = choices[k];
    int n = int(ch.size());
    for (int i = 0; i < n; i += ch[size_t(i)]) {
      if (i + 1 >= n || !candidates.MayStart(s[i], s[i + 1])) continue;
      int end = i, items = 0;
      uint64_t key = 0;  // of s[i, end)
      while (end < n && end + ch[size_t(end)] - i <= kMaxPhrase) {
        for (int e = end + ch[size_t(end)]; end < e; ++end) key = PhraseIndex::Longer(key, s[end]);
        ++items;
        if (end - i < kMinPhrase) continue;
        int c = candidates.Probe(key);
        if (c == PhraseIndex::kNoPhrase) break;
        if (items >= 2 && c >= 0) gain[size_t(c)] += long(items - 1) * segments[k].Weight;
      }
    }
  }
  return gain;
}

std::vector<size_t> Ranked(const std::vector<long>& value, bool highFirst) {
  std::vector<size_t> order(value.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return highFirst ? value[a] > value[b] : value[a] < value[b];
  });
  return order;
}

// Builds the table up from nothing, a few phrases at a time, each time
// taking those that save most on the parse with the phrases so far.
std::vector<std::string> Grow(const std::vector<Segment>& segments, const std::vector<std::string>& all) {
  PhraseIndex allIdx(all);
  std::vector<bool> taken(all.size(), false);
  std::vector<std::string> vocab;
  while (vocab.size() < size_t(kPhraseCount)) {
    std::vector<std::vector<uint8_t>> choices;
    Evaluate(segments, vocab, &choices);
    std::vector<long> gain = Gains(segments, choices, allIdx);
    for (size_t c = 0; c < all.size(); ++c)
      if (taken[c]) gain[c] = 0;
    std::vector<size_t> order = Ranked(gain, true);
    size_t batch = std::min<size_t>(size_t(kPhraseCount) - vocab.size(), vocab.size() < 64 ? 4 : 8);
    size_t added = 0;
    for (size_t k = 0; k < order.size() && added < batch; ++k) {
      size_t c = order[k];
      if (gain[c] <= 0) break;
      // Two picks of one round that overlap would count the same bytes twice.
      bool overlaps = false;
      for (size_t j = vocab.size() - added; j < vocab.size(); ++j)
        overlaps |= all[c].find(vocab[j]) != std::string::npos || vocab[j].find(all[c]) != std::string::npos ||
                    all[c].back() == vocab[j].front() || vocab[j].back() == all[c].front();
      if (overlaps) continue;
      vocab.push_back(all[c]);
      taken[c] = true;
      ++added;
    }
    if (added == 0) break;
  }
  return vocab;
}

// Starts from every candidate and drops, round by round, the phrases whose
// loss would cost least, until 128 are left.
std::vector<std::string> Prune(const std::vector<Segment>& segments, std::vector<std::string> vocab) {
  while (vocab.size() > size_t(kPhraseCount)) {
    Evaluation ev = Evaluate(segments, vocab);
    std::vector<size_t> order = Ranked(ev.Loss, false);
    size_t drop = std::max<size_t>(1, std::min(vocab.size() - kPhraseCount, vocab.size() / 6));
    std::vector<bool> gone(vocab.size(), false);
    for (size_t k = 0; k < drop; ++k) gone[order[k]] = true;
    std::vector<std::string> kept;
    for (size_t p = 0; p < vocab.size(); ++p)
      if (!gone[p]) kept.push_back(std::move(vocab[p]));
    vocab = std::move(kept);
  }
  return vocab;
}

// Trades weak phrases for candidates that would save more on the current
// parse, as long as the document gets smaller.  Returns the stored size.
long Refine(const std::vector<Segment>& segments, const std::vector<std::string>& all,
            std::vector<std::string>& vocab) {
  std::vector<std::vector<uint8_t>> choices;
  Evaluation ev = Evaluate(segments, vocab, &choices);
  for (int round = 0; round < 40; ++round) {
    std::vector<std::string> spare;
    for (const std::string& c : all)
      if (std::find(vocab.begin(), vocab.end(), c) == vocab.end()) spare.push_back(c);
    if (spare.empty()) break;
    std::vector<long> gain = Gains(segments, choices, PhraseIndex(spare));
    std::vector<size_t> in = Ranked(gain, true), out = Ranked(ev.Loss, false);
    bool improved = false;
    for (size_t batch : {size_t(8), size_t(2)}) {
      std::vector<std::string> trial = vocab;
      size_t swaps = 0;
      for (size_t k = 0; k < batch && k < in.size(); ++k) {
        // Room left in the table takes a candidate without giving one up.
        if (trial.size() < size_t(kPhraseCount)) {
          if (gain[in[k]] <= 0) break;
          trial.push_back(spare[in[k]]);
        } else {
          if (k >= out.size() || gain[in[k]] <= ev.Loss[out[k]]) break;
          trial[out[k]] = spare[in[k]];
        }
        ++swaps;
      }
      if (swaps == 0) break;
      std::vector<std::vector<uint8_t>> trialChoices;
      Evaluation tev = Evaluate(segments, trial, &trialChoices);
      if (tev.Total < ev.Total) {
        vocab = std::move(trial);
        ev = std::move(tev);
        choices = std::move(trialChoices);
        improved = true;
        break;
      }
    }
    if (!improved) break;
  }
  return ev.Total;
}

}  // namespace

bool PhraseByte(uint8_t b) {
  switch (b) {
    case 3: case 4: case 5: case 6: case 9: case 12: case 13: case 16: case 17: case 126:
      return false;
    default:
      return b < 127 || b == 255;
  }
}

size_t FixedPrefix(std::string_view text) {
  if (text.substr(0, 3) == "-C-") return 3;
  if (text.substr(0, 2) == "[X") {
    size_t close = text.find(']');
    return close == std::string_view::npos ? text.size() : close + 1;
  }
  return 0;
}

PhraseIndex::PhraseIndex(const std::vector<std::string>& phrases) : phrases_(phrases) {
  // Every phrase and every start of one (two bytes or more) has a slot; the
  // table at most half full.
  size_t slots = 16;
  shift_ = 60;
  while (slots < phrases.size() * (kMaxPhrase - 1) * 2) {
    slots *= 2;
    --shift_;
  }
  slots_.assign(slots, Entry{0, kNoPhrase});
  used_.assign((slots + 63) / 64, 0);
  mask_ = slots - 1;
  auto slotOf = [&](uint64_t key) {
    size_t h = Slot(key);
    used_[h >> 6] |= uint64_t(1) << (h & 63);
    while (slots_[h].Key != 0 && slots_[h].Key != key) h = (h + 1) & mask_;
    slots_[h].Key = key;
    return h;
  };
  for (size_t i = 0; i < phrases.size(); ++i) {
    const std::string& p = phrases[i];
    if (p.size() < size_t(kMinPhrase) || p.size() > size_t(kMaxPhrase)) continue;
    uint64_t key = Key(Bytes(p), kMinPhrase - 1);
    for (size_t len = kMinPhrase; len <= p.size(); ++len) {
      key = Longer(key, uint8_t(p[len - 1]));
      int& value = slots_[slotOf(key)].Value;
      if (len == p.size() && value < 0)
        value = int(i);  // the first of equal phrases is the one found
      else if (value == kNoPhrase)
        value = kPrefixOnly;
    }
    unsigned pair = unsigned(uint8_t(p[0])) << 8 | uint8_t(p[1]);
    pairs_[pair >> 6] |= uint64_t(1) << (pair & 63);
    pairValues_[pair] = int16_t(Probe(Key(Bytes(p), kMinPhrase)));
    maxLength_ = std::max(maxLength_, int(p.size()));
  }
}

namespace {

// Screen columns of the bytes of a plain line's text behind its prefix.
std::vector<int> Columns(const uint8_t* s, int n, int margin) {
  std::vector<int> column;
  if (margin == kAnyColumn) return column;
  column.resize(size_t(n));
  int x = margin + 1;
  for (int i = 0; i < n; ++i) {
    column[size_t(i)] = x;
    switch (s[i]) {
      case 9: x += 8; break;
      case 3: case 4: case 5: case 6: case 16: case 17: case 126: break;
      default: x += 1;
    }
  }
  return column;
}

}  // namespace

std::string EncodeOptimal(std::string_view text, const PhraseIndex& phrases, int margin) {
  size_t fixed = FixedPrefix(text);
  std::string out(text.substr(0, fixed));
  const uint8_t* s = Bytes(text) + fixed;
  int n = int(text.size() - fixed);
  std::vector<int> cost;
  std::vector<uint8_t> choice;
  BestParse(s, n, phrases, cost, choice, false, Columns(s, n, margin));
  for (int i = 0; i < n; i += choice[size_t(i)]) {
    if (choice[size_t(i)] == 1) out += char(s[i]);
    else out += char(kFirstPhraseCode + phrases.Find(s + i, choice[size_t(i)]));
  }
  return out;
}

std::string EncodeGreedy(std::string_view text, const PhraseIndex& phrases, int margin) {
  size_t fixed = FixedPrefix(text);
  std::string out(text.substr(0, fixed));
  const uint8_t* s = Bytes(text) + fixed;
  int n = int(text.size() - fixed);
  std::vector<int> column = Columns(s, n, margin);
  for (int i = 0; i < n;) {
    int code = -1, len = 0;
    if (i + 1 < n && phrases.MayStart(s[i], s[i + 1])) {
      for (len = std::min(phrases.MaxLength(), n - i); len >= kMinPhrase; --len)
        if (Fits(column, i, len) && (code = phrases.Find(s + i, len)) >= 0) break;
    }
    if (code >= 0) {
      out += char(kFirstPhraseCode + code);
      i += len;
    } else {
      out += char(s[i++]);
    }
  }
  return out;
}

std::string ExpandPhrases(std::string_view stored, const std::vector<std::string>& table) {
  std::string out;
  for (char c : stored) {
    uint8_t b = uint8_t(c);
    if (b >= kFirstPhraseCode && b < kFirstPhraseCode + table.size()) out += table[b - kFirstPhraseCode];
    else out += c;
  }
  return out;
}

std::vector<std::string> ChoosePhrases(const std::vector<std::string_view>& texts) {
  std::vector<Segment> segments = Segments(texts);

  // Every substring that could be a phrase, by how often it occurs.
  KeyCounts counts;
  for (const Segment& seg : segments) {
    const uint8_t* s = Bytes(seg.Text);
    int n = int(seg.Text.size());
    for (int i = 0; i + kMinPhrase <= n; ++i) {
      uint64_t key = Key(s + i, kMinPhrase - 1);
      for (int len = kMinPhrase; len <= kMaxPhrase && i + len <= n; ++len) {
        key = PhraseIndex::Longer(key, s[i + len - 1]);
        counts.Add(key, seg.Weight);
      }
    }
  }
  struct Candidate {
    uint64_t Key;
    long Score;
  };
  std::vector<Candidate> pool;
  pool.reserve(counts.Size());
  counts.ForEach([&](uint64_t k, long c) { pool.push_back({k, c * long(KeyLength(k) - 1)}); });
  auto byScore = [](const Candidate& a, const Candidate& b) {
    return a.Score != b.Score ? a.Score > b.Score : a.Key < b.Key;
  };
  constexpr size_t kPoolSize = 1536;
  if (pool.size() > kPoolSize) {
    std::partial_sort(pool.begin(), pool.begin() + kPoolSize, pool.end(), byScore);
    pool.resize(kPoolSize);
  } else {
    std::sort(pool.begin(), pool.end(), byScore);
  }

  std::vector<std::string> all;
  for (const Candidate& c : pool) all.push_back(FromKey(c.Key));

  // Two ways to a first table, each refined by trading phrases; the smaller
  // document wins.  Growing suits text made of many short pieces, pruning
  // text that repeats long ones.
  std::vector<std::string> grown = Grow(segments, all);
  std::vector<std::string> pruned = Prune(segments, all);
  long grownTotal = Refine(segments, all, grown);
  long prunedTotal = Refine(segments, all, pruned);
  std::vector<std::string> vocab = prunedTotal < grownTotal ? pruned : grown;
  std::vector<std::string> spare;
  for (const std::string& c : all)
    if (std::find(vocab.begin(), vocab.end(), c) == vocab.end()) spare.push_back(c);

  // Unused phrases are no use to anyone: leave them out before filling up.
  {
    Evaluation ev = Evaluate(segments, vocab);
    std::vector<std::string> used;
    for (size_t p = 0; p < vocab.size(); ++p)
      if (ev.Usage[p] > 0) used.push_back(vocab[p]);
    vocab = std::move(used);
  }
  for (size_t k = 0; vocab.size() < size_t(kPhraseCount) && k < spare.size(); ++k) vocab.push_back(spare[k]);
  // A table is always full: pad with pairs of letters the text does not use.
  for (char a = 'A'; a <= 'Z' && vocab.size() < size_t(kPhraseCount); ++a)
    for (char b = 'A'; b <= 'Z' && vocab.size() < size_t(kPhraseCount); ++b) {
      std::string p{a, b};
      if (std::find(vocab.begin(), vocab.end(), p) == vocab.end()) vocab.push_back(p);
    }
  std::stable_sort(vocab.begin(), vocab.end(),
                   [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  return vocab;
}

}  // namespace mkissue
