#pragma once
// The rule that one host installation runs one instance of the program at a time.

#include <memory>

namespace vexa::platform {

class InstanceLock {
 public:
  virtual ~InstanceLock() = default;
  // Takes the installation's instance lock for the rest of this process's life. Returns false
  // when another running instance holds it.
  virtual bool Acquire() = 0;
};

}  // namespace vexa::platform
