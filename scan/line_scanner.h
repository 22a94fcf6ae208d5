#pragma once
// The line scanner: reads a text file line by line through the platform's files, raises an
// event for each line (or for each one that the handler's sieve lets through), cuts the current
// line into fields at a separator, and raises an error event when the file cannot be read. It
// streams the file in large blocks, the next one read while the lines of the last are raised
// (see BlockReader); beyond the two blocks, at most the first kLineLimit bytes of the current
// line are held in memory, whatever the length of a line.
//
// Lines end at LF or CRLF (neither is part of the line); a last line without a line end is a
// line too; every other byte, NUL included, is an ordinary character. Empty lines raise the
// line event as well.
//
// A line longer than kLineLimit bytes is cut: CurrentLine and Field see its first kLineLimit
// bytes only, while CurrentLineContains and CurrentLineHoldsPair still answer for the whole
// line. Its bytes past the limit are not kept but noted as they stream by, as the set of the
// bytes and of the pairs of adjacent bytes they hold (8 KiB).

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

// Lines that end in one block, handed over at once (see OnLines): line i runs from
// data + start(i) to data + base + ends[i], the line feed, with the CR of a CRLF still on it.
// Without starts the lines are consecutive: line 0 starts at data + first_start, each other one
// after the line feed of the line before. With starts (the lines a sieve let through, see
// LineSieve), line i starts at data + starts[i].
struct LineRun {
  const char* data = nullptr;
  const std::uint32_t* ends = nullptr;  // offsets from data + base
  std::size_t base = 0;
  std::size_t first_start = 0;  // where line 0 starts, from data
  std::size_t count = 0;
  const std::uint32_t* starts = nullptr;  // offsets from data, or none
};

// A quick first pass over the lines of a block, for a handler that can tell from a few bytes
// which lines may matter to it: the scanner raises only the lines it lets through. It works on
// the block directly, a stretch at a time, so that the lines it holds back are never visited
// one by one. It may let through more lines than matter; the handler tests each line again.
class LineSieve {
 public:
  // Where the sieve stands between two stretches: the start (from the block's data) of the line
  // that runs on past the last stretch, and whether what that line showed so far lets it through.
  struct State {
    std::size_t line_start = 0;
    bool passes = false;
  };
  // The sieve may read this many bytes past the end of a stretch (their values are ignored).
  static constexpr std::size_t kReadPast = 2 * kLineFeedStep;

  virtual ~LineSieve() = default;
  // Of the lines that end (at a line feed) in data[from, to), writes the start and the line-feed
  // offset (both from data) of each one let through, in order, to starts and ends, and returns
  // how many there are; updates state for the next stretch. starts and ends have room for
  // to - from entries.
  virtual std::size_t Sift(const char* data, std::size_t from, std::size_t to, State& state,
                           std::uint32_t* starts, std::uint32_t* ends) = 0;
};

class LineScannerEvents {
 public:
  virtual ~LineScannerEvents() = default;
  // One line is current; the handler may use CurrentLine, SetSeparator and Field.
  virtual void OnLine(LineScanner& scanner) = 0;
  // Lines of a block, in file order; by default OnLine for each. A handler that does the same
  // work for every line may override it with a loop of scanner.MakeCurrent(run, i) and its own
  // work, which spares a call for each line of the file.
  virtual void OnLines(LineScanner& scanner, const LineRun& run);
  // The file cannot be read (any more); ErrorNumber and ErrorReason say why. No line event
  // follows.
  virtual void OnError(LineScanner& scanner) = 0;
  // The sieve for the lines of the block about to be split, or none (the default) to have every
  // line raised. Asked once for each block. A line that runs on from one block into the next is
  // raised whatever the sieve.
  virtual LineSieve* Sieve() { return nullptr; }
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

