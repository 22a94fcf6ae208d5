/*
 * Turns an errno value into an Error by two separate routes: a switch groups the numbers into
 * kinds, and strerror_r supplies the text. The form that takes a path builds on the plain one, so
 * a path changes the text but not the kind.
 */
#include "platform/posix/posix_errors.h"

#include <string.h>
#include <cerrno>
#include <string>

namespace vexa::platform::posix {
namespace {

// strerror_r comes in two forms: the GNU one returns the text, the XSI one fills the buffer
// and returns 0. Overloads pick whichever the C library declares.
[[maybe_unused]] const char* ErrorText(const char* gnu_result, const char* /*buffer*/) {
  return gnu_result;
}
[[maybe_unused]] const char* ErrorText(int xsi_result, const char* buffer) {
  return xsi_result == 0 ? buffer : "Unknown error";
}

// The GNU form may return text of its own and leave buffer untouched, so the returned pointer is
// what counts. It is copied into the string before buffer goes out of scope.
std::string SystemText(int error_number) {
  char buffer[256] = {};
  return ErrorText(strerror_r(error_number, buffer, sizeof buffer), buffer);
}

}  // namespace

ErrorKind KindOfErrno(int error_number) {
  switch (error_number) {
    case ENOENT:
    case ENOTDIR:
    case ENXIO:
      return ErrorKind::kNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
      return ErrorKind::kAccessDenied;
    case EISDIR:
      return ErrorKind::kIsDirectory;
    case EEXIST:
      return ErrorKind::kExists;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return ErrorKind::kNoSpace;
    case EIO:
      return ErrorKind::kIo;
    case EINVAL:
    case EBADF:
    case ENAMETOOLONG:
    case ELOOP:
      return ErrorKind::kInvalid;
    case ENOSYS:
    case ENODEV:
    case EOPNOTSUPP:
      return ErrorKind::kUnavailable;
    // Numbers without a group, EAGAIN among them, still carry the system's text.
    default:
      return ErrorKind::kOther;
  }
}

Error ErrnoError(int error_number) {
  return Error{KindOfErrno(error_number), SystemText(error_number)};
}

Error ErrnoError(int error_number, std::string_view native_path) {
  Error error = ErrnoError(error_number);
  error.reason.append(" (").append(native_path).append(")");
  return error;
}

}  // namespace vexa::platform::posix
