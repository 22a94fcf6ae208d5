#pragma once
// The line scanner: reads a text file line by line through the platform's files, raises an
// event for each line, cuts the current line into fields at a separator, and raises an error
// event when the file cannot be read. It streams the file in large blocks, the next one read
// while the lines of the last are raised (see BlockReader); beyond the two blocks, only the
// current line is held in memory.
//
// Lines end at LF or CRLF (neither is part of the line); a last line without a line end is a
// line too; every other byte, NUL included, is an ordinary character. Empty lines raise the
// line event as well.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "scan/block_reader.h"
#include "scan/line_feeds.h"

namespace vexa {

class LineScanner;

class LineScannerEvents {
 public:
  virtual ~LineScannerEvents() = default;
  // One line is current; the handler may use CurrentLine, SetSeparator and Field.
  virtual void OnLine(LineScanner& scanner) = 0;
  // The file cannot be read (any more); ErrorNumber and ErrorReason say why. No line event
  // follows.
  virtual void OnError(LineScanner& scanner) = 0;
};

// Failure numbers of the error event.
inline constexpr std::int16_t kScanFileNotFound = 53;
inline constexpr std::int16_t kScanDeviceError = 57;
inline constexpr std::int16_t kScanPermissionDenied = 70;
inline constexpr std::int16_t kScanPathAccessError = 75;  // e.g. the path names a directory

class LineScanner {
 public:
  explicit LineScanner(platform::FileSystem& files) : files_(files) {}

  // The path of the file to scan.
  void SetFileName(std::string path) { file_name_ = std::move(path); }
  const std::string& FileName() const { return file_name_; }

  // Scans the whole file, raising the events on this thread; returns after the last one.
  void Run(LineScannerEvents& events);

  // The current line, without its line end.
  std::string_view CurrentLine() const { return line_; }
  // The field separator, in force until the next call.
  void SetSeparator(char separator) { separator_ = separator; }
  // Field 2 is the text after the first separator up to the next one or the end of the line;
  // field 1 the text before it. Empty when the line has no such field.
  std::string_view Field(int number) const;
  // Whether the current line holds the byte c. Meant for a rare byte that a handler looks for
  // in every line: the scanner searches ahead through the whole block at once and remembers
  // the next occurrence, so that the lines without it cost one comparison each.
  bool CurrentLineContains(char c) const {
    if (line_in_block_ && hit_valid_ && hit_byte_ == c && next_hit_ >= line_.data()) {
      return next_hit_ < line_.data() + line_.size();
    }
    return SearchCurrentLine(c);
  }
  // Whether the look-ahead of CurrentLineContains already shows, with no search, that the
  // current line does not hold c. False when it does not know: then ask CurrentLineContains.
  bool CurrentLineSurelyLacks(char c) const {
    return line_in_block_ && hit_valid_ && hit_byte_ == c &&
           next_hit_ >= line_.data() + line_.size();
  }

  // The failure number of the last error event, and the system's reason.
  std::int16_t ErrorNumber() const { return error_number_; }
  const std::string& ErrorReason() const { return error_reason_; }

 public:
  // Read block size; a line longer than this is gathered in carry_.
  static constexpr std::size_t kBlockSize = std::size_t{256} << 10;

 private:
  // Room after the block: the search for line ends reads whole steps and ignores what lies
  // past the data.
  static constexpr std::size_t kBlockPadding = kLineFeedStep;
  // The line ends of a block are looked up this many bytes at a time.
  static constexpr std::size_t kSegmentSize = std::size_t{8} << 10;

  void SplitBlock(LineScannerEvents& events);
  std::size_t FinishCarriedLine(LineScannerEvents& events);
  void RaiseLine(std::string_view line, bool in_block, LineScannerEvents& events) {
    line_ = line;
    line_in_block_ = in_block;
    events.OnLine(*this);
  }
  void ClearLine();
  bool SearchCurrentLine(char c) const;
  void RaiseError(const Error& error, LineScannerEvents& events);

  platform::FileSystem& files_;
  std::string file_name_;
  BlockReader::Buffers blocks_;               // kept for the scanner's life
  std::unique_ptr<std::uint32_t[]> offsets_;  // the line ends of one segment of the block
  std::string carry_;            // the start of a line that runs past the end of a block
  std::string_view block_data_;  // the block being split into lines
  std::string_view line_;        // into block_data_ or carry_
  bool line_in_block_ = false;
  // The look-ahead of CurrentLineContains: when valid, next_hit_ is the first hit_byte_ in
  // block_data_ at or after the line where the search began (the block's end when none is).
  mutable bool hit_valid_ = false;
  mutable char hit_byte_ = '\0';
  mutable const char* next_hit_ = nullptr;
  char separator_ = ' ';
  std::int16_t error_number_ = 0;
  std::string error_reason_;
};

}  // namespace vexa
