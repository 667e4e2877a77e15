// The T key: the chosen range as a plain text file.
#include "console/keyboard.h"
#include "console/regions.h"
#include "console/schemes.h"
#include "console/screen.h"
#include "console/video.h"
#include "document/controls.h"
#include "document/decoder.h"
#include "output/output.h"
#include "output/scope.h"
#include "platform/dosfiles.h"
#include "platform/keycodes.h"
#include "platform/settings.h"
#include "viewer/viewer.h"

namespace output {

namespace {

using platform::kEnter;
using platform::kEsc;

using console::BottomRow;

// The file's 1,024-byte write buffer.  A failure shows when a full block
// is written, or at the final flush.
struct FileWriter {
  platform::DosHandle Handle;
  uint16_t Used = 0;
  uint8_t Bytes[1024];

  bool Flush() {
    if (Used == 0) return true;
    uint16_t done;
    uint16_t result = platform::Dos().Write(Handle, Bytes, Used, done);
    bool ok = result == 0 && done == Used;
    Used = 0;
    return ok;
  }
  bool Put(uint8_t b) {
    Bytes[Used++] = b;
    return Used < sizeof Bytes || Flush();
  }
  // Both bytes go out even when the first write fails, CR before LF.
  bool LineEnd() {
    const bool cr = Put(13);
    const bool lf = Put(10);
    return cr && lf;
  }
};

// Esc and N keep the file; Enter and Y replace it.
bool ConfirmOverwrite() {
  viewer::ShowStatusLine();
  console::AskAtBottom(console::Scheme->PromptAttr, " File already exists, Overwrite? (Y/N) Y ", 2);
  static const uint8_t kAnswers[] = {kEnter, kEsc, 'N', 'Y'};
  const uint8_t key = console::WaitForAnswer({kAnswers, int(sizeof kAnswers)});
  console::HideCursor();
  viewer::ShowStatusLine();
  return key == kEnter || key == 'Y';
}

// Attribute switches become visible angle brackets, and a form feed becomes a blank.
uint8_t FileChar(uint8_t ch) {
  switch (ch) {
    case document::kBoldOn: case document::kItalicOn: case document::kUnderlineOn: return '<';
    case document::kBoldOff: case document::kItalicOff: case document::kUnderlineOff: return '>';
    case document::kFormFeed: return ' ';
    default: return ch;
  }
}

// Closes the handle but leaves the partly written file in place; the caller has to return straight
// afterwards.
void WriteError(FileWriter& file) {
  ShowErrorWaitEsc("File write error");
  platform::Dos().Close(file.Handle);
  viewer::ShowStatusLine();
}

void ShowCannotCreate(const platform::String80& name, const char* why) {
  platform::String255 message("Cannot create ");
  message.Append(name);
  message.Append(why);
  ShowErrorWaitEsc(message);
  viewer::ShowStatusLine();
}

// Asks for the range and the file's name; false when the user gives up,
// the name is refused or an existing file is to be kept.
bool ChooseRangeAndFile(OutputState& o) {
  ChooseOutputRange();
  if (console::Keyboard->PromptEndKey == kEsc) return false;
  o.OutputFileName = console::PromptForText("Filename to send to: ", o.OutputFileName);
  if (console::Keyboard->PromptEndKey == kEsc) {
    viewer::ShowStatusLine();
    return false;
  }
  const platform::String80 name = o.OutputFileName;
  platform::DosFiles& dos = platform::Dos();
  if (platform::SecureMode() && !platform::SecureFileName(name)) {
    ShowCannotCreate(name, ": only a file of the current folder");
    return false;
  }
  platform::DosHandle handle;
  if (dos.Open(name, 0, handle) == 0) {
    dos.Close(handle);
    if (!ConfirmOverwrite()) return false;
  }
  return true;
}

void ShowSending(const platform::String80& name) {
  platform::String255 banner(" . . . sending text to ");
  banner.Append(console::UpcaseText(name));
  banner.Append(" ");
  banner.Cut(80);
  console::MessageAtBottom(console::Scheme->PromptAttr, banner);
}

enum class Sent { Whole, Cancelled, Failed };

// The range's lines, after two empty ones; Esc between lines cancels (and
// the file goes).
Sent WriteLines(const OutputState& o, FileWriter& file, const platform::String80& name) {
  platform::DosFiles& dos = platform::Dos();
  const bool first = file.LineEnd();
  if (!(file.LineEnd() && first)) return Sent::Failed;
  for (uint32_t n = o.FirstLine; n <= o.LastLine; ++n) {
    platform::String255 text;
    if (!ComposeOutputLine(uint16_t(n), text)) continue;
    bool ok = true;
    for (int i = 0; i < text.Len() && ok; ++i)
      if (text[i] != 126) ok = file.Put(FileChar(text[i]));
    ok = file.LineEnd() && ok;
    if (console::KeyWaiting()) {
      uint8_t key = console::GetKey();
      if (key == kEsc && !console::Keyboard->ExtendedKey) {
        dos.Close(file.Handle);
        dos.Delete(name);
        viewer::ShowStatusLine();
        viewer::RedrawTextWindow();
        return Sent::Cancelled;
      }
    }
    if (!ok) return Sent::Failed;
  }
  return Sent::Whole;
}

}  // namespace

void SendToFile() {
  OutputState& o = *Output;
  if (!ChooseRangeAndFile(o)) return;
  const platform::String80 name = o.OutputFileName;
  platform::DosFiles& dos = platform::Dos();
  FileWriter file;
  if (dos.Create(name, 0, file.Handle) != 0) {
    ShowCannotCreate(name, "");
    return;
  }
  ShowSending(name);
  Sent sent = WriteLines(o, file, name);
  if (sent == Sent::Cancelled) return;
  // The last block goes out at the close: a failure there, or of the close
  // itself, is a write error too.
  if (sent == Sent::Failed || !file.Flush()) {
    WriteError(file);
    return;
  }
  if (dos.Close(file.Handle) != 0) {
    ShowErrorWaitEsc("File write error");
    viewer::ShowStatusLine();
    return;
  }
  document::DecoderState& d = *document::Decoder;
  d.RunsHaveAttr = d.RunsNoAttr = d.PictureLine = false;
  viewer::ShowStatusLine();
}

}  // namespace output
