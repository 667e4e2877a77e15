#include "platform/screendiff.h"

#include <cstring>

namespace platform {
namespace {

constexpr int kRowBytes = kScreenColumns * 2;

const uint8_t* RowOf(const uint8_t* cells, int row) { return cells + row * kRowBytes; }

}  // namespace

bool ShownScreen::SameRow(const VideoView& view, int viewRow, int shownRow) const {
  return RowKnown(shownRow) && std::memcmp(RowOf(view.Cells, viewRow), RowOf(cells_, shownRow), kRowBytes) == 0;
}

ShownScreen::Update ShownScreen::Compare(const VideoView& view, bool mono) {
  Update u;
  u.Repaint = !valid_ || view.Rows != rows_ || view.Blink != blink_ || mono != mono_;
  u.Clear = forgotten_ || (u.Repaint && valid_ && view.Rows < rows_);
  u.Changed = u.Repaint;
  for (int r = 0; !u.Changed && r < view.Rows; ++r) u.Changed = !SameRow(view, r, r);
  if (child_ == AfterChild::Overlay && u.Changed && (u.Repaint || ChangedRows(view) * 2 > view.Rows)) {
    // Not a message over the child's output but a screen of the program's
    // own (it set its display up again, or drew most rows): the cells it
    // left blank would still show the child's words.
    child_ = AfterChild::Repaint;
  }
  if (child_ == AfterChild::Repaint && u.Changed) {
    // The terminal's contents since the child are unknown: all goes out.
    u.Repaint = u.Clear = true;
    child_ = AfterChild::None;
  } else if (child_ == AfterChild::Overlay && u.Changed) {
    child_ = AfterChild::Repaint;
  }
  pending_ = u;
  return u;
}

bool ShownScreen::ChangedSpan(const VideoView& view, int row, int& first, int& last) const {
  first = 0;
  last = kScreenColumns;
  if (pending_.Repaint || !RowKnown(row)) return true;
  const uint8_t* now = RowOf(view.Cells, row);
  const uint8_t* old = RowOf(cells_, row);
  while (first < last && std::memcmp(now + 2 * first, old + 2 * first, 2) == 0) ++first;
  while (last > first && std::memcmp(now + 2 * (last - 1), old + 2 * (last - 1), 2) == 0) --last;
  return first < last;
}

int ShownScreen::ChangedRows(const VideoView& view) const {
  if (!valid_ || view.Rows != rows_) return view.Rows;
  int count = 0;
  for (int r = 0; r < view.Rows; ++r)
    if (!SameRow(view, r, r)) ++count;
  return count;
}

ScreenScroll ShownScreen::FindScroll(const VideoView& view, int minRows) const {
  ScreenScroll best;
  if (!valid_ || view.Rows != rows_ || pending_.Repaint) return best;
  int bestSaved = minRows - 1;
  for (int by = -(view.Rows - 1); by < view.Rows; ++by) {
    if (by == 0) continue;
    // Runs of view rows r that show what row r + by showed, and changed.
    int runStart = -1;
    for (int r = 0; r <= view.Rows; ++r) {
      bool moved = r < view.Rows && r + by >= 0 && r + by < view.Rows && !SameRow(view, r, r) &&
                   SameRow(view, r, r + by);
      if (moved && runStart < 0) runStart = r;
      if (!moved && runStart >= 0) {
        int saved = r - runStart;
        if (saved > bestSaved) {
          bestSaved = saved;
          // Moving up by k takes rows runStart..r-1+k; down, runStart-k..r-1.
          if (by > 0)
            best = ScreenScroll{runStart, r - 1 + by, by};
          else
            best = ScreenScroll{runStart + by, r - 1, by};
        }
        runStart = -1;
      }
    }
  }
  return best;
}

void ShownScreen::ApplyScroll(const ScreenScroll& s) {
  if (s.Lines == 0) return;
  int height = s.Bottom - s.Top + 1;
  int by = s.Lines > 0 ? s.Lines : -s.Lines;
  if (by >= height) {
    for (int r = s.Top; r <= s.Bottom; ++r) known_[r] = false;
    return;
  }
  if (s.Lines > 0) {
    std::memmove(cells_ + s.Top * kRowBytes, cells_ + (s.Top + by) * kRowBytes, size_t(height - by) * kRowBytes);
    std::memmove(known_ + s.Top, known_ + s.Top + by, size_t(height - by));
    for (int r = s.Bottom - by + 1; r <= s.Bottom; ++r) known_[r] = false;
  } else {
    std::memmove(cells_ + (s.Top + by) * kRowBytes, cells_ + s.Top * kRowBytes, size_t(height - by) * kRowBytes);
    std::memmove(known_ + s.Top + by, known_ + s.Top, size_t(height - by));
    for (int r = s.Top; r < s.Top + by; ++r) known_[r] = false;
  }
}

void ShownScreen::Record(const VideoView& view, bool mono) {
  std::memcpy(cells_, view.Cells, size_t(view.Rows) * kRowBytes);
  for (int r = 0; r < kMaxScreenRows; ++r) known_[r] = r < view.Rows;
  valid_ = true;
  forgotten_ = false;
  rows_ = view.Rows;
  blink_ = view.Blink;
  mono_ = mono;
  pending_ = Update();
}

void ShownScreen::Forget() {
  valid_ = false;
  forgotten_ = true;
}

}  // namespace platform
