// SPDX-License-Identifier: MIT
// Starting a program and waiting for its end (declared in
// relaunch_posix.hpp).

#include "detail/relaunch/relaunch_posix.hpp"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

namespace toolkit::detail::relaunch {

std::vector<char *> pointers(std::vector<std::string> &texts) {
    std::vector<char *> out;
    out.reserve(texts.size() + 1);
    for (auto &t : texts) out.push_back(t.data());
    out.push_back(nullptr);
    return out;
}

// Starts a program from the root folder, so that nothing it looks up
// through a relative entry of the search path comes from the caller's
// current folder.  The window's command changes to the program's folder
// by itself.  -1 when it cannot be started.
pid_t spawn(const std::string &path, std::vector<std::string> args, std::vector<std::string> env) {
    posix_spawn_file_actions_t actions;
    if (::posix_spawn_file_actions_init(&actions) != 0) return -1;
    ::posix_spawn_file_actions_addchdir_np(&actions, "/");
    auto argv = pointers(args);
    auto envp = pointers(env);
    pid_t pid = -1;
    const int failed = ::posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), envp.data());
    ::posix_spawn_file_actions_destroy(&actions);
    return failed == 0 ? pid : -1;
}

// Waits for a child's end; its wait status.  A caller that lets the system
// reap its children (SIGCHLD ignored) leaves nothing to wait for: that
// counts as a plain end.
int wait_child(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return 0;
    }
    return status;
}

}  // namespace toolkit::detail::relaunch
