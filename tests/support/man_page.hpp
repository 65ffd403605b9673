// SPDX-License-Identifier: MIT
// A block of a manual page that a test holds against the table it is
// written from: the lines between the page's comment markers
// `.\" NAME-begin` and `.\" NAME-end`, without the requests that only lay
// the block out (.nf, .fi, .ta).  Header-only.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

inline std::vector<std::string> marked_lines(const std::string &path, std::string_view name) {
    std::ifstream in(path);
    EXPECT_TRUE(in.good()) << path;
    const std::string begin = ".\\\" " + std::string{name} + "-begin";
    const std::string end = ".\\\" " + std::string{name} + "-end";
    std::vector<std::string> lines;
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(begin, 0) == 0) {
            inside = true;
        } else if (line.rfind(end, 0) == 0) {
            inside = false;
        } else if (inside && line != ".nf" && line != ".fi" && line.rfind(".ta ", 0) != 0) {
            lines.push_back(line);
        }
    }
    return lines;
}

}  // namespace testsupport
