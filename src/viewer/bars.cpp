// The title and status bars: the title and the key hints, the
// position in the text, and IntToText for its figures.
#include "console/schemes.h"
#include "console/screen.h"
#include "console/video.h"
#include "document/image.h"
#include "platform/keycodes.h"
#include "viewer/viewer.h"

namespace viewer {

namespace {

// Every key hint on the bars, as the bars' texts spell it, and the key it
// stands for: a click finds its hint in the text itself, so that the click
// areas follow the texts.
struct Hint {
  const char* Text;
  uint8_t Key;
  bool Extended;
};
constexpr Hint kHints[] = {
    {"\x18", platform::kUp, true},     {"\x19", platform::kDown, true},   {"PgUp", platform::kPgUp, true},
    {"Dn", platform::kPgDn, true},     {"Hm", platform::kHome, true},     {"End", platform::kEnd, true},
    {"<F>ind", 'F', false},            {"<R>epeat", 'R', false},          {"<P>rint", 'P', false},
    {"<T>o file", 'T', false},         {"<Q>uit", 'Q', false},            {"<I>nfo", 'I', false},
    {"<M>enu", 'M', false},
};

platform::TextRef TitleHints() {
  return document::Header().SectionCount > 0 ? " <I>nfo, <M>enu " : "         <I>nfo ";
}

platform::TextRef OutputKeys(uint8_t rights) {
  switch (rights) {
    case document::kOutputPrint: return "<P>rint, ";
    case document::kOutputFile: return "<T>o file,";
    case document::kOutputBoth: return "<P>rint, <T>o file,";
    default: return "";
  }
}

}  // namespace

platform::String80 TitleRowText() {
  const document::DocumentHeader& h = document::Header();
  platform::String80 title;
  title.Assign(h.Title.Data(), h.Title.Len() < 30 ? h.Title.Len() : 30);
  const platform::TextRef hints = TitleHints();
  title.AppendRepeated(' ', 80 - hints.Len - title.Len());
  title.Append(hints.View());
  return title;
}

// The pieces add up to 80 cells, so centring starts the text in column 1 and ShowPosition can
// write its figures at a fixed column. A change in length would shift the two apart.
platform::String80 StatusRowText() {
  platform::ShortString<19> keys;
  platform::TextRef chosen = OutputKeys(document::Header().OutputRights);
  keys.Assign(chosen.Data, size_t(chosen.Len));
  keys.AppendRepeated(' ', 19 - keys.Len());

  platform::String80 status;
  status.Append(" L: ");
  status.AppendRepeated(' ', 10);
  status.Append(uint8_t(24));
  status.Append("/");
  status.Append(uint8_t(25));
  status.Append(", ");
  status.Append("PgUp/Dn,Hm,End, <F>ind, <R>epeat, ");
  status.Append(keys);
  status.Append(" <Q>uit ");
  return status;
}

bool BarHintAt(int column, int row, int screenRows, uint8_t& key, bool& extended) {
  // The title row's hints are its end; what comes before is the issue's
  // title, which may hold anything.
  platform::String80 text;
  int first = 1;
  if (row == 1) {
    text = TitleRowText();
    first = text.Len() - TitleHints().Len + 1;
  } else if (row == screenRows) {
    text = StatusRowText();
  } else {
    return false;
  }
  const std::string_view bar = text.View().substr(size_t(first - 1));
  for (const Hint& h : kHints) {
    const std::string_view hint = h.Text;
    const size_t at = bar.find(hint);
    if (at == std::string_view::npos) continue;
    const int start = first + int(at);
    if (column >= start && column < start + int(hint.size())) {
      key = h.Key;
      extended = h.Extended;
      return true;
    }
  }
  return false;
}

// The bars go first, since they would wipe out the position and section name that ShowPosition
// writes over them.
void ShowStatusLine() {
  const uint8_t bar = console::Scheme->BarAttr;
  console::FastWrite(1, 1, bar, TitleRowText());
  console::WriteCentred(1, 80, console::Video->ScreenRows, bar, StatusRowText());
  ShowPosition();
}

bool TakeScreenChange() {
  if (!console::ApplyScreenChange()) return false;
  ShowStatusLine();
  RedrawTextWindow();
  return true;
}

void ShowPosition() {
  const document::DocumentHeader& h = document::Header();
  const ViewerState& v = *Viewer;
  const uint8_t rows = console::Video->ScreenRows;
  const uint8_t bar = console::Scheme->BarAttr;

  // The last line in the window: TopLine 1 on 25 rows gives 23. Of 200 lines that is 11.5 per
  // cent, shown as 12. Near the end the value is held at the line count.
  unsigned last = unsigned(v.TopLine) + rows - 3;
  if (last > v.LineCount) last = v.LineCount;
  // An image always has a line; an empty one shows 0 per cent, not a fault.
  // In whole numbers: halves round up, which binary fractions cannot promise.
  unsigned percent = v.LineCount == 0 ? 0 : (200 * last + v.LineCount) / (2u * v.LineCount);

  platform::String80 text;
  text.Append(IntToText(uint16_t(last), 5));
  text.Append(IntToText(uint16_t(percent), 4));
  text.Append("%");
  console::FastWrite(4, rows, bar, text);

  int count = h.SectionCount < document::kMaxSections ? h.SectionCount : document::kMaxSections;
  if (count == 0) return;
  int section = count;
  // The current section is the first whose successor starts below TopLine; if there is none, it is
  // the last.
  for (int i = 1; i < count; ++i) {
    if (document::SectionStart(i + 1) > v.TopLine) {
      section = i;
      break;
    }
  }
  platform::String80 name;
  name.Append(uint8_t(21));
  name.Append("-");
  name.Append(document::SectionName(section));
  console::WriteCentred(23, 64, 1, bar, name);
}

void ClearStatusRow() {
  console::FastWrite(1, console::Video->ScreenRows, console::Scheme->NormalAttr,
                     console::RepeatChar(80, ' '));
}

// Digits come out lowest first and are appended in reverse, after the blanks: 42 in width 5 is
// three blanks and "42". The loop runs at least once, so 0 gives "0", and five digits hold the
// largest 16-bit value.
platform::String255 IntToText(uint16_t value, uint8_t width) {
  uint8_t digits[5];
  int n = 0;
  do {
    digits[n++] = uint8_t('0' + value % 10);
    value = uint16_t(value / 10);
  } while (value != 0);
  platform::String255 text;
  text.AppendRepeated(' ', width - n);
  while (n > 0) text.Append(digits[--n]);
  return text;
}

}  // namespace viewer
