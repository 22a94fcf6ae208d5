#pragma once
// What the fuzz targets share: a failed check that stops the fuzzer with a message, and files
// held in memory (one input file read in blocks of a chosen size, one record file).

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace vexa::fuzz {

// Stops the run: the fuzzer keeps the input that got here.
[[noreturn]] inline void Fail(const char* what) {
  std::fprintf(stderr, "check failed: %s\n", what);
  std::abort();
}

inline void Check(bool holds, const char* what) {
  if (!holds) Fail(what);
}

class MemoryInput : public platform::InputFile {
 public:
  MemoryInput(std::string_view content, std::size_t block) : content_(content), block_(block) {}
  Result<std::size_t> Read(std::span<char> out) override {
    const std::size_t n = std::min({out.size(), block_, content_.size()});
    std::memcpy(out.data(), content_.data(), n);
    content_.remove_prefix(n);
    return n;
  }

 private:
  std::string_view content_;
  std::size_t block_;
};

class MemoryRecordFile : public platform::RecordFile {
 public:
  explicit MemoryRecordFile(std::string& content) : content_(content) {}
  std::uint64_t Size() const override { return content_.size(); }
  Status Read(std::uint64_t offset, std::span<char> out) override {
    if (offset > content_.size() || out.size() > content_.size() - offset) {
      return Error{ErrorKind::kIo, "read past the end"};
    }
    std::memcpy(out.data(), content_.data() + offset, out.size());
    return {};
  }
  Status Write(std::uint64_t offset, std::span<const char> data) override {
    if (offset > content_.size()) return Error{ErrorKind::kInvalid, "gap"};
    if (offset + data.size() > content_.size()) content_.resize(offset + data.size());
    std::memcpy(content_.data() + offset, data.data(), data.size());
    return {};
  }
  Status Close() override { return {}; }

 private:
  std::string& content_;
};

// One file, "SOURCE", served from memory in blocks of at most `block` bytes.
class MemoryFiles : public platform::FileSystem {
 public:
  MemoryFiles(std::string_view content, std::size_t block) : content_(content), block_(block) {}
  void Serve(std::string_view content, std::size_t block) {
    content_ = content;
    block_ = block;
  }
  Result<std::string> ReadFile(std::string_view) override { return std::string(content_); }
  Status ReplaceWhole(std::string_view, std::string_view) override {
    return Error{ErrorKind::kAccessDenied, "read only"};
  }
  Result<std::unique_ptr<platform::InputFile>> OpenInput(std::string_view) override {
    return std::unique_ptr<platform::InputFile>(std::make_unique<MemoryInput>(content_, block_));
  }
  Result<std::unique_ptr<platform::RecordFile>> OpenRecordFile(std::string_view) override {
    return Error{ErrorKind::kAccessDenied, "read only"};
  }
  bool IsFile(std::string_view) override { return true; }

 private:
  std::string_view content_;
  std::size_t block_;
};

}  // namespace vexa::fuzz
