// SPDX-License-Identifier: MIT
// The dynamic line reader behind getsdyn, with the size of the block it
// grew, so that tests can see the 100-byte steps.  Not part of the
// installed interface.
#pragma once

#include <cstddef>
#include <cstdio>

namespace toolkit::detail {

struct dyn_line {
    char *text;        // heap block, released with free; always terminated
    std::size_t size;  // bytes allocated, a multiple of 100
};

// Reads up to the stop character (0: the line feed), the end of the stream
// or a read error, whichever comes first.  Each allocation goes through the
// allocation check (detail/fault/fatal.hpp), which keeps the block in last; a
// failure ends the process: the memory report, the pause, status 1.
dyn_line read_dyn_line(std::FILE *stream, char stop, char *&last);

}  // namespace toolkit::detail
