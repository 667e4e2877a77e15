// The native reader's screen after a key script, for the browser tests to
// compare with the page's: the reader from the same sources on the headless
// display, its keys decoded from the bytes a terminal sends for them.
//
//   webcells IMAGE ROWS ADAPTER [SCHEME] < KEYS
//
// KEYS: one key a line, as the hexadecimal bytes of its terminal sequence
// (a mouse report for the wheel).
// Prints the row count and then each row's 160 bytes in hexadecimal.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "document/image.h"
#include "platform/bios.h"
#include "platform/display.h"
#include "platform/memory.h"
#include "platform/process.h"
#include "platform/terminal/keys.h"
#include "platform/settings.h"
#include "reader/reader.h"

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: webcells IMAGE ROWS ADAPTER [SCHEME] < KEYS\n");
    return 2;
  }
  setenv("READER_ISSUE", argv[1], 1);
  std::vector<char*> args{const_cast<char*>("reader")};
  if (argc > 4) args.push_back(argv[4]);
  args.push_back(nullptr);
  platform::StartProgram(int(args.size() - 1), args.data());
  platform::InitMemoryImage();
  document::LoadIssue();
  platform::Adapter adapter = platform::AdapterSetting(argv[3]).value_or(platform::Adapter::Vga);
  platform::StartHeadlessVideo(adapter, platform::ChooseRows(argv[2], 25, adapter));

  std::string line;
  platform::terminal::KeyDecoder decoder;
  while (std::getline(std::cin, line)) {
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < line.size(); i += 2) bytes.push_back(uint8_t(std::stoi(line.substr(i, 2), nullptr, 16)));
    std::vector<platform::terminal::PcKey> keys;
    decoder.Feed(bytes.data(), int(bytes.size()), keys);
    decoder.Flush(keys);
    for (const platform::terminal::PcKey& k : keys) {
      // A wheel step is three Up or Down keys.
      using platform::terminal::MouseKind;
      if (k.Mouse.Kind == MouseKind::WheelUp || k.Mouse.Kind == MouseKind::WheelDown) {
        platform::ScriptKey arrow{0, uint8_t(k.Mouse.Kind == MouseKind::WheelUp ? 0x48 : 0x50)};
        for (int i = 0; i < 3; ++i) platform::QueueKeys(&arrow, 1);
        continue;
      }
      platform::ScriptKey s{k.CtrlBreak ? uint8_t(0) : k.Ch, k.CtrlBreak ? uint8_t(0) : k.Scan};
      platform::QueueKeys(&s, 1);
    }
  }
  try {
    reader::RunReader();
  } catch (const platform::ScriptEnded&) {
  } catch (const platform::ProgramEnded&) {
  }
  platform::VideoView view = platform::CurrentView();
  std::printf("%d\n", view.Rows);
  for (int r = 0; r < view.Rows; ++r) {
    for (int i = 0; i < 160; ++i) std::printf("%02x", view.Cells[r * 160 + i]);
    std::printf("\n");
  }
  return 0;
}
