#pragma once
// Whether the program has a display to show windows on. The toolkit ends the whole program
// when it cannot reach its display, so it is asked here first, and reports go elsewhere when
// there is none.

#include "base/result.h"

namespace vexa::platform {

class DisplayProbe {
 public:
  virtual ~DisplayProbe() = default;
  // Whether the program runs with a display at all, as far as can be told without connecting
  // to it.
  virtual bool Present() = 0;
  // Whether windows can be shown on it now; kUnavailable with the reason otherwise.
  virtual Status Check() = 0;
};

}  // namespace vexa::platform
