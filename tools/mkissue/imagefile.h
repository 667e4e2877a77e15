// Reading an image file back: its lines, a source that builds it again, a
// listing and figures.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "document/image.h"
#include "model.h"

namespace mkissue {

struct StoredLine {
  LineKind Kind = LineKind::Plain;
  int Chunk = 1;
  size_t StoredBytes = 0;  // with the ending 13
  // Plain and literal lines: the text with phrases expanded, tabs as 9.
  std::string Text;
  std::vector<Run> Runs;
};

struct ImageContents {
  std::unique_ptr<document::DocumentHeader> Header;
  std::vector<std::string> Phrases;  // code 127 first
  std::vector<StoredLine> Lines;
  size_t ChunkUse[2] = {0, 0};       // bytes up to the last line's 13
};

// Reads and checks an image; on a fault returns false with a message.
bool ReadImage(const std::vector<uint8_t>& bytes, ImageContents& out, std::string& error);

// The text the reader's decoder gives for the line, every character kept.
std::string DecodedText(const StoredLine& line);

std::string UnpackSource(const ImageContents& image);
// texts: the decoded lines to show (the reader's decoder's); else mkissue's own.
std::string DumpImage(const ImageContents& image, const std::vector<std::string>* texts = nullptr);
// What only the source of an image knows.
struct SourceFigures {
  bool Known = false;
  int Wrapped = 0;  // source lines broken into rows
};
std::string ImageStats(const ImageContents& image, const SourceFigures& source = {});

// The issue's text as the reader's T key writes the whole manuscript, in
// UTF-8 with LF line ends: texts are the reader's decoded lines.
struct ReaderLine;
std::string IssueText(const ImageContents& image, const std::vector<ReaderLine>& texts);

// The programs the image's marker lines name (without source places).
struct MarkerProgram;
std::vector<MarkerProgram> MarkerPrograms(const std::vector<uint8_t>& image);

// The issue's header texts and lines as an Issue (for comparisons).
Issue IssueFromImage(const ImageContents& image);

}  // namespace mkissue
