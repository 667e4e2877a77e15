// How small and how fast `mkissue build` makes an issue: the shipped issue,
// the sample issue and the licence texts every Debian system carries.  For
// each text the counters give its code page 437 bytes (one line end each),
// the image's text bytes (phrase-coded with the chosen table, optimal
// parse), the same table with a greedy longest-match parse, and gzip -9 of
// the code page 437 text.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "imagefile.h"
#include "phrases.h"
#include "source.h"
#include "text.h"
#include "writer.h"

namespace {

using namespace mkissue;

std::string ReadText(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// A plain text as a source: "@", "{" and "~" escaped, characters without a
// code page 437 form as "?".
std::string AsSource(const std::string& text) {
  std::string out;
  size_t i = 0;
  bool lineStart = true;
  while (i < text.size()) {
    int32_t cp = NextCodePoint(text, i);
    if (cp == '\n') {
      out += '\n';
      lineStart = true;
      continue;
    }
    if (lineStart && cp == '@') out += '@';
    lineStart = false;
    if (cp == '{') out += "{{";
    else if (cp == '~') out += "{~}";
    else if (cp == '\t') out += '\t';
    else if (cp < 0 || Cp437FromUnicode(char32_t(cp)) < 0 || cp < 32) out += '?';
    else AppendUtf8(out, char32_t(cp));
  }
  return out;
}

struct Figures {
  double Cp437 = 0, Image = 0, Greedy = 0, Gzip = 0;
};

long GzipSize(const std::string& bytes) {
  char name[] = "/tmp/mkissue_benchXXXXXX";
  int fd = mkstemp(name);
  if (fd < 0) return -1;
  bool ok = write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
  close(fd);
  long size = -1;
  if (ok) {
    std::string cmd = std::string("gzip -9 -c ") + name + " | wc -c";
    if (FILE* p = popen(cmd.c_str(), "r")) {
      if (std::fscanf(p, "%ld", &size) != 1) size = -1;
      pclose(p);
    }
  }
  unlink(name);
  return size;
}

Figures Measure(const Issue& issue, const BuildOutput& built) {
  Figures f;
  ImageContents image;
  std::string error;
  ReadImage(built.Image, image, error);
  f.Image = double(image.ChunkUse[0] + image.ChunkUse[1]);
  PhraseIndex index(built.Phrases);
  std::string text;  // the code page 437 text, one line end a line
  for (size_t n = 0; n < issue.Lines.size(); ++n) {
    const Line& line = issue.Lines[n];
    size_t stored = image.Lines[n].StoredBytes;
    if (line.Kind == LineKind::Plain && issue.PhraseCoding)
      stored = EncodeGreedy(line.Text, index, issue.Margin).size() + 1;
    f.Greedy += double(stored);
    text += line.Kind == LineKind::Plain || line.Kind == LineKind::Literal ? line.Text
                                                                           : DecodedText(image.Lines[n]);
    text += '\n';
  }
  f.Cp437 = double(text.size());
  f.Gzip = double(GzipSize(text));
  return f;
}

void BuildIssue(benchmark::State& state, std::string source) {
  ParseResult parsed = ParseSource(source);
  if (!parsed.Errors.empty()) {
    state.SkipWithError(("line " + std::to_string(parsed.Errors[0].Line) + ": " + parsed.Errors[0].Message).c_str());
    return;
  }
  BuildOutput built;
  for (auto _ : state) {
    ParseResult again = ParseSource(source);
    built = BuildImage(again.Result);
    benchmark::DoNotOptimize(built.Image.data());
  }
  if (!built.Errors.empty()) {
    state.SkipWithError(built.Errors[0].Message.c_str());
    return;
  }
  Figures f = Measure(parsed.Result, built);
  state.counters["cp437"] = f.Cp437;
  state.counters["image"] = f.Image;
  state.counters["greedy"] = f.Greedy;
  state.counters["gzip9"] = f.Gzip;
  state.counters["image%"] = 100.0 * f.Image / f.Cp437;
  state.counters["greedy%"] = 100.0 * f.Greedy / f.Cp437;
  state.counters["gzip%"] = 100.0 * f.Gzip / f.Cp437;
}

}  // namespace

int main(int argc, char** argv) {
  std::string root = MAG_SOURCE_DIR;
  struct Input {
    std::string Name, Source;
  };
  std::vector<Input> inputs = {
      {"issue", ReadText(root + "/issue/issue.txt")},
      {"sample", ReadText(root + "/tests/fixtures/sample_issue.txt")},
  };
  for (const char* licence : {"GPL-3", "GPL-2", "LGPL-2.1", "Apache-2.0", "Artistic", "MPL-2.0"}) {
    std::string text = ReadText(std::string("/usr/share/common-licenses/") + licence);
    if (!text.empty()) inputs.push_back({licence, AsSource(text)});
  }
  for (const Input& in : inputs)
    benchmark::RegisterBenchmark(("Build/" + in.Name).c_str(), BuildIssue, in.Source)->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
