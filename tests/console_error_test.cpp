// SPDX-License-Identifier: MIT
// The fatal error report: Erreur runs in a child process (it ends the
// process), fed through pipes, and the test reads both output streams, the
// input left unread and the exit status.
#include "process.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace {

using testsupport::bin_path;
using testsupport::run_piped;

const std::string memory_message =
    "\nErreur d'allocation de m\xc3\xa9moire, la m\xc3\xa9moire vive est insuffisante.\n";
const std::string keyboard_message = "\nErreur lors de la saisie au clavier.\n";

std::string label(const char *name, int err) { return std::string(name) + ": " + std::strerror(err) + "\n"; }

TEST(console_erreur, reports_pauses_for_two_characters_and_exits_with_1) {
    struct erreur_case {
        std::string what, kind;
        int err;
        std::string input, out, err_text;
    };
    const std::vector<erreur_case> cases{
        // clang-format off
        {"kind 1: memory, in UTF-8", "1", ENOMEM, "\n\nafter\n",
         memory_message + "...", label("malloc", ENOMEM) + "rest[after\n]\n"},
        {"kind 2: keyboard", "2", EIO, "xy\n",
         keyboard_message + "...", label("gets", EIO) + "rest[\n]\n"},
        {"kind 3: only the pause", "3", ENOMEM, "ab", "...", "rest[]\n"},
        {"kind 0: only the pause", "0", ENOMEM, "abc", "...", "rest[c]\n"},
        {"a negative kind: only the pause", "-1", ENOMEM, "\n\n\n", "...", "rest[\n]\n"},
        {"input at its end: the pause returns at once", "1", ENOMEM, "",
         memory_message + "...", label("malloc", ENOMEM) + "rest[]\n"},
        // clang-format on
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const auto r = run_piped({bin_path("erreur_driver"), c.kind, std::to_string(c.err)}, c.input, {},
                                 testsupport::millis{5000});
        EXPECT_TRUE(r.status.ok(1)) << testsupport::describe(r.status);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err_text);
    }
}

TEST(console_erreur, returns_silently_when_the_allocation_succeeded) {
    for (const char *kind : {"1", "2", "3"}) {
        SCOPED_TRACE(kind);
        const auto r = run_piped({bin_path("erreur_driver"), kind, "12", "set"}, "ab\n", {}, testsupport::millis{5000});
        EXPECT_TRUE(r.status.ok(0)) << testsupport::describe(r.status);
        EXPECT_EQ(r.out, "returned\n");
        EXPECT_EQ(r.err, "rest[ab\n]\n");  // nothing read
    }
}

// The toolkit's own allocations (the line readers, the UTF-8 conversion)
// go through one check: it keeps the block in ER, and a null one ends the
// program exactly as Erreur(1) does.
TEST(console_erreur, allocation_check_keeps_the_block_or_ends_with_the_memory_report) {
    const auto failed = run_piped({bin_path("erreur_driver"), "check", std::to_string(ENOMEM)}, "\n\nafter\n", {},
                                  testsupport::millis{5000});
    EXPECT_TRUE(failed.status.ok(1)) << testsupport::describe(failed.status);
    EXPECT_EQ(failed.out, memory_message + "...");
    EXPECT_EQ(failed.err, label("malloc", ENOMEM) + "rest[after\n]\n");

    const auto kept =
        run_piped({bin_path("erreur_driver"), "check", "0", "set"}, "ab\n", {}, testsupport::millis{5000});
    EXPECT_TRUE(kept.status.ok(0)) << testsupport::describe(kept.status);
    EXPECT_EQ(kept.out, "returned, ER holds the block\n");
    EXPECT_EQ(kept.err, "rest[ab\n]\n");
}

// The system text names the failure that brought the program here, even
// when writing the French message fails and sets an error number of its own.
TEST(console_erreur, system_text_is_the_allocation_failure_even_if_the_message_write_fails) {
    const auto r = run_piped({bin_path("erreur_driver"), "1", std::to_string(ENOMEM), "full"}, "\n\n", {},
                             testsupport::millis{5000});
    EXPECT_TRUE(r.status.ok(1)) << testsupport::describe(r.status);
    EXPECT_EQ(r.err, label("malloc", ENOMEM) + "rest[]\n");
}

}  // namespace
