// Driver for the Windows platform layer's exec test.
//   winshell_exec_driver exec     -> execl of itself as "child" with awkward
//                                    arguments; never comes back on success
//   winshell_exec_driver child .. -> prints its arguments between | and ends
//                                    with status 7
#include "detail/platform.hpp"

#include <cstdio>
#include <cstring>

int main(int argc, char *argv[]) {
    if (argc >= 2 && std::strcmp(argv[1], "exec") == 0) {
        std::fputs("before|", stdout);  // buffered: must come out before the child's output
        execl(argv[0], argv[0], "child", "a b", "", "say \"hi\"", "C:\\dir with blank\\", nullptr);
        std::puts("exec failed");
        return 3;
    }
    if (argc >= 2 && std::strcmp(argv[1], "child") == 0) {
        for (int i = 2; i < argc; ++i) std::printf("%s|", argv[i]);
        std::fflush(stdout);
        return 7;
    }
    return 2;
}
