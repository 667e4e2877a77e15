/*
 * Keeps DOS memory as a list of blocks in address order, each led by a one-paragraph header that
 * its Size leaves out. Lay builds the first three, and the other calls find a block by its exact
 * segment and split or join entries in place. Segment + Size + 1 is the next block's Segment, and
 * free neighbours are merged, so Grow need look at one block only.
 */
#include "platform/dosmemory.h"

#include "platform/doserrors.h"
#include "platform/dosprocess.h"
#include "platform/memory.h"

namespace platform {
namespace {

constexpr uint16_t kArenaStart = 0x0800;  // below: DOS, its drivers and the shell
constexpr uint16_t kReaderRequest = 19344;  // variables, stack and heap
constexpr uint16_t kOwnerFree = 0;

uint16_t ParagraphsFor(size_t bytes) { return uint16_t((bytes + 15) / 16); }

}  // namespace

void MemoryArena::Lay(size_t environmentBytes) {
  uint16_t env = ParagraphsFor(environmentBytes);
  if (env > 2048) env = 2048;  // DOS keeps environments below 32 KB
  uint16_t reader = ParagraphsFor(256 + BlockSize() + kReaderRequest);
  uint16_t seg = kArenaStart + 1;
  // Owners 1 and 2 only hold the places until the reader's segment is known. blocks_ must be empty
  // on entry, as entries 0 and 1 are taken for these two.
  blocks_.push_back({seg, env, 1});
  seg = uint16_t(seg + env + 1);
  blocks_.push_back({seg, reader, 2});
  seg = uint16_t(seg + reader + 1);
  blocks_.push_back({seg, uint16_t(kConventionalTop - seg), kOwnerFree});
  uint16_t pspOwner = blocks_[1].Segment;
  blocks_[0].Owner = pspOwner;
  blocks_[1].Owner = pspOwner;
}

uint16_t MemoryArena::Paragraphs(uint16_t segment) const {
  int i = Find(segment);
  return i < 0 ? 0 : blocks_[size_t(i)].Size;
}

uint16_t MemoryArena::Resize(uint16_t segment, uint16_t paragraphs, uint16_t& largest) {
  largest = 0;
  int i = Find(segment);
  if (i < 0 || blocks_[size_t(i)].Owner == kOwnerFree) return kInvalidBlock;
  size_t k = size_t(i);
  if (paragraphs <= blocks_[k].Size) {
    Shrink(k, paragraphs);
    return 0;
  }
  return Grow(k, paragraphs, largest);
}

// The freed tail becomes a free block (one paragraph for its header).
void MemoryArena::Shrink(size_t k, uint16_t paragraphs) {
  Block& b = blocks_[k];
  if (paragraphs == b.Size) return;
  uint32_t rest = uint32_t(b.Size) - paragraphs;
  b.Size = paragraphs;
  // Cutting 100 paragraphs to 60 leaves 40: one for the new header and 39 free. Merge then joins
  // them to a free block that follows.
  if (rest >= 1) {
    Block freed{uint16_t(b.Segment + paragraphs + 1), uint16_t(rest - 1), kOwnerFree};
    blocks_.insert(blocks_.begin() + long(k) + 1, freed);
    Merge();
  }
}

// A block grows into the free block after it, if there is one.
uint16_t MemoryArena::Grow(size_t k, uint16_t paragraphs, uint16_t& largest) {
  uint32_t room = blocks_[k].Size;
  bool nextFree = k + 1 < blocks_.size() && blocks_[k + 1].Owner == kOwnerFree;
  // The neighbour's header is gained too: 100 with 50 free after it gives room for 151. Growing to
  // 120 leaves 31, a header and 30 free paragraphs.
  if (nextFree) room += 1u + blocks_[k + 1].Size;
  if (paragraphs > room) {
    largest = uint16_t(room);
    return kNotEnoughMemory;
  }
  if (nextFree) {
    blocks_.erase(blocks_.begin() + long(k) + 1);
    uint32_t left = room - paragraphs;
    blocks_[k].Size = paragraphs;
    if (left >= 1)
      blocks_.insert(blocks_.begin() + long(k) + 1,
                     Block{uint16_t(blocks_[k].Segment + paragraphs + 1), uint16_t(left - 1), kOwnerFree});
    else
      blocks_[k].Size = uint16_t(room);
  }
  return 0;
}

// Takes the first block that fits, from the lowest address; largest is the size before the
// allocation, filled in on success as well.
uint16_t MemoryArena::Allocate(uint16_t paragraphs, uint16_t& segment, uint16_t& largest) {
  largest = LargestFree();
  for (size_t k = 0; k < blocks_.size(); ++k) {
    Block& b = blocks_[k];
    if (b.Owner != kOwnerFree || b.Size < paragraphs) continue;
    uint16_t left = uint16_t(b.Size - paragraphs);
    b.Owner = kChildOwner;
    segment = b.Segment;
    if (left >= 1) {
      b.Size = paragraphs;
      blocks_.insert(blocks_.begin() + long(k) + 1,
                     Block{uint16_t(segment + paragraphs + 1), uint16_t(left - 1), kOwnerFree});
    }
    return 0;
  }
  return kNotEnoughMemory;
}

// A second Free of the same segment gives kInvalidBlock, whether the block is still listed as free
// or was merged away.
uint16_t MemoryArena::Free(uint16_t segment) {
  int i = Find(segment);
  if (i < 0 || blocks_[size_t(i)].Owner == kOwnerFree) return kInvalidBlock;
  blocks_[size_t(i)].Owner = kOwnerFree;
  Merge();
  return 0;
}

int MemoryArena::Find(uint16_t segment) const {
  for (size_t k = 0; k < blocks_.size(); ++k)
    if (blocks_[k].Segment == segment) return int(k);
  return -1;
}

uint16_t MemoryArena::OwnerOf(uint16_t segment) const {
  int i = Find(segment);
  return i < 0 ? kOwnerFree : blocks_[size_t(i)].Owner;
}

uint16_t MemoryArena::LargestFree() const {
  uint16_t best = 0;
  for (const Block& b : blocks_)
    if (b.Owner == kOwnerFree && b.Size > best) best = b.Size;
  return best;
}

void MemoryArena::Merge() {
  // k stays put after a join, so a run of free blocks collapses into one; sizes 10 and 20 make 31
  // with the freed header.
  for (size_t k = 0; k + 1 < blocks_.size();) {
    if (blocks_[k].Owner == kOwnerFree && blocks_[k + 1].Owner == kOwnerFree) {
      blocks_[k].Size = uint16_t(blocks_[k].Size + 1 + blocks_[k + 1].Size);
      blocks_.erase(blocks_.begin() + long(k) + 1);
    } else {
      ++k;
    }
  }
}

}  // namespace platform
