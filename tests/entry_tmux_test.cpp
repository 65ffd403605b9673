// SPDX-License-Identifier: MIT
// The editing keys as tmux sends them: a real tmux server on a private
// socket, the entry driver in one of its panes, keys sent with send-keys by
// name (Home, End, the arrows in both cursor modes, Delete, the page keys)
// or, for the forms that tmux itself never sends, as bytes passed through
// it.  What the pane shows is read back with capture-pane.
#include "entry_session.hpp"
#include "temp_dir.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace entry_test;

// A tmux server of its own, gone with the object.
class tmux_server {
public:
    tmux_server() : socket_(dir_ / "tmux.sock") {}
    ~tmux_server() {
        if (started_) (void)run({"kill-server"});
    }
    tmux_server(const tmux_server &) = delete;
    tmux_server &operator=(const tmux_server &) = delete;

    piped_result run(std::vector<std::string> args) const {
        args.insert(args.begin(), {"tmux", "-S", socket_, "-f", "/dev/null"});
        return run_piped(args, {}, {}, 10s);
    }

    // Starts `command` in a new window; returns its pane id and terminal.
    // The server starts with the first window, beside one that keeps it up
    // when the tested windows are closed.
    bool start(const std::string &command, std::string &pane, std::string &tty) {
        if (!started_) {
            const piped_result r = run({"new-session", "-d", "-x", "80", "-y", "24", "exec sleep 600"});
            if (!r.status.ok()) {
                ADD_FAILURE() << "tmux: " << describe(r.status) << " " << r.err;
                return false;
            }
            started_ = true;
        }
        const piped_result r = run({"new-window", "-d", "-P", "-F", "#{pane_id} #{pane_tty}", command});
        if (!r.status.ok()) {
            ADD_FAILURE() << "tmux: " << describe(r.status) << " " << r.err;
            return false;
        }
        const auto blank = r.out.find(' ');
        if (blank == std::string::npos) return false;
        pane = r.out.substr(0, blank);
        tty = r.out.substr(blank + 1);
        tty.erase(tty.find_last_not_of("\n") + 1);
        return true;
    }

    std::string screen(const std::string &pane) const { return run({"capture-pane", "-p", "-t", pane}).out; }

    std::string format(const std::string &pane, const std::string &fmt) const {
        std::string out = run({"display-message", "-p", "-t", pane, fmt}).out;
        out.erase(out.find_last_not_of("\n") + 1);
        return out;
    }

private:
    testsupport::temp_dir dir_{"entry-tmux"};
    std::string socket_;
    bool started_ = false;
};

template <class Pred>
bool eventually(Pred pred, millis timeout = 20s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!pred()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// Whether the pane's terminal is raw, which is when the entry waits.
bool is_raw(const std::string &tty) {
    const int fd = open(tty.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    termios t{};
    const bool ok = tcgetattr(fd, &t) == 0;
    close(fd);
    return ok && (t.c_lflag & ICANON) == 0;
}

std::string hex_bytes(std::string_view bytes) {
    std::string out;
    for (const unsigned char b : bytes) {
        char buf[4];
        std::snprintf(buf, sizeof buf, "%02x", b);
        out += buf;
        out += ' ';
    }
    return out;
}

std::vector<std::string> split(const std::string &s) {
    std::vector<std::string> words;
    std::size_t pos = 0;
    while (pos < s.size()) {
        const auto next = s.find(' ', pos);
        const auto end = next == std::string::npos ? s.size() : next;
        if (end > pos) words.push_back(s.substr(pos, end - pos));
        pos = end + 1;
    }
    return words;
}

std::string quoted(const std::string &s) { return "'" + s + "'"; }

TEST(entry_tmux_test, editing_keys_in_every_form) {
    tmux_server tmux;
    for (const key_form &f : key_forms) {
        SCOPED_TRACE(f.name);
        const key_scene scene = key_scene_for(f.key);
        std::string command = quoted(bin_path("entry_driver"));
        for (const auto &h : scene.history) command += " history:" + h;
        if (f.application_mode) command += " application_keys";
        command += " nomajloc:3; exec sleep 600";  // the pane stays to be read
        std::string pane, tty;
        ASSERT_TRUE(tmux.start(command, pane, tty));
        ASSERT_TRUE(eventually([&] { return is_raw(tty); })) << "the entry never waited";
        if (f.application_mode) {
            // The driver asked before its entry began; tmux takes the request
            // from the pane's output in its own time.
            ASSERT_TRUE(eventually([&] { return tmux.format(pane, "#{keypad_cursor_flag}") == "1"; }));
        }
        auto send_bytes = [&](std::string_view bytes) {
            if (bytes.empty()) return;
            std::vector<std::string> args{"send-keys", "-t", pane, "-H"};
            for (auto &w : split(hex_bytes(bytes))) args.push_back(w);
            ASSERT_TRUE(tmux.run(args).status.ok());
        };
        send_bytes(scene.before);
        if (f.tmux_name != nullptr) {
            ASSERT_TRUE(tmux.run({"send-keys", "-t", pane, f.tmux_name}).status.ok());
        } else {
            send_bytes(f.bytes);
        }
        send_bytes(scene.after + "\r");
        std::string shown;
        ASSERT_TRUE(eventually([&] {
            shown = tmux.screen(pane);
            return shown.find("done") != std::string::npos;
        })) << shown;
        // The pane shows the entry's echo, then the result.
        EXPECT_NE(shown.find("<" + scene.line + "\n>" + scene.line + "|\n"), std::string::npos) << shown;
        (void)tmux.run({"kill-window", "-t", pane});
    }
}

}  // namespace
