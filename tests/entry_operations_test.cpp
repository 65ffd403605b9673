// SPDX-License-Identifier: MIT
// The seven entry operations as a tool of the suite calls them: the mode
// each one runs the editor in, the quit rule, the sentinels of
// chiffre_lettre, the history shared between operations, and the end of
// input.  Keys come through a pipe: what only a terminal shows is in
// entry_terminal_test.
#include "entry_session.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using namespace entry_test;

const std::string up = "\x1b[A", enter = "\r";

std::vector<std::string> driver(std::vector<std::string> args) {
    args.insert(args.begin(), bin_path("entry_driver"));
    return args;
}

struct operation_case {
    const char *name;
    std::vector<std::string> ops;  // the driver's entries, in order
    std::string keys;
    std::vector<std::string> results;  // per entry that returned, as the driver escapes them
    std::vector<std::string> echoes;   // per entry; empty: the results
    bool quits = false;                // the program ends on the quit key, status 0

    operation_case(const char *n, std::vector<std::string> o, std::string k, std::vector<std::string> r,
                   std::vector<std::string> e = {}, bool q = false)
        : name(n), ops(std::move(o)), keys(std::move(k)), results(std::move(r)), echoes(std::move(e)), quits(q) {}
};

TEST(entry_operations_test, modes_quit_rule_and_sentinels) {
    const std::string keys = "(-+,!ad" + enter;
    const std::vector<operation_case> cases = {
        // clang-format off
        {"number: empty line", {"chiffre_lettre:0"}, enter, {"12345678:"}, {""}},
        {"number: 42", {"chiffre_lettre:0"}, "42" + enter, {"42:42"}, {"42"}},
        {"number: 007", {"chiffre_lettre:0"}, "007" + enter, {"7:007"}, {"007"}},
        {"number: q handed back", {"chiffre_lettre:0"}, "q" + enter, {"-12345678:q"}, {"q"}},
        {"number: q inside", {"chiffre_lettre:0"}, "4q2" + enter, {"-12345678:4q2"}, {"4q2"}},
        {"number: the sentinel typed", {"chiffre_lettre:0"}, "12345678" + enter, {"12345678:12345678"},
         {"12345678"}},
        {"number: beyond the int range saturates", {"chiffre_lettre:0"}, "99999999999" + enter,
         {"2147483647:99999999999"}, {"99999999999"}},
        {"number: quit ends the program", {"chiffre_lettre:1"}, "3Q" + enter, {}, {}, true},
        {"number: recalled calculator line", {"calc:0", "chiffre_lettre:0"}, "12+3\r" + up + enter,
         {"12+3", "12:12+3"}, {"12+3", "12+3"}},
        {"number: recalled parenthesis", {"calc:0", "chiffre_lettre:0"}, "(1+2)\r" + up + enter,
         {"(1+2)", "0:(1+2)"}, {"(1+2)", "(1+2)"}},
        {"dice: q at the end", {"des:0"}, "3d6q" + enter, {"qd6q"}, {"3d6q"}},
        {"calculator: Q alone", {"calc:0"}, "Q" + enter, {"q"}, {"Q"}},
        {"dice: no q with quitting allowed", {"des:1"}, "3d6" + enter, {"3d6"}},
        {"dice: quit ends the program", {"des:1"}, "3q" + enter, {}, {}, true},
        // The history holds the line as typed, and a recalled q quits too.
        {"recalled q handed back", {"des:0", "des:0"}, "3q\r" + up + enter, {"qq", "qq"}, {"3q", "3q"}},
        {"recalled q ends the program", {"des:0", "des:1"}, "3q\r" + up + enter, {"qq"}, {"3q"}, true},
        {"each operation its mode: number", {"chiffre_lettre:0"}, keys, {"56:56"}, {"56"}},
        {"each operation its mode: dice", {"des:0"}, keys, {"56d"}},
        {"each operation its mode: attack", {"attaque:0"}, keys, {"5-+A"}},
        {"each operation its mode: calculator", {"calc:0"}, keys, {"(-+.!"}},
        {"each operation its mode: expression", {"interpret:0"}, keys, {"(-+."}},
        {"each operation its mode: combatant", {"combattant:0"}, keys, {"5-+Ad"}},
        {"each operation its mode: weapon", {"arme:0"}, keys, {"56ad"}},
        {"the editor itself in a mode", {"nomajloc:4"}, keys, {"(-+.!"}},
        {"empty lines", {"des:0", "attaque:0", "calc:0", "interpret:0", "combattant:0", "arme:0"},
         "\r\r\r\r\r\r", {"", "", "", "", "", ""}},
        // clang-format on
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string{c.name} + " keys: " + visible(c.keys));
        const piped_result r = run_piped(driver(c.ops), c.keys, {}, 5s);
        EXPECT_TRUE(r.status.ok(0)) << describe(r.status) << "\n" << visible(r.out);
        EXPECT_EQ(r.out.find("done") == std::string::npos, c.quits) << visible(r.out);
        EXPECT_EQ(r.out.find("OVERRUN"), std::string::npos) << visible(r.out);
        const auto seen = parse_entries(r.out, "\n");
        ASSERT_EQ(seen.size(), c.results.size()) << visible(r.out);
        const auto &echoes = c.echoes.empty() ? c.results : c.echoes;
        for (std::size_t i = 0; i < seen.size(); ++i) {
            SCOPED_TRACE("entry " + std::to_string(i + 1));
            EXPECT_EQ(seen[i].result, c.results[i]);
            EXPECT_EQ(render(seen[i].echo).text, echoes[i]) << visible(seen[i].echo);
        }
    }
}

