// SPDX-License-Identifier: MIT
// A C++17 tool on the toolkit: compiled as C++17, not raised to C++20.
#include <tirandelle/toolkit.h>

#include <cstdio>

static_assert(__cplusplus == 201703L, "the toolkit changed this tool's C++ standard");

int main() {
    char line[256];
    long long total = 0;
    des_graine(11);
    const int status = des_lancer("2d20kh1", line, static_cast<int>(sizeof line), &total, nullptr);
    std::printf("c++17 %s\n", status == TOOLKIT_DES_OK && total >= 1 && total <= 20 ? "roll" : "no roll");
    return 0;
}
