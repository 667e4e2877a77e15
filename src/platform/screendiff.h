// What a display back end has shown: the cells last sent, which of them the
// current view changes, and when everything must go out again.  It knows
// nothing of how a back end draws; the terminal turns it into control
// strings, a canvas into draws.
#pragma once

#include <cstdint>

#include "platform/bios.h"

namespace platform {

// How the program's changes go out after a child program wrote on the
// screen: the child's words stay until the program draws a screen of its own.
enum class AfterChild {
  None,     // no child wrote since the last full screen
  Overlay,  // the next change goes as a difference (a message over the child's output)
  Repaint,  // any change after that is the program drawing again: all of it goes out
};

// Rows Top..Bottom (inclusive) moved by Lines: up when positive, down when
// negative; Lines 0 is no move.
struct ScreenScroll {
  int Top = 0, Bottom = 0, Lines = 0;
};

class ShownScreen {
 public:
  struct Update {
    bool Changed = false;  // anything to send
    bool Repaint = false;  // every cell: nothing shown yet, another size or look, or after a child
    bool Clear = false;    // the screen cleared first: its contents are unknown or taller than the view
  };

  // What showing view takes; mono: a monochrome adapter (attributes look
  // different).  The answer holds until Record.
  Update Compare(const VideoView& view, bool mono);
  // Columns first..last-1 of row hold every cell that differs from what is
  // shown (all of them under a repaint); false when the row is unchanged.
  bool ChangedSpan(const VideoView& view, int row, int& first, int& last) const;
  // Whether the cell is known to show what view has there (never under a
  // repaint).
  bool SameCell(const VideoView& view, int row, int column) const;
  // Rows of view that differ from what is shown.
  int ChangedRows(const VideoView& view) const;

  // The largest block of rows that view shows moved from where they were
  // shown (none unless at least minRows rows are saved by moving them).
  ScreenScroll FindScroll(const VideoView& view, int minRows) const;
  // The back end moved the rows: the shown cells move with them, the rows
  // left behind count as unknown, or as filled with the cell fill (a
  // character and attribute) where the back end knows they are.
  void ApplyScroll(const ScreenScroll& scroll, const uint8_t* fill = nullptr);

  // view went out.
  void Record(const VideoView& view, bool mono);
  // Nothing is known to be on the screen (cleared, resized).
  void Forget();
  // A child program wrote on the screen.
  void ChildWrote() { child_ = AfterChild::Overlay; }

  bool Valid() const { return valid_; }
  int Rows() const { return rows_; }
  AfterChild Child() const { return child_; }
  const uint8_t* Cells() const { return cells_; }

 private:
  bool RowKnown(int row) const { return row >= 0 && row < rows_ && known_[row]; }
  bool SameRow(const VideoView& view, int viewRow, int shownRow) const;
  int SameCells(const VideoView& view, int viewRow, int shownRow) const;
  bool MostlyMoved(const VideoView& view, int row, int by) const;

  uint8_t cells_[kScreenBytes] = {};
  bool known_[kMaxScreenRows] = {};
  bool valid_ = false, blink_ = false, mono_ = false;
  int rows_ = 0;
  bool forgotten_ = true;  // the screen's contents are unknown
  AfterChild child_ = AfterChild::None;
  Update pending_;
};

}  // namespace platform