// From a pipe or a file, one line is one entry: a line feed ends it as
// Enter does, and a CR LF pair counts once; keys the mode refuses are
// dropped as typed ones are.
TEST(entry_operations_test, lines_from_a_pipe_are_one_entry_each) {
    struct lines_case {
        const char *name;
        std::vector<std::string> ops;
        std::string input;
        std::vector<std::string> results;
    };
    const std::vector<lines_case> cases = {
        {"line feeds", {"nomajloc:1", "nomajloc:1"}, "12\n34\n", {"12", "34"}},
        {"CR LF", {"nomajloc:1", "nomajloc:1", "nomajloc:1"}, "12\r\n34\r\n56\r\n", {"12", "34", "56"}},
        {"CR alone, as keys", {"nomajloc:1", "nomajloc:1"}, "12\r34\r", {"12", "34"}},
        {"empty lines, CR LF once each", {"nomajloc:1", "nomajloc:1", "nomajloc:1"}, "\r\n\n7\n", {"", "", "7"}},
        {"the mode's keys", {"des:0", "interpret:0"}, "3d6 x\r\n(1+2)*a\n", {"3d6 ", "(1+2)*"}},
        {"a line feed inside a CR LF pair only once", {"nomajloc:1", "nomajloc:1"}, "1\r\n\n", {"1", ""}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string{c.name} + " input: " + visible(c.input));
        const piped_result r = run_piped(driver(c.ops), c.input, {}, 5s);
        EXPECT_TRUE(r.status.ok(0)) << describe(r.status) << "\n" << visible(r.out);
        EXPECT_NE(r.out.find("done"), std::string::npos) << visible(r.out);
        const auto seen = parse_entries(r.out, "\n");
        ASSERT_EQ(seen.size(), c.results.size()) << visible(r.out);
        for (std::size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i].result, c.results[i]) << i;
    }
}

