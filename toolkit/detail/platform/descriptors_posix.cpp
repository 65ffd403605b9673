// SPDX-License-Identifier: MIT
// The standard descriptors on POSIX systems (declared in descriptors.hpp),
// and their guard before main.  Linked with the check of standard output,
// which needs descriptor_failure, so that the guard comes with it.

#include "detail/platform/descriptors.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>

namespace toolkit::detail {

int descriptor_failure(int fd) noexcept {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0) return errno;
    if ((flags & O_ACCMODE) == O_RDONLY) return EBADF;
    if (::write(fd, "", 0) < 0) return errno;
    return 0;
}

namespace {

// A program started with standard input, output or error closed would give
// that number to the next file it opens, and its printf would then write
// into that file (a notice, a database).  Each closed one is held by
// /dev/null before main, opened the other way round, so that the program
// still sees what it was given: writes to a closed output fail (EBADF, said
// by the check at the end), reads from a closed input fail.
[[gnu::constructor]] void hold_closed_standard_descriptors() {
    for (const int fd : {0, 1, 2}) {
        if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
        const int held = ::open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
        if (held >= 0 && held != fd) {
            // A lower one was closed too and took this one's place first:
            // not possible in this order, but never keep a stray descriptor.
            ::close(held);
        }
    }
}

}  // namespace

}  // namespace toolkit::detail