  // Makes line i of a run current (within OnLines only).
  void MakeCurrent(const LineRun& run, std::size_t i) {
    const std::size_t start = run.starts != nullptr ? run.starts[i]
                              : i == 0              ? run.first_start
                                                    : run.base + run.ends[i - 1] + 1;
    const std::size_t end = run.base + run.ends[i];
    // Without the CR of a CRLF (no branch: which lines end in CRLF may follow no pattern).
    const std::size_t cr = (end > start && run.data[end - 1] == '\r') ? 1 : 0;
    line_ = std::string_view(run.data + start, end - start - cr);
    line_in_block_ = true;
  }

  // The current line, without its line end; its first kLineLimit bytes when it is longer.
  std::string_view CurrentLine() const { return line_.substr(0, kLineLimit); }
  // Whether the current line is longer than kLineLimit bytes, so that CurrentLine is cut.
  bool CurrentLineIsCut() const { return line_.size() > kLineLimit || tail_.bytes != 0; }
  // Whether the whole current line holds the byte first directly followed by the byte second.
  bool CurrentLineHoldsPair(char first, char second) const;
  // The field separator, in force until the next call.
  void SetSeparator(char separator) { separator_ = separator; }
  // Field 2 is the text after the first separator up to the next one or the end of the line;
  // field 1 the text before it. Empty when the line has no such field.
  std::string_view Field(int number) const;
  // Whether the (whole) current line holds the byte c. Meant for a rare byte that a handler looks
  // for in every line: the scanner searches ahead through the whole block at once and remembers the
  // next occurrence, so that the lines without it cost one comparison each.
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
  // Read block size; a line that runs past the end of a block is gathered in carry_.
  static constexpr std::size_t kBlockSize = std::size_t{256} << 10;
  // The longest line held whole: far beyond any G-code block or comment a program holds, small
  // enough that a line of any length costs bounded memory.
  static constexpr std::size_t kLineLimit = std::size_t{64} << 10;

  // The room held for a line gathered across blocks: at most about kLineLimit bytes.
  std::size_t HeldLineCapacity() const { return carry_.capacity(); }

 private:
  // Room after the block: the search for line ends reads whole steps, and a sieve a little
  // further, and both ignore what lies past the data.
  static constexpr std::size_t kBlockPadding = LineSieve::kReadPast;
  // The line ends of a block are looked up (or sifted) this many bytes at a time.
  static constexpr std::size_t kSegmentSize = std::size_t{8} << 10;

  // What is known of the bytes of a cut line past its first kLineLimit: which bytes and which
  // pairs of adjacent bytes (the first of a pair may be the last byte of the held part) occur.
  // The last byte given is held back until the next, so that the CR of a CRLF split across
  // blocks never counts.
  struct Tail {
    std::uint64_t bytes = 0;  // bytes noted
    std::uint64_t seen[4] = {};
    std::uint64_t pairs[1024] = {};
    int last = -1;     // the byte before the next, or -1
    int pending = -1;  // the byte held back, or -1

    void Add(const char* data, std::size_t size);
    // The line ended: a held-back CR before the LF is dropped, any other byte noted.
    void Finish(bool at_line_feed);
    void Note(unsigned char byte);
    bool Seen(unsigned char byte) const { return (seen[byte >> 6] >> (byte & 63) & 1) != 0; }
    bool Paired(unsigned char first, unsigned char second) const {
      const unsigned index = first << 8 | second;
      return (pairs[index >> 6] >> (index & 63) & 1) != 0;
    }
  };

  void SplitBlock(LineScannerEvents& events);
  std::size_t RaiseSegmentLines(std::size_t line_start, LineScannerEvents& events);
  std::size_t SiftSegmentLines(std::size_t line_start, LineSieve& sieve, LineScannerEvents& events);
  void Carry(const char* data, std::size_t size);
  void RaiseCarriedLine(bool at_line_feed, LineScannerEvents& events);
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
  std::unique_ptr<std::uint32_t[]> starts_;   // the starts of the lines a sieve let through
  std::string carry_;  // the start (up to kLineLimit bytes) of a line that runs past a block
  Tail tail_;          // the rest of that line, when it is longer
  std::string_view block_data_;  // the block being split into lines
  std::string_view line_;        // the whole line in block_data_, or carry_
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
