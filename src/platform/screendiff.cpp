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

int ShownScreen::SameCells(const VideoView& view, int viewRow, int shownRow) const {
  if (!RowKnown(shownRow)) return 0;
  const uint8_t* now = RowOf(view.Cells, viewRow);
  const uint8_t* old = RowOf(cells_, shownRow);
  int same = 0;
  for (int c = 0; c < kScreenColumns; ++c) same += now[2 * c] == old[2 * c] && now[2 * c + 1] == old[2 * c + 1];
  return same;
}

bool ShownScreen::MostlyMoved(const VideoView& view, int row, int by) const {
  int moved = SameCells(view, row, row + by);
  return moved * 2 > kScreenColumns && moved > SameCells(view, row, row);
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

bool ShownScreen::SameCell(const VideoView& view, int row, int column) const {
  if (pending_.Repaint || !RowKnown(row)) return false;
  return std::memcmp(RowOf(view.Cells, row) + 2 * column, RowOf(cells_, row) + 2 * column, 2) == 0;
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
    // Runs of view rows r that show what row r + by showed; the changed ones
    // among them are what moving saves.
    int saved = 0, firstChanged = -1, lastChanged = -1;
    for (int r = 0; r <= view.Rows; ++r) {
      bool moved = r < view.Rows && r + by >= 0 && r + by < view.Rows && SameRow(view, r, r + by);
      if (moved) {
        if (!SameRow(view, r, r)) {
          ++saved;
          if (firstChanged < 0) firstChanged = r;
          lastChanged = r;
        }
        continue;
      }
      if (saved > bestSaved) {
        bestSaved = saved;
        // A row at the block's far end that is mostly the one that moved
        // into its place moved too (a line written as the screen scrolled).
        if (by > 0) {
          while (lastChanged + 1 + by < view.Rows && MostlyMoved(view, lastChanged + 1, by)) ++lastChanged;
        } else {
          while (firstChanged - 1 + by >= 0 && MostlyMoved(view, firstChanged - 1, by)) --firstChanged;
        }
        // Moving up by k takes rows first..last+k; down, first-k..last.
        if (by > 0)
          best = ScreenScroll{firstChanged, lastChanged + by, by};
        else
          best = ScreenScroll{firstChanged + by, lastChanged, by};
      }
      saved = 0;
      firstChanged = lastChanged = -1;
    }
  }
  return best;
}

void ShownScreen::ApplyScroll(const ScreenScroll& s, const uint8_t* fill) {
  if (s.Lines == 0) return;
  int height = s.Bottom - s.Top + 1;
  int by = s.Lines > 0 ? s.Lines : -s.Lines;
  if (by > height) by = height;
  int left = height - by;  // rows that stay on screen
  int exposed;             // the first row left behind
  if (s.Lines > 0) {
    std::memmove(cells_ + s.Top * kRowBytes, cells_ + (s.Top + by) * kRowBytes, size_t(left) * kRowBytes);
    std::memmove(known_ + s.Top, known_ + s.Top + by, size_t(left));
    exposed = s.Top + left;
  } else {
    std::memmove(cells_ + (s.Top + by) * kRowBytes, cells_ + s.Top * kRowBytes, size_t(left) * kRowBytes);
    std::memmove(known_ + s.Top + by, known_ + s.Top, size_t(left));
    exposed = s.Top;
  }
  for (int r = exposed; r < exposed + by; ++r) {
    known_[r] = fill != nullptr;
    if (fill == nullptr) continue;
    for (int c = 0; c < kScreenColumns; ++c) std::memcpy(cells_ + r * kRowBytes + 2 * c, fill, 2);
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
