// SPDX-License-Identifier: MIT
// Bytes shown for a failed comparison: each as two hexadecimal digits and a
// blank, so that a stray lead byte or a missing continuation stands out.
// Header-only, for the Windows suite too.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace testsupport {

inline std::string hex(std::string_view s) {
    std::string h;
    char b[4];
    for (const unsigned char c : s) {
        std::snprintf(b, sizeof b, "%02X ", c);
        h += b;
    }
    return h;
}

}  // namespace testsupport
