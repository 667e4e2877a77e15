// Conventional memory as DOS keeps it: 16-byte paragraphs from the end of
// DOS, its drivers and the shell up to 640 KB, in a chain of blocks.  The
// first two belong to the reader: its environment and its own block (its
// program header, memory block and the 19,344 bytes of variables, stack and
// heap it asks for).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

class MemoryArena {
 public:
  // The owner of a block allocated for a started program.
  static constexpr uint16_t kChildOwner = 0xFFFF;

  // Until Lay, the arena holds no blocks.
  bool Laid() const { return !blocks_.empty(); }
  void Lay(size_t environmentBytes);
  void Clear() { blocks_.clear(); }

  uint16_t EnvironmentSegment() const { return blocks_[0].Segment; }
  uint16_t ProgramSegment() const { return blocks_[1].Segment; }

  // As the DOS functions: 0 or the DOS error code; on 8 (not enough
  // memory) largest is the most the block could have, or the largest free.
  uint16_t Paragraphs(uint16_t segment) const;  // 0 for no block
  uint16_t Resize(uint16_t segment, uint16_t paragraphs, uint16_t& largest);
  uint16_t Allocate(uint16_t paragraphs, uint16_t& segment, uint16_t& largest);
  uint16_t Free(uint16_t segment);

  uint16_t OwnerOf(uint16_t segment) const;  // free (0) for no block
  uint16_t LargestFree() const;

 private:
  // One block of the chain; its header paragraph lies just below Segment.
  struct Block {
    uint16_t Segment;
    uint16_t Size;
    uint16_t Owner;
  };

  int Find(uint16_t segment) const;
  void Shrink(size_t k, uint16_t paragraphs);
  uint16_t Grow(size_t k, uint16_t paragraphs, uint16_t& largest);
  void Merge();

  std::vector<Block> blocks_;
};

}  // namespace platform
