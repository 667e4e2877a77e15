/*
 * Turns a whole source text into a ParseResult. Parse splits it into lines, hands each to the
 * directive, text, table or picture code as the current mode asks, and then runs the passes that
 * need the complete issue. Lines and extra_ run side by side, one entry each per line, and the
 * later passes rely on that. ParseSource makes a new Parser for each source, since Parse moves its
 * result out and leaves the state used up.
 */
#include "source.h"

#include <algorithm>

#include "document/image.h"
#include "source_parser.h"
#include "text.h"
#include "typography.h"

namespace mkissue {
namespace parsing {

// The wrap setting is copied here, so a later @wrap leaves this line alone. Adding a line also
// gives the section last opened its first line, which ends the wait for one.
void Parser::AddLine(Line line, bool forceLiteral, std::vector<int> columns) {
  line.SourceLine = lineNo_;
  issue_.Lines.push_back(std::move(line));
  extra_.push_back({0, forceLiteral, wrap_, std::move(columns)});
  pendingSection_ = 0;
}

ParseResult Parser::Parse(std::string_view source) {
  // Without this a byte order mark would hide an @ at the start of the first line.
  if (source.substr(0, 3) == "\xEF\xBB\xBF") source.remove_prefix(3);
  size_t pos = 0;
  while (pos < source.size()) {
    size_t nl = source.find('\n', pos);
    std::string_view line = source.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
    pos = nl == std::string_view::npos ? source.size() : nl + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    ++lineNo_;
    // "@@home" is the text "@home", whose first character is in column 2; a lone "@" still goes to
    // Directive.
    bool directive = !line.empty() && line[0] == '@' && !(line.size() > 1 && line[1] == '@');
    if (directive) {
      Directive(line);
      continue;
    }
    std::string_view body = line;
    int firstColumn = 1;
    if (!line.empty() && line[0] == '@') {
      body.remove_prefix(1);
      firstColumn = 2;
    }
    if (mode_ == PictureMode::None) TextLine(body, firstColumn);
    else if (mode_ == PictureMode::Table) TableRowLine(body, firstColumn);
    else PictureLine(body, firstColumn);
  }
  ++lineNo_;
  if (mode_ != PictureMode::None) {
    // The fault is shown where the block was opened, not at the end of the source.
    lineNo_ = pictureStart_;
    Error(1, mode_ == PictureMode::Table ? "@table without @end" : "@picture without @end");
  }
  if (pendingSection_) ErrorAt(pendingSection_, 1, kEmptySection);
  // Only said when nothing else is wrong, as another fault may be why no line was added.
  if (issue_.Lines.empty() && out_.Errors.empty()) {
    lineNo_ = 0;
    Error(0, "the issue has no lines");
  }
  MarkLiteralLines();
  WarnStandIns();
  if (out_.Errors.empty()) WrapLines();
  WarnWhereNamesAreCut();
  // Tested after wrapping, as rows count too; the index kMaxLines is the first line over the
  // limit.
  if (issue_.Lines.size() > size_t(document::kMaxLines)) {
    lineNo_ = issue_.Lines[document::kMaxLines].SourceLine;
    Error(1, "more than 16,800 lines");
  }
  // The passes above add warnings late, so they are put in source order here; those at one place
  // keep their order.
  std::stable_sort(out_.Warnings.begin(), out_.Warnings.end(), [](const Diagnostic& a, const Diagnostic& b) {
    return a.Line != b.Line ? a.Line < b.Line : a.Column < b.Column;
  });
  out_.UnlistedErrors = int(unlisted_);
  if (unlisted_)
    out_.Errors.push_back({0, 0, "and " + std::to_string(unlisted_) + " more faults, not listed"});
  return std::move(out_);
}

// Which lines are literal depends on @phrases, which may come anywhere.
void Parser::MarkLiteralLines() {
  for (size_t n = 0; n < issue_.Lines.size(); ++n) {
    Line& line = issue_.Lines[n];
    if (line.Kind != LineKind::Plain) continue;
    if (!issue_.PhraseCoding) {
      if (extra_[n].ForceLiteral) {
        lineNo_ = line.SourceLine;
        Error(1, "{literal} needs phrase coding (@phrases on)");
      }
      continue;
    }
    bool high = false;
    // 127 to 254 are the 128 phrase codes; a plain line holding such a byte would have it
    // expanded.
    for (char ch : line.Text) high |= uint8_t(ch) >= 127 && uint8_t(ch) <= 254;
    // A first byte 1 would be taken for the literal marker: behind a marker it is a character.
    if (extra_[n].ForceLiteral || high || (!line.Text.empty() && line.Text[0] == 1)) line.Kind = LineKind::Literal;
  }
}

// One warning for each character written as its stand-in, at its first use.
void Parser::WarnStandIns() {
  for (auto& [cp, use] : standIns_) {
    std::string name = CodePointName(int32_t(cp));
    // Invisible characters are named by their number alone.
    if (cp >= 0xA0 && cp != 0xAD && !(cp >= 0x2000 && cp <= 0x200D) && cp != 0x202F && cp != 0x2060 && cp != 0xFE0E &&
        cp != 0xFE0F && cp != 0xFEFF)
      AppendUtf8(name += " ", cp);
    const char* standIn = StandIn(cp);
    std::string as = !*standIn ? std::string("nothing") : Quoted(standIn);
    out_.Warnings.push_back({use.Line, use.Column,
                             name + " has no code page 437 form; written as " + as +
                                 (use.Count == 1 ? " (once)" : " (" + std::to_string(use.Count) + " times)")});
  }
}

}  // namespace parsing

ParseResult ParseSource(std::string_view source, const ParseOptions& options) {
  return parsing::Parser(options).Parse(source);
}

}  // namespace mkissue
