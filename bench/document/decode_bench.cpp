// Decoding the whole largest issue line by line, as search and output do,
// against copying the same decoded text that is already at hand.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "document/decoder.h"
#include "document/image.h"
#include "platform/memory.h"

namespace {

bool LoadMaxImage() {
  bool loaded = [] {
    platform::InitMemoryImage();
    document::InitDecoder();
    std::FILE* f = std::fopen(MAG_MAX_IMAGE, "rb");
    if (!f) return false;
    size_t n = std::fread(document::ImageBytes(), 1, document::kImageSize, f);
    std::fclose(f);
    document::MakeImageCurrent();
    return n == document::kImageSize;
  }();
  return loaded;
}

// Long lines of mixed characters and phrase codes, to show the cost of the
// bytes apart from the cost of opening a line.
bool LoadLongLines() {
  platform::InitMemoryImage();
  document::InitDecoder();
  document::DocumentHeader& h = document::Header();
  uint8_t* chunk = document::ChunkBytes(1);
  uint32_t seed = 1;
  size_t at = 0;
  uint16_t line = 0;
  while (at + 101 <= document::kChunkSize) {
    h.LineIndex[++line] = uint16_t(at);
    for (int i = 0; i < 100; ++i) {
      seed = seed * 1103515245 + 12345;
      chunk[at++] = (seed >> 16) % 2 ? uint8_t(127 + (seed >> 8) % 128) : uint8_t('a' + (seed >> 20) % 26);
    }
    chunk[at++] = 13;
  }
  h.LineIndex[0] = line;
  h.ChunkLastLine[0] = line;
  h.PhraseCoding = 1;
  for (auto& e : document::Phrases().Entries) {
    e.Length = 2;  // 100 bytes give about 150 characters
    e.Chars[0] = 'x';
    e.Chars[1] = 'y';
  }
  document::MakeImageCurrent();
  return true;
}

struct Decoded {
  std::vector<uint8_t> Bytes;
  std::vector<uint32_t> Start;  // per line, into Bytes; one more at the end
};

Decoded DecodeOnce(bool keepAll) {
  Decoded d;
  uint16_t lines = document::Header().LineCount();
  for (uint16_t line = 1; line <= lines; ++line) {
    d.Start.push_back(uint32_t(d.Bytes.size()));
    platform::String255 t = document::LineText(line, keepAll);
    d.Bytes.insert(d.Bytes.end(), t.Data(), t.Data() + t.Len());
  }
  d.Start.push_back(uint32_t(d.Bytes.size()));
  return d;
}

void PerByte(benchmark::State& state, size_t bytes) {
  state.SetBytesProcessed(int64_t(state.iterations() * bytes));
  state.counters["per_byte"] = benchmark::Counter(
      double(bytes), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

bool Load(benchmark::State& state) {
  if (state.range(1) != 0) return LoadLongLines();
  return LoadMaxImage();
}

void BM_LineText(benchmark::State& state) {
  if (!Load(state)) return state.SkipWithError("no max image");
  const bool keepAll = state.range(0) != 0;
  const size_t bytes = DecodeOnce(keepAll).Bytes.size();
  const uint16_t lines = document::Header().LineCount();
  for (auto _ : state) {
    for (uint16_t line = 1; line <= lines; ++line) {
      platform::String255 t = document::LineText(line, keepAll);
      benchmark::DoNotOptimize(t);
    }
  }
  PerByte(state, bytes);
}
BENCHMARK(BM_LineText)->ArgNames({"keepAll", "longLines"})->ArgsProduct({{1, 0}, {0, 1}});

// The same texts copied line by line into a line-sized buffer.
void BM_MemcpyDecoded(benchmark::State& state) {
  if (!Load(state)) return state.SkipWithError("no max image");
  const Decoded d = DecodeOnce(state.range(0) != 0);
  uint8_t out[256];
  for (auto _ : state) {
    for (size_t i = 0; i + 1 < d.Start.size(); ++i) {
      std::memcpy(out, d.Bytes.data() + d.Start[i], d.Start[i + 1] - d.Start[i]);
      benchmark::DoNotOptimize(out);
    }
  }
  PerByte(state, d.Bytes.size());
}
BENCHMARK(BM_MemcpyDecoded)->ArgNames({"keepAll", "longLines"})->ArgsProduct({{1, 0}, {0, 1}});

}  // namespace
