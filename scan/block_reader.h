#pragma once
// Reads a file block by block for the line scanner. Two buffers take turns: while the caller
// works through one block, the next is read into the other on a thread of the reader's own, so
// that on a large file the system's copying overlaps the work on the lines. A file that fits
// in one block is read on the caller's thread alone, with no thread started.

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>

#include "base/result.h"
#include "platform/files.h"

namespace vexa {

class BlockReader {
 public:
  // The two buffers, kept by the caller from one file to the next; each is made the first time
  // it is needed, the second only for a file larger than a block.
  struct Buffers {
    std::unique_ptr<char[]> data[2];
  };

  // A block holds up to block_size bytes, followed by padding bytes of room that the caller may
  // read (their values are unspecified, but always written: a buffer starts out all zero). buffers
  // must have been used with the same sizes only.
  BlockReader(platform::InputFile& file, Buffers& buffers, std::size_t block_size,
              std::size_t padding);
  // Waits for a read in progress to end.
  ~BlockReader();
  BlockReader(const BlockReader&) = delete;
  BlockReader& operator=(const BlockReader&) = delete;

  // The next block: empty at the end of the file; the error when it cannot be read, after
  // which the reader delivers nothing more. The block stays valid until the next call.
  Result<std::string_view> Next();

 private:
  struct Slot {
    char* data = nullptr;
    Result<std::size_t> got = std::size_t{0};
    bool filled = false;  // read and not yet given back by the caller
  };

  char* Allocate(int slot);
  Result<std::string_view> Deliver(Slot& slot);
  void ReadAhead();

  platform::InputFile& file_;
  Buffers& buffers_;
  const std::size_t block_size_;
  const std::size_t padding_;
  Slot slots_[2];
  std::size_t next_ = 0;   // the number of the block that Next delivers next
  bool finished_ = false;  // the end or an error has been delivered

  // Shared with the reading thread, under mutex_.
  std::mutex mutex_;
  std::condition_variable changed_;
  bool stop_ = false;
  std::thread thread_;  // last: started once the rest is ready, joined first
};

}  // namespace vexa
