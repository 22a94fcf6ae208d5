/*
 * Checks that errno values give the expected kind and the system's own text, and that a path is
 * added in parentheses.
 */
#include "platform/posix/posix_errors.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace vexa::platform::posix {
namespace {

TEST(PosixErrorsTest, ErrnoBecomesKindAndSystemText) {
  struct Case {
    int error_number;
    ErrorKind kind;
  };
  const Case cases[] = {
      {ENOENT, ErrorKind::kNotFound},     {ENOTDIR, ErrorKind::kNotFound},
      {EACCES, ErrorKind::kAccessDenied}, {EROFS, ErrorKind::kAccessDenied},
      {EISDIR, ErrorKind::kIsDirectory},  {EEXIST, ErrorKind::kExists},
      {ENOSPC, ErrorKind::kNoSpace},      {EDQUOT, ErrorKind::kNoSpace},
      {EFBIG, ErrorKind::kNoSpace},       {EIO, ErrorKind::kIo},
      {EINVAL, ErrorKind::kInvalid},      {ENAMETOOLONG, ErrorKind::kInvalid},
      {ENOSYS, ErrorKind::kUnavailable},  {EAGAIN, ErrorKind::kOther},
  };
  // The text is compared with strerror's, so these rows hold whatever wording the C library uses.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error_number);
    Error error = ErrnoError(c.error_number);
    EXPECT_EQ(error.kind, c.kind);
    EXPECT_EQ(error.reason, std::strerror(c.error_number));
  }
  // Here the wording is fixed: the check needs a C library that describes ENOSPC in exactly these
  // English words.
  EXPECT_EQ(ErrnoError(ENOSPC, "/srv/INDICE.PRG").reason,
            "No space left on device (/srv/INDICE.PRG)");
}

}  // namespace
}  // namespace vexa::platform::posix
