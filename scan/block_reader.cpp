#include "scan/block_reader.h"

#include <span>
#include <utility>

namespace vexa {

BlockReader::BlockReader(platform::InputFile& file, Buffers& buffers, std::size_t block_size,
                         std::size_t padding)
    : file_(file), buffers_(buffers), block_size_(block_size), padding_(padding) {
  for (int i = 0; i < 2; ++i) slots_[i].data = buffers_.data[i].get();
  if (slots_[0].data == nullptr) slots_[0].data = Allocate(0);
}

// The buffer is written whole once, when it is made: the caller reads the padding past a full
// block, and past a short one the bytes of the block that the read left, so that no byte it may
// look at was never written (a memory checker would report each such read).
char* BlockReader::Allocate(int slot) {
  buffers_.data[slot] = std::make_unique<char[]>(block_size_ + padding_);
  return buffers_.data[slot].get();
}

BlockReader::~BlockReader() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

Result<std::string_view> BlockReader::Next() {
  if (finished_) return std::string_view();
  if (!thread_.joinable()) {
    // Blocks are read here until the first one proves the file larger than a block; after
    // that, the thread reads every block from the second on.
    Slot& slot = slots_[0];
    slot.got = file_.Read(std::span<char>(slot.data, block_size_));
    if (next_++ == 0 && slot.got.ok() && *slot.got == block_size_) {
      slot.filled = true;  // the caller holds it until it asks for the next block
      if (slots_[1].data == nullptr) slots_[1].data = Allocate(1);
      thread_ = std::thread([this] { ReadAhead(); });
    }
    return Deliver(slot);
  }
  Slot& slot = slots_[next_ % 2];
  {
    std::unique_lock lock(mutex_);
    slots_[(next_ + 1) % 2].filled = false;  // the caller is done with the block before
    changed_.notify_all();
    changed_.wait(lock, [&slot] { return slot.filled; });
  }
  ++next_;
  return Deliver(slot);
}

Result<std::string_view> BlockReader::Deliver(Slot& slot) {
  if (!slot.got.ok()) {
    finished_ = true;
    return slot.got.error();
  }
  if (*slot.got == 0) finished_ = true;
  return std::string_view(slot.data, *slot.got);
}

// The reading thread: reads block n (from 1 on) into slot n % 2 once the caller has given that
// slot back, until the end of the file, an error, or the reader is destroyed.
void BlockReader::ReadAhead() {
  for (std::size_t block = 1;; ++block) {
    Slot& slot = slots_[block % 2];
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return stop_ || !slot.filled; });
      if (stop_) return;
    }
    Result<std::size_t> got = file_.Read(std::span<char>(slot.data, block_size_));
    const bool last = !got.ok() || *got == 0;
    {
      std::lock_guard lock(mutex_);
      slot.got = std::move(got);
      slot.filled = true;
    }
    changed_.notify_all();
    if (last) return;
  }
}

}  // namespace vexa
