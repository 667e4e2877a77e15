// Directives: the header's texts and numbers, the layout switches and the
// blocks (pictures and tables) a line beginning with @ opens or closes.
#include "document/image.h"
#include "source_parser.h"

namespace mkissue::parsing {

// Expects a line that begins with @. The current mode is dealt with first, so that inside a block
// most names are refused or passed over before the handlers see them.
void Parser::Directive(std::string_view line) {
  // In "@title News" the blank is at index 6, so the name is "title", the argument "News" and its
  // column 8. Only a blank ends the name, not a tab.
  size_t sp = line.find(' ');
  std::string_view name = line.substr(1, sp == std::string_view::npos ? std::string_view::npos : sp - 1);
  std::string_view arg = sp == std::string_view::npos ? std::string_view() : line.substr(sp + 1);
  // Columns are counted in characters; the directive name is ASCII.
  int argColumn = int(sp == std::string_view::npos ? line.size() : sp) + 2;

  // Tested ahead of the modes, so comments may stand inside tables and pictures.
  if (name.starts_with('#')) return;  // a comment, with or without a blank after the #
  // The opening line was already reported; staying quiet until @end spares a fault for each line
  // of the block.
  if (mode_ == PictureMode::Skip) {
    if (name == "end") mode_ = PictureMode::None;
    return;
  }
  if (mode_ == PictureMode::Table) {
    if (name == "end") EndTable();
    else Error(1, "only rows, comments and @end inside a table (begun on line " + std::to_string(pictureStart_) + ")");
    return;
  }
  // Header and layout directives go on to the handlers below even inside a picture; only another
  // block is refused.
  if (mode_ != PictureMode::None) {
    if (name == "end") {
      mode_ = PictureMode::None;
      return;
    }
    if (name == "picture" || name == "table") {
      Error(1, "@" + std::string(name) + " inside a picture (begun on line " + std::to_string(pictureStart_) + ")");
      return;
    }
  } else if (name == "end") {
    Error(1, "@end without @picture or @table");
    return;
  }
  // The handlers return true for a name they know even if its argument was faulty, so a bad
  // argument is not also called an unknown directive.
  if (HeaderDirective(name, arg, argColumn) || LayoutDirective(name, arg, argColumn)) return;
  if (name == "picture" || name == "table") BlockDirective(name, arg, argColumn);
  else Error(1, "unknown directive @" + std::string(name) + " (write @@ for a line that begins with @)");
}

// The title, headings, info lines and sections; false for another name.
bool Parser::HeaderDirective(std::string_view name, std::string_view arg, int argColumn) {
  if (name == "title") {
    // Once notes the line before the text is checked, so a second @title is refused even if the
    // first was faulty.
    if (!Once(titleSeen_, "title", 1)) return true;
    if (auto t = HeaderText(arg, argColumn, 30, "the title")) {
      issue_.Title = *t;
      if (t->find_first_not_of(' ') == std::string::npos) Warn(1, "the title is empty: the title row shows none");
    }
  } else if (name == "heading") {
    // Only accepted headings count towards the limit.
    if (issue_.Headings.size() == size_t(document::kMaxHeadings)) Error(1, "more than 3 headings");
    else if (auto t = HeaderText(arg, argColumn, 40, "a heading")) issue_.Headings.push_back(*t);
  } else if (name == "info") {
    if (issue_.InfoLines.size() == size_t(document::kMaxInfoLines)) Error(1, "more than 10 info lines");
    else if (auto t = HeaderText(arg, argColumn, 58, "an info line")) issue_.InfoLines.push_back(*t);
  } else if (name == "section") {
    if (issue_.Sections.size() == size_t(document::kMaxSections)) {
      Error(1, "more than 56 sections");
      return true;
    }
    // Two sections may not begin at one line: the reader's section starts rise.
    if (pendingSection_) {
      // Reported at the earlier section's own line, then cleared so that Parse does not report it
      // again at the end.
      ErrorAt(pendingSection_, 1, kEmptySection);
      pendingSection_ = 0;
    }
    if (auto t = HeaderText(arg, argColumn, 40, "a section name")) {
      if (t->find_first_not_of(' ') == std::string::npos)
        Warn(1, "the section name is empty: its entry in the section menu is invisible");
      // The section starts at the next line to be added, counted from 1: after 12 lines it starts
      // at 13.
      issue_.Sections.push_back({*t, int(issue_.Lines.size()) + 1, lineNo_, argColumn});
      // Holds until AddLine stores a line; if still set at the end of the source, the section is
      // empty.
      pendingSection_ = lineNo_;
    }
  } else {
    return false;
  }
  return true;
}

// The numbers and switches of the header and of the lines after them;
// false for another name.
bool Parser::LayoutDirective(std::string_view name, std::string_view arg, int argColumn) {
  // Trimmed for comparing with words; Number gets the untrimmed argument, so that it can work out
  // the column of a fault.
  std::string_view word = Keyword(arg);
  if (name == "menustyle") {
    // When Number fails it has reported the fault, and the issue keeps the value it had.
    if (Once(styleSeen_, "menustyle", 1))
      if (auto n = Number(arg, argColumn, 1, 50, "the menu style")) issue_.MenuStyle = *n;
  } else if (name == "scheme") {
    if (Once(schemeSeen_, "scheme", 1))
      if (auto n = Number(arg, argColumn, 0, 18, "the colour scheme")) issue_.Scheme = *n;
  } else if (name == "margin") {
    if (Once(marginSeen_, "margin", 1))
      if (auto n = Number(arg, argColumn, 0, 80, "the margin")) issue_.Margin = *n;
  } else if (name == "output") {
    if (!Once(outputSeen_, "output", 1)) return true;
    if (word == "none") issue_.Output = document::kOutputNone;
    else if (word == "print") issue_.Output = document::kOutputPrint;
    else if (word == "file") issue_.Output = document::kOutputFile;
    else if (word == "both") issue_.Output = document::kOutputBoth;
    else Error(argColumn, "@output takes none, print, file or both");
  } else if (name == "phrases") {
    if (!Once(phrasesSeen_, "phrases", 1)) return true;
    // Holds for the whole issue wherever it stands, because MarkLiteralLines reads it after the
    // last line.
    if (word == "on") issue_.PhraseCoding = true;
    else if (word == "off") issue_.PhraseCoding = false;
    else Error(argColumn, "@phrases takes on or off");
  } else if (name == "tabs") {
    // @tabs and @wrap do not go through Once: they may be given again and change the setting from
    // there on. A width of 0 stands for off.
    if (word == "off") tabs_ = 0;
    else if (auto n = Number(arg, argColumn, 1, 80, "@tabs takes off or a tab width; the width")) tabs_ = *n;
  } else if (name == "wrap") {
    if (word == "on") wrap_ = kWrapScreen;
    else if (word == "off") wrap_ = kWrapOff;
    else if (auto n = Number(arg, argColumn, 1, 255, "@wrap takes on, off or a width; the width")) wrap_ = *n;
  } else {
    return false;
  }
  return true;
}

// @picture and @table: a picture from an image at once, the others until @end.
void Parser::BlockDirective(std::string_view name, std::string_view arg, int argColumn) {
  std::string_view word = Keyword(arg);
  // Kept for the messages about a block inside this one or a missing @end.
  pictureStart_ = lineNo_;
  if (name == "table") {
    // A wrong word is reported, but the table is still opened, so its rows and @end are read as a
    // table's.
    if (!word.empty() && word != "ascii") Error(argColumn, "@table takes nothing or ascii");
    mode_ = PictureMode::Table;
    // Starts afresh, so nothing of an earlier table is carried over.
    table_ = PendingTable();
    table_.Style.Ascii = word == "ascii";
  } else if (IsImageName(arg)) {
    // The mode stays None, so no @end belongs to a picture from an image; one would be reported as
    // a stray.
    ImagePicture(arg, argColumn);
  } else if (word == "ansi" || word == "cells" || word == "plain" || word == "plain-cells") {
    mode_ = word == "ansi" ? PictureMode::Ansi : word == "cells" ? PictureMode::Cells
            : word == "plain" ? PictureMode::Plain : PictureMode::PlainCells;
    ansi_ = AnsiState();
  } else {
    Error(argColumn, "@picture takes ansi, cells, plain, plain-cells or an image FILE.png [width=N]");
    mode_ = PictureMode::Skip;  // its lines and @end are passed over
  }
}

bool Parser::Once(int& seenAt, const char* name, int column) {
  // 0 means not yet given, which works because Parse numbers lines from 1. The first line is kept,
  // so a third use also points to it.
  if (seenAt) {
    Error(column, std::string("@") + name + " given twice (first on line " + std::to_string(seenAt) + ")");
    return false;
  }
  seenAt = lineNo_;
  return true;
}

}  // namespace mkissue::parsing
