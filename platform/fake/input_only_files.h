#pragma once
// A file system with one input file and nothing else, for tests of readers that need a source
// no in-memory file can be (one of any length, or one that fails part way): each opening gives
// a fresh file from the factory; every other service fails.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/files.h"

namespace vexa::platform::fake {

class InputOnlyFiles : public FileSystem {
 public:
  using MakeInput = std::function<std::unique_ptr<InputFile>()>;
  explicit InputOnlyFiles(MakeInput make_input) : make_input_(std::move(make_input)) {}

  Result<std::string> ReadFile(std::string_view) override { return Unused(); }
  Status ReplaceWhole(std::string_view, std::string_view) override { return Unused(); }
  Status CreateWhole(std::string_view, std::string_view) override { return Unused(); }
  Status RemoveFile(std::string_view) override { return Unused(); }
  Result<std::unique_ptr<RecordFile>> OpenRecordFile(std::string_view) override { return Unused(); }
  bool IsFile(std::string_view) override { return true; }
  Result<std::unique_ptr<InputFile>> OpenInput(std::string_view) override { return make_input_(); }

 private:
  static Error Unused() { return {ErrorKind::kInvalid, "not used"}; }
  MakeInput make_input_;
};

}  // namespace vexa::platform::fake
