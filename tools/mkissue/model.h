// The issue as mkissue holds it between the source and the image.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "document/image.h"

namespace mkissue {

enum class LineKind { Plain, Literal, Picture, PictureNoAttr };

const char* KindName(LineKind kind);

struct Run {
  uint8_t Attr = 0;  // unused in lines without attributes
  uint8_t Char = 0;
  uint8_t Count = 0;
};

struct Line {
  LineKind Kind = LineKind::Plain;
  // Plain and literal lines: the text bytes, tab as 9 and emphasis codes as
  // themselves, without phrase codes or the literal marker.
  std::string Text;
  std::vector<Run> Runs;  // picture lines
  int SourceLine = 0;
};

struct Section {
  std::string Name;
  int FirstLine = 1;  // 1-based line number
  int SourceLine = 0;
  int SourceColumn = 0;  // where the name begins in its source line
};

struct Issue {
  std::string Title;
  std::vector<std::string> Headings;
  std::vector<std::string> InfoLines;
  std::vector<Section> Sections;
  std::vector<Line> Lines;
  int MenuStyle = 1;
  int Scheme = 0;
  int Margin = 8;
  int Output = document::kOutputBoth;
  bool PhraseCoding = true;
};

struct Diagnostic {
  int Line = 0;    // 0: not tied to a line of the source
  int Column = 0;
  std::string Message;
};

// The decoded length of a plain or literal text (a tab is eight characters).
int DecodedLength(const std::string& text);
int DecodedLength(const std::vector<Run>& runs);

}  // namespace mkissue
