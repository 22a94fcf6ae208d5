#pragma once
// The names of an index's records, as tests compare them. Only tests include this.

#include <string>
#include <vector>

#include "index/index_record.h"

namespace vexa::test {

// The names of an index's records, in their order (the project's record code reads them).
inline std::vector<std::string> IndexNames(const std::string& index) {
  std::vector<std::string> names;
  for (std::size_t at = 0; at + kIndexRecordSize <= index.size(); at += kIndexRecordSize) {
    names.push_back(RecordKey(RecordView(index.data() + at, kIndexRecordSize)));
  }
  return names;
}

}  // namespace vexa::test
