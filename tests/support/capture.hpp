// SPDX-License-Identifier: MIT
// Test support: what a piece of in-process code writes on its standard
// output or error, caught at the descriptor level (so raw write() calls are
// caught as well as stdio) in a temporary file.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// Sends the given descriptors (1, 2 or both) to one temporary file while
// alive; text() puts them back and returns what they received.
class fd_capture {
public:
    explicit fd_capture(std::initializer_list<int> fds = {1}) : file_{std::tmpfile()} {
        std::fflush(nullptr);
        for (const int fd : fds) {
            saved_.emplace_back(fd, dup(fd));
            dup2(fileno(file_), fd);
        }
    }
    ~fd_capture() {
        if (file_ != nullptr) text();
    }
    fd_capture(const fd_capture &) = delete;
    fd_capture &operator=(const fd_capture &) = delete;

    std::string text() {
        std::fflush(nullptr);
        for (const auto &[fd, copy] : saved_) {
            dup2(copy, fd);
            close(copy);
        }
        saved_.clear();
        std::string s;
        std::rewind(file_);
        for (int c; (c = std::fgetc(file_)) != EOF;) s.push_back(static_cast<char>(c));
        std::fclose(file_);
        file_ = nullptr;
        return s;
    }

private:
    std::FILE *file_;
    std::vector<std::pair<int, int>> saved_;  // descriptor, its saved copy
};

// Runs f with standard output and error caught; returns what they got.
template <typename F>
std::string captured(F &&f, std::initializer_list<int> fds = {1, 2}) {
    fd_capture capture{fds};
    std::forward<F>(f)();
    return capture.text();
}

}  // namespace testsupport
