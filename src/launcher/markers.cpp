/*
 * Recognises lines whose decoded text begins "[X" and finds the parts of their prefix.
 * IsMarkerLine fetches a line of the issue and answers yes or no, while MarkerLength and
 * ScanMarker work on text already decoded. Positions count from 1, and those returned are held to
 * 255 to fit a byte.
 */
#include "launcher/markers.h"

#include "document/decoder.h"
#include "document/image.h"

namespace launcher {

namespace {

bool HasLeadIn(platform::TextRef text) {
  return text.Len >= 2 && text.Data[0] == '[' && text.Data[1] == 'X';
}

}  // namespace

bool IsMarkerLine(uint16_t line) {
  if (line == 0 || line > document::Header().LineCount()) return false;
  platform::String255 text = document::LineText(line, true);
  // Tested only after LineText has run for this line.
  if (document::Decoder->PictureLine) return false;
  return HasLeadIn(text);
}

uint8_t MarkerLength(platform::TextRef text) {
  if (!HasLeadIn(text)) return 0;
  for (int pos = 4; pos <= text.Len; ++pos)
    if (text.Data[pos - 1] == ']') return uint8_t(pos);
  // Unclosed: the whole text is hidden.  A full 255-character text would
  // need 256, which a byte cannot hold; 255 hides it all the same.
  return uint8_t(text.Len + 1 > 255 ? 255 : text.Len + 1);
}

bool ScanMarker(platform::TextRef text, MarkerParts& parts) {
  parts = MarkerParts{};
  if (!HasLeadIn(text)) return false;
  auto at = [&](int pos) -> uint8_t { return pos <= text.Len ? text.Data[pos - 1] : 0; };
  int pos = 3;
  for (int slot = 0; slot < 2; ++slot) {
    while (pos <= text.Len && at(pos) == ' ') ++pos;
    if (pos <= text.Len && at(pos) == '-') {
      uint8_t letter = at(pos + 1);
      if (letter == 'P' || letter == 'p') parts.NoPause = true;
      if (letter == 'S' || letter == 's') parts.NoSwap = true;
      // An unknown switch letter is passed over and still uses up one of the two slots.
      pos += 2;
    }
  }
  while (pos <= text.Len && at(pos) != ':') ++pos;
  if (pos > text.Len) return false;
  int start = pos + 1;
  parts.CommandStart = uint8_t(start > 255 ? 255 : start);
  if (start > text.Len || at(start) == ']') return false;
  for (int end = start + 1; end <= text.Len; ++end)
    if (at(end) == ']') {
      // In "[X -P:GAME.EXE]" the colon is at 6, so CommandStart is 7. The bracket is at 15, which
      // gives a length of 8.
      parts.CommandLength = uint8_t(end - start);
      return true;
    }
  return false;
}

}  // namespace launcher