// The quit key ends the program with status 0 when its output got out; when
// it was lost (a full disk, a closed descriptor) the status is 1 and the
// loss is said on standard error, in the words of fin_sortie.
TEST(entry_operations_test, quit_key_says_a_lost_output) {
    struct quit_case {
        const char *name;
        std::string op;
        testsupport::stream_to out;
        int status;
        std::string err;
    };
    const std::string lost =
        "entry_driver : \xc3\xa9"
        "criture impossible sur la sortie : ";
    const std::vector<quit_case> cases = {
        {"delivered", "des:1", testsupport::stream_to::usual, 0, ""},
        {"to /dev/full", "des:1", testsupport::stream_to::dev_full, 1, lost + "plus de place sur le disque\n"},
        {"closed", "interpret:1", testsupport::stream_to::closed, 1,
         lost + "descripteur ferm\xc3\xa9 ou inutilisable\n"},
        {"number mode, to /dev/full", "chiffre_lettre:1", testsupport::stream_to::dev_full, 1,
         lost + "plus de place sur le disque\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::spawn_options opts;
        opts.out = c.out;
        const piped_result r = run_piped(driver({c.op}), "q\r", opts, 5s);
        EXPECT_TRUE(r.status.ok(c.status)) << describe(r.status);
        EXPECT_EQ(r.err, c.err);
    }
}

// End of input after some text: the entry ends with it, like Enter.  From
// a pipe, an entry that meets the end with nothing typed ends the program
// as the quit key does: the lines are all read, the work is done (status 0,
// nothing said).  A read that fails (standard input closed) is reported as
// the failed keyboard read, with status 1, instead of waiting for ever.
TEST(entry_operations_test, end_of_input) {
    const std::string failure = "\nErreur lors de la saisie au clavier.\n...";
    struct eof_case {
        const char *name;
        std::vector<std::string> ops;
        std::string input;
        std::string out;
        int status;
        bool input_closed = false;
    };
    const std::vector<eof_case> cases = {
        {"while typing", {"nomajloc:1"}, "12", "<12\n>12|\ndone\n", 0},
        {"inside an escape sequence", {"nomajloc:1"}, "3\x1b", "<3\n>3|\ndone\n", 0},
        {"inside a page sequence", {"nomajloc:1"}, "3\x1b[5", "<3\n>3|\ndone\n", 0},
        {"inside a Home sequence", {"nomajloc:1"}, "3\x1b[1", "<3\n>3|\ndone\n", 0},
        {"after a prefix", {"nomajloc:1"}, "3\xc3", "<3\n>3|\ndone\n", 0},
        {"a recalled line", {"nomajloc:1", "nomajloc:1"}, "7\r\x1b[A", "<7\n>7|\n<7\n>7|\ndone\n", 0},
        {"then nothing", {"nomajloc:1", "nomajloc:1"}, "12", "<12\n>12|\n<", 0},
        {"nothing at all, number", {"chiffre_lettre:0"}, "", "<", 0},
        {"only a prefix", {"nomajloc:1"}, "\xc3", "<", 0},
        {"after an allocation", {"stale_er", "nomajloc:1"}, "", "<", 0},
        {"typed and erased", {"nomajloc:1"}, "1\x7f", "<1\b \b", 0},
        {"input closed: the read fails", {"nomajloc:1"}, "", "<" + failure, 1, true},
        {"input closed, after an allocation", {"stale_er", "chiffre_lettre:0"}, "", "<" + failure, 1, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto argv = driver(c.ops);
        if (c.input_closed) argv.insert(argv.begin(), {"/bin/sh", "-c", "exec \"$@\" <&-", "sh"});
        const piped_result r = run_piped(argv, c.input, {}, 5s);
        EXPECT_TRUE(r.status.ok(c.status)) << describe(r.status);
        EXPECT_EQ(visible(r.out), visible(c.out));
        if (c.status == 1) {
            EXPECT_EQ(r.err.rfind("gets: ", 0), 0u) << r.err;
            EXPECT_EQ(r.err.find("Success"), std::string::npos) << "a failure told as a success: " << r.err;
        } else {
            EXPECT_EQ(r.err, "");
        }
    }
}

}  // namespace
