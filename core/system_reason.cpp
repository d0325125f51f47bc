// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/system_reason.h"

#include <cerrno>
#include <system_error>

#include "core/translation.h"

namespace pulsimo {

// Picks a reason by errno for callers building a failure message, such as the file writer. Listed
// values go through _() on each call, so they follow the catalogue in use.
std::string SystemReasonText(int error) {
  switch (error) {
    case ENOENT: return _("The path cannot be found");
    // Both values mean a refusal, so they share one text.
    case EACCES:
    case EPERM: return _("Access is denied");
    case EROFS: return _("The file system is read-only");
    case ENOSPC: return _("There is not enough space on the disk");
    case EDQUOT: return _("The disk quota is exceeded");
    case EFBIG: return _("The file is too large");
    case EISDIR: return _("A folder cannot be written to");
    case ENOTDIR: return _("A part of the path is not a folder");
    case ENAMETOOLONG: return _("The file name is too long");
    case ELOOP: return _("Too many symbolic links");
    case EIO: return _("An input/output error occurred");
    case EBADF: return _("The file is not open as it should be");
    case ENOMEM: return _("Not enough memory");
    case ETXTBSY: return _("The file is in use");
    case EBUSY: return _("The device or the file is in use");
    // This text does not pass through _(), so the program's catalogue has no say in its language;
    // 0 ends up here too.
    default: return std::generic_category().message(error);
  }
}

}  // namespace pulsimo
