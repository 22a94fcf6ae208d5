#pragma once
// What the fuzz targets share: a failed check that stops the fuzzer with a message. Files in
// memory are the tests' fake file system (platform/fake).

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace vexa::fuzz {

// Stops the run: the fuzzer keeps the input that got here.
[[noreturn]] inline void Fail(const char* what) {
  std::fprintf(stderr, "check failed: %s\n", what);
  std::abort();
}

inline void Check(bool holds, const char* what) {
  if (!holds) Fail(what);
}

}  // namespace vexa::fuzz
