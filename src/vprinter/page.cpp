/*
 * Gathers printed characters into runs and hands them, as pages, to the sink. Print adds to a
 * pending run while place, pitch and style carry on from it, and Flush draws that run, beginning a
 * sink page the first time something but blanks is left on one. Positions stay in ticks and in the
 * stream's own units until Flush turns them into points and applies the print's narrowing. A
 * measuring pass records in EndPrint how far each print ran past the paper, and a later pass finds
 * these records again in StartPrint by print number, so both must count prints alike.
 */
#include "vprinter/page.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace vprinter::internal {
namespace {

bool Blank(uint8_t ch) { return ch == ' ' || ch == 0 || ch == 255; }

}  // namespace

void Layout::Defaults() {
  // Must come before PageHeight changes: drawing the pending run may begin a page, and that reads
  // the height.
  Flush();
  PageHeight = PageEnd = kLetterHeight;
  Top = 0;
  Spacing = kSixLpi;
  Advance = GlyphAdvance = kTenCpi;
  LeftMargin = kLeftEdge;
  RightMargin = kNoMargin;
  Bold = Italic = Underline = false;
  Wrap = false;
  X = LeftMargin;
  if (!pageBegun_) Y = Top;
}

void Layout::Print(uint8_t ch) {
  // Letter paper ends at tick 12240, so 83 cells of 144 from 288 fit exactly; the half tick keeps
  // rounding from cutting off the last.
  if (X + Advance > Right() + 0.5) {
    if (Wrap && X > LeftMargin + 0.5) {
      CarriageReturn();
      LineFeed();
    }
    if (X + Advance > Right() + 0.5) {  // cut off; also a cell wider than the line
      // Ink past the paper's edge, not a margin the stream set: the
      // print wants a narrower pitch.
      if (measuring_ && RightMargin >= PageWidth() && (!Blank(ch) || Underline)) {
        // 132 columns at 10 per inch need 132 * 144 / 11952, about 1.59 times the room there is.
        double need = (X + Advance - kLeftEdge) / (PaperWidth() - kLeftEdge);
        if (need > widest_) {
          widest_ = need;
          widestAdvance_ = Advance;
        }
      }
      // Counts as text though nothing is drawn, so that the print gets its number before narrowing
      // as well as after.
      printText_ = true;
      X += Advance;
      return;
    }
  }
  bool continues = !run_.Text.empty() && runY_ == Y && run_.Bold == Bold &&
                   run_.Italic == Italic && run_.Underline == Underline &&
                   run_.Advance == Advance && runGlyph_ == GlyphAdvance &&
                   std::fabs(runX_ + double(run_.Text.size()) * Advance - X) < 0.01;
  if (!continues) {
    Flush();
    // Blanks start no run, they only move the head; underlined ones show and so do.
    if (Blank(ch) && !Underline) {
      X += Advance;
      return;
    }
    run_.Bold = Bold;
    run_.Italic = Italic;
    run_.Underline = Underline;
    run_.Advance = Advance;
    runGlyph_ = GlyphAdvance;
    runX_ = X;
    runY_ = Y;
  }
  run_.Text.push_back(char(ch));
  printText_ = true;
  X += Advance;
}

void Layout::Tab(const uint8_t* stops, int count) {
  double col = (X - LeftMargin) / std::max(Advance, 1.0);
  for (int i = 0; i < count; ++i) {
    // A head already on a stop goes to the next one; past the last stop it stays where it is.
    if (stops[i] > col + 0.01) {
      X = LeftMargin + stops[i] * Advance;
      return;
    }
  }
}

void Layout::EndPrint() {
  EndPage();
  if (printInk_) {
    ++prints_;
    PrintKind kind{Set, pitch_, 1};
    if (!kinds_.empty() && kinds_.back().Set == kind.Set && kinds_.back().NarrowedTo == kind.NarrowedTo)
      ++kinds_.back().Count;
    else
      kinds_.push_back(kind);
  }
  if (measuring_ && widest_ > 1) {
    // 12 per inch for 10 when that fits, else the command set's condensed pitch.
    Narrowing n;
    n.Print = printNumber_;
    // A need of 1.59 is over 1.2, so Hp takes 0.6: cells of 144 become 86.4, and Pitch is 16.67
    // rounded to 17.
    n.Factor = widest_ <= 1.2 ? 10.0 / 12 : Set == PrinterLanguage::Hp ? 0.6 : 7.0 / 12;
    n.Pitch = int(std::lround(kInch / (widestAdvance_ * n.Factor)));
    measured_.push_back(n);
  }
  if (printInk_ || printText_) ++printNumber_;
  printInk_ = printText_ = false;
  StartPrint();
}

void Layout::StartPrint() {
  factor_ = 1;
  pitch_ = 0;
  widest_ = 0;
  while (next_ < narrowings_.size() && narrowings_[next_].Print < printNumber_) ++next_;
  if (next_ < narrowings_.size() && narrowings_[next_].Print == printNumber_) {
    factor_ = narrowings_[next_].Factor;
    pitch_ = narrowings_[next_].Pitch;
  }
}

void Layout::Flush() {
  if (run_.Text.empty()) return;
  if (!run_.Underline) {
    // The length is given because the set holds a zero byte, which would otherwise end it.
    size_t end = run_.Text.find_last_not_of(std::string(" \0\xFF", 3));
    run_.Text.erase(end == std::string::npos ? 0 : end + 1);
  }
  if (!run_.Text.empty()) {
    if (!pageBegun_) {
      double h = double(PageHeight) / kTicksPerPoint;
      if (PageHeight == kLetterHeight) h = 792;
      if (IsA4()) h = kA4HeightPt;
      sink_.BeginPage(PaperWidth() / kTicksPerPoint, h);
      pageBegun_ = true;
      printInk_ = true;
    }
    double em = runGlyph_ * kEmPerAdvance;
    // Only distances across are narrowed, measured from the left edge; baseline and em height keep
    // their size.
    run_.X = (kLeftEdge + (runX_ - kLeftEdge) * factor_) / kTicksPerPoint;
    run_.Baseline = (double(runY_) + em * kBaselineInEm) / kTicksPerPoint;
    run_.EmHeight = em / kTicksPerPoint;
    double advance = run_.Advance;
    run_.Advance = advance * factor_ / kTicksPerPoint;
    sink_.Draw(run_);
    run_.Advance = advance;
  }
  run_.Text.clear();
}

}  // namespace vprinter::internal
