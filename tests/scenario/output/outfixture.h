// Output tests run in a fresh temporary folder, with the printer going to a
// file there unless a test says otherwise.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "harness.h"
#include "output/scope.h"
#include "platform/dosfiles.h"
#include "platform/printer.h"

namespace outfixture {

namespace fs = std::filesystem;

// Gives each test a private folder as its current directory, with helpers to read, write and look
// for files there, a DOS file layer that can refuse one chosen write, and builders for expected
// print text. SetUp enters the folder and points READER_PRINTER into it; TearDown closes the
// printer channel before the folder goes.
class OutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so this must be a writable array.
    char tmpl[] = "/tmp/outputXXXXXX";
    dir = mkdtemp(tmpl);
    saved = fs::current_path();
    fs::current_path(dir);
    // The 1 replaces a value already in the environment; a test wanting another printer sets the
    // variable again afterwards.
    setenv("READER_PRINTER", (dir + "/lpt.prn").c_str(), 1);
  }
  void TearDown() override {
    platform::ClosePrinterChannel();
    platform::SetDosFiles(nullptr);
    unsetenv("READER_PRINTER");
    // Leave the folder before deleting it: the next SetUp asks for the current directory, which
    // must still exist.
    fs::current_path(saved);
    fs::remove_all(dir);
  }
  std::string Get(const std::string& name) {
    // A missing file reads as an empty string, so use Exists to tell the two apart. Binary mode
    // keeps each CR and LF.
    std::ifstream in(dir + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void Put(const std::string& name, const std::string& text) {
    std::ofstream(dir + "/" + name, std::ios::binary) << text;
  }
  bool Exists(const std::string& name) { return fs::exists(dir + "/" + name); }

  std::string dir;
  fs::path saved;
};

// A double that passes everything to the host's files, and can fail a
// chosen write and note the bottom row when the first write happens.
class FaultyFiles : public platform::DosFiles {
 public:
  // Counted from 1 over all handles together: with 3, writes 1 and 2 reach the host, the third is
  // refused and the fourth goes through.
  int FailWrite = 0;  // the n-th write fails (0: none)
  int Writes = 0;
  std::string BottomAtFirstWrite;

  platform::DosFiles& P() { return platform::ProductionDosFiles(); }
  uint16_t Open(platform::TextRef n, uint8_t m, platform::DosHandle& h) override { return P().Open(n, m, h); }
  uint16_t Create(platform::TextRef n, uint8_t a, platform::DosHandle& h) override { return P().Create(n, a, h); }
  uint16_t CreateNew(platform::TextRef n, uint8_t a, platform::DosHandle& h) override { return P().CreateNew(n, a, h); }
  uint16_t Read(platform::DosHandle h, void* b, uint16_t c, uint16_t& d) override { return P().Read(h, b, c, d); }
  uint16_t Write(platform::DosHandle h, const void* b, uint16_t c, uint16_t& d) override {
    // Taken before the write is passed on or refused, so the row is noted even when FailWrite is
    // 1.
    if (++Writes == 1) BottomAtFirstWrite = harness::RowText(harness::Rows());
    if (Writes == FailWrite) {
      d = 0;
      return 29;
    }
    return P().Write(h, b, c, d);
  }
  uint16_t Seek(platform::DosHandle h, int32_t o, uint8_t g, uint32_t& p) override { return P().Seek(h, o, g, p); }
  uint16_t Close(platform::DosHandle h) override { return P().Close(h); }
  uint16_t Duplicate(platform::DosHandle h, platform::DosHandle& c) override { return P().Duplicate(h, c); }
  uint16_t Delete(platform::TextRef n) override { return P().Delete(n); }
  uint16_t GetAttributes(platform::TextRef n, uint8_t& a) override { return P().GetAttributes(n, a); }
  uint16_t SetAttributes(platform::TextRef n, uint8_t a) override { return P().SetAttributes(n, a); }
  uint16_t FindFirst(platform::TextRef n, uint8_t m, platform::FindResult& r) override { return P().FindFirst(n, m, r); }
  uint8_t CurrentDrive() override { return P().CurrentDrive(); }
  uint16_t SelectDrive(uint8_t d) override { return P().SelectDrive(d); }
  uint16_t GetCurrentDirectory(uint8_t d, platform::ShortString<64>& p) override { return P().GetCurrentDirectory(d, p); }
  uint16_t ChangeDirectory(platform::TextRef p) override { return P().ChangeDirectory(p); }
  uint16_t GetMediaDescriptor(uint8_t d, uint8_t& m) override { return P().GetMediaDescriptor(d, m); }
  int64_t FreeSpace(uint8_t d) override { return P().FreeSpace(d); }
  void GetDate(uint16_t& y, uint8_t& m, uint8_t& d) override { P().GetDate(y, m, d); }
  std::string HostPath(platform::TextRef n) override { return P().HostPath(n); }
};

const std::string M(8, ' ');  // the margin

// Both ends are included: Numbered(55, 60) gives six lines, and from greater than to gives none.
inline std::string Numbered(int from, int to) {
  std::string s;
  for (int n = from; n <= to; ++n) s += M + "Line " + std::to_string(n) + "\r\n";
  return s;
}

// Pads a page to its length: 6 line ends on top, 6 text lines and LineEnds(54) make 66.
inline std::string LineEnds(int count) {
  std::string s;
  for (int i = 0; i < count; ++i) s += "\r\n";
  return s;
}

}  // namespace outfixture
