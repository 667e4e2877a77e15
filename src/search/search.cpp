/*
 * Searches the document's lines for a text, ignoring letter case, and shows the hit highlighted in
 * the text window. FindText asks for text and scope, stores pattern and line range in Search, and
 * hands over to Scan, which ends in ShowMatch, in ShowUnsuccessful or at Esc. A repeat asks
 * nothing and scans from ResumeLine with the stored pattern and range, so both must come from an
 * earlier search. InitSearch has to place Search before the other functions use it.
 */
#include "search/search.h"

#include <string_view>

#include "console/keyboard.h"
#include "console/regions.h"
#include "console/schemes.h"
#include "console/screen.h"
#include "console/video.h"
#include "document/decoder.h"
#include "document/image.h"
#include "platform/cp437.h"
#include "platform/keycodes.h"
#include "search/highlight.h"
#include "viewer/viewer.h"

namespace search {

platform::ImageVar<SearchState> Search;

namespace {

using platform::String255;

using platform::kEnter;
using platform::kEsc;

using console::BottomRow;

void ResetLineKindFlags() {
  document::DecoderState& d = *document::Decoder;
  d.RunsHaveAttr = false;
  d.RunsNoAttr = false;
  d.PictureLine = false;
}

// The global/local question.  False when it was cancelled.
bool AskScope() {
  SearchState& s = *Search;
  console::AskAtBottom(console::Scheme->PromptAttr,
                       s.Global ? " <G>lobal or <L>ocal search? G " : " <G>lobal or <L>ocal search? L ", 2);
  bool answered = true;
  for (;;) {
    uint8_t key = console::UpcaseKey(console::GetKey());
    // An extended key arrives as a scan code that can equal a letter: Home's 71 is also 'G'.
    if (console::Keyboard->ExtendedKey) continue;
    // Enter keeps the scope that the question displayed.
    if (key == kEnter) break;
    if (key == kEsc) {
      answered = false;
      break;
    }
    if (key == 'G' || key == 'L') {
      s.Global = key == 'G';
      break;
    }
  }
  console::HideCursor();
  console::Video->CurrentAttr = console::Scheme->NormalAttr;
  viewer::ShowStatusLine();
  return answered;
}

// The length stays the same, so a position found in the upcased copy holds for the line's text
// too.
void UpcaseInPlace(String255& text) {
  for (int i = 0; i < text.Len(); ++i)
    text[i] = platform::AsciiUpper(text[i]);
}

// The progress figure: (line - first) / (last - first + 1) as a percentage,
// halves rounded up.
// Whole numbers: in floating point some exact halves come out just below.
uint16_t Progress(uint16_t line, uint16_t first, uint16_t last) {
  // One line done of 8 is 12.5 per cent: (200 * 1 + 8) / 16 gives 13.
  long done = long(line) - long(first), length = long(last) - long(first) + 1;
  return uint16_t((200 * done + length) / (2 * length));
}

// The match's characters in FoundAttr, on the window as it is drawn.
void Highlight(uint16_t line, int position) {
  SearchState& s = *Search;
  viewer::ViewerState& v = *viewer::Viewer;
  if (line < v.TopLine || line - v.TopLine + 2 > console::Video->ScreenRows - 1) return;  // not in the window
  const uint8_t row = uint8_t(line - v.TopLine + 2);
  uint8_t columns[256];
  MatchColumns(line, v.HorizontalOffset, columns);
  for (int k = 0; k < s.Text.Len(); ++k) {
    // Position counts from 1, columns from 0. Characters without a column are passed over singly,
    // so a match partly scrolled out is still marked where it shows.
    int index = position - 1 + k;
    if (index > 255 || columns[index] == 0) continue;
    // The character is read back from the screen because the searched copy is upcased; only the
    // attribute of the cell changes.
    uint8_t ch = console::ScreenChar(columns[index], row);
    uint8_t cell[1] = {ch};
    console::FastWrite(columns[index], row, s.FoundAttr, platform::TextRef(cell, 1));
  }
}

// The window must be redrawn at the new top line before Highlight, which works out the row from
// TopLine and reads the characters from the screen.
void ShowMatch(uint16_t line, int position) {
  SearchState& s = *Search;
  viewer::ViewerState& v = *viewer::Viewer;
  // A repeat goes on at the next line, so further matches in this same line are not visited.
  s.ResumeLine = uint16_t(line + 1);
  v.TopLine = line >= 11 ? uint16_t(line - 10) : 1;  // the match on row 12, or the line's own row
  viewer::RedrawTextWindow();
  Highlight(line, position);
  s.ShownLine = line;
  s.ShownPosition = uint8_t(position);
  viewer::ShowStatusLine();
}

void ShowUnsuccessful(bool repeat) {
  bool global = Search->Global;
  const char* message = repeat ? (global ? "- Repeat (global) search unsuccessful -"
                                         : "- Repeat (local) search unsuccessful -")
                               : (global ? "- Global search unsuccessful -"
                                         : "- Local search unsuccessful -");
  console::TakeNewHeight();
  viewer::ClearStatusRow();
  console::MessageCentred(1, 80, BottomRow(), 14, 0, message);
  console::PauseMs(1500);
  viewer::ShowStatusLine();
}

void Scan(uint16_t start, bool repeat) {
  SearchState& s = *Search;
  uint8_t prompt = console::Scheme->PromptAttr;
  console::MessageAtBottom(prompt, " Searching (    ) ");
  std::string_view pattern = s.Pattern.View();
  // The loop runs on a wider counter so that a range ending at 65,535
  // cannot wrap around.
  for (uint32_t n = start; n <= s.LastLine; ++n) {
    uint16_t line = uint16_t(n);
    // The keyboard and the figure are served only at line numbers divisible by 80. A key other
    // than Esc is taken here and dropped.
    if (line % 80 == 0) {
      if (console::KeyWaiting()) {
        uint8_t key = console::GetKey();
        if (key == kEsc && !console::Keyboard->ExtendedKey) {
          viewer::ShowStatusLine();
          viewer::RedrawTextWindow();
          return;
        }
      }
      // Three places and the per cent sign fill the four blanks between the parentheses.
      platform::String255 figure = viewer::IntToText(Progress(line, s.FirstLine, s.LastLine), 3);
      figure.Append("%");
      console::FastWrite(13, BottomRow(), prompt, figure);
    }
    // An empty pattern would be found at the start of every line; skipping it lets the search end
    // as unsuccessful.
    if (pattern.empty()) continue;
    String255 text = document::LineText(line, false);
    UpcaseInPlace(text);
    size_t at = text.View().find(pattern);
    if (at != std::string_view::npos) {
      ShowMatch(line, int(at) + 1);
      ResetLineKindFlags();
      return;
    }
  }
  ShowUnsuccessful(repeat);
  ResetLineKindFlags();
}

}  // namespace

void InitSearch() {
  Search.Place();
  Search->Global = true;
}

void FindText(bool repeat) {
  SearchState& s = *Search;
  if (repeat) {
    // The repeat stays within the range of the search it repeats.
    uint16_t start = s.ResumeLine == 0 ? 1 : s.ResumeLine;
    // With no match so far the start is 1; for a local range of 200 to 300 it is raised to 200.
    if (start < s.FirstLine) start = s.FirstLine;
    Scan(start, true);
    return;
  }
  s.Text = console::PromptForText("Text to find: ", s.Text);
  bool escaped = console::Keyboard->PromptEndKey == kEsc;
  s.RepeatOnEnter = !escaped;
  if (escaped) {
    viewer::ShowStatusLine();
    return;
  }
  // Text keeps the spelling as typed for the next prompt, while Pattern is what Scan compares.
  s.Pattern = console::UpcaseText(s.Text);
  // Cancelling here prevents only the scan: pattern and range are stored all the same, and the
  // next repeat uses them.
  bool answered = AskScope();
  if (s.Global) {
    s.FirstLine = 1;
    s.LastLine = document::Header().LineCount();
  } else {
    s.FirstLine = SectionFirstLine();
    s.LastLine = SectionLastLine();
  }
  if (!answered) {
    ResetLineKindFlags();
    return;
  }
  Scan(s.FirstLine, false);
}

void ShowMatchAgain() {
  const SearchState& s = *Search;
  if (s.ShownLine != 0) Highlight(s.ShownLine, s.ShownPosition);
}

uint16_t SectionFirstLine() {
  const document::DocumentHeader& h = document::Header();
  int n = h.SectionStartCount;
  uint16_t top = viewer::Viewer->TopLine;
  if (n == 0) return 1;
  if (top < document::SectionStart(1)) return document::SectionStart(1);
  for (int i = 1; i <= n - 1; ++i)
    if (document::SectionStart(i) <= top && document::SectionStart(i + 1) > top)
      return document::SectionStart(i);
  return document::SectionStart(n);
}

uint16_t SectionLastLine() {
  const document::DocumentHeader& h = document::Header();
  int n = h.SectionStartCount;
  uint16_t top = viewer::Viewer->TopLine;
  uint16_t count = h.LineCount();
  if (n > 0 && top < document::SectionStart(1))
    return n > 1 ? uint16_t(document::SectionStart(2) - 1) : count;
  for (int i = 1; i <= n - 1; ++i)
    if (document::SectionStart(i + 1) > top) return uint16_t(document::SectionStart(i + 1) - 1);
  return count;
}

}  // namespace search
