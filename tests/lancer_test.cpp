// SPDX-License-Identifier: MIT
// The lancer program end to end: formulas on its command line (exact lines
// for a fixed seed, refusals before anything is rolled, options, a million
// dice, a failed write), and typed in its window's place: a real
// pseudo-terminal and a tmux pane, with the AZERTY keys of the formula
// entry mode, "m", an error and its pause, a recall and q; formulas from a
// pipe, totals and JSON.
#include "toolkit.h"
#include "process.hpp"
#include "typed_session.hpp"
#include "temp_dir.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace testsupport;
using strings = std::vector<std::string>;

// "é" and "è" as the terminal shows the program's Latin-1 texts.
const std::string e_acute = "\xc3\xa9";
const std::string e_grave = "\xc3\xa8";

strings lancer(strings args) {
    args.insert(args.begin(), LANCER_PATH);
    return args;
}

// A folder with an "xterm" that leaves a mark: a run with formulas must
// never try to open a window, whatever its output is.
class lancer_command_line : public ::testing::Test {
protected:
    temp_dir dir{"lancer-test"};
    spawn_options opts;

    void SetUp() override {
        const std::string fake = (dir.path() / "xterm").string();
        std::ofstream(fake) << "#!/bin/sh\ntouch '" << (dir.path() / "xterm-started").string() << "'\n";
        chmod(fake.c_str(), 0755);
        const char *path = std::getenv("PATH");
        opts.env = {{"PATH", dir.path().string() + ":" + (path != nullptr ? path : "/usr/bin:/bin")}};
        opts.unset_env = {"DISPLAY"};
    }
    void TearDown() override {
        EXPECT_FALSE(std::ifstream((dir.path() / "xterm-started").string()).good()) << "a window was asked for";
    }
    piped_result run(const strings &args, millis timeout = 10s) { return run_piped(lancer(args), "", opts, timeout); }
};

TEST_F(lancer_command_line, prints_the_lines_of_a_seed_and_ends) {
    struct run_case {
        strings args;
        std::string out;
    };
    const run_case cases[] = {
        // clang-format off
        {{"--graine", "42", "4d6kh3", "2d20kh1", "10d10>=8"},
         "4d6kh3 : (1) 3 5 6 = 14\n2d20kh1 : 20 (16) = 20\n"
         "10d10>=8 : 8 9 8 6 7 3 9 4 8 9 = 6 succ" + e_grave + "s\n"},
        {{"--graine=42", "1d20 5", "4d6kh3"}, "1d20 5 : 2 + 5 = 7\n4d6kh3 : (3) 5 6 6 = 17\n"},
        {{"--graine", "42", "2x3d6"}, "3d6 : 1 3 5 = 9\n3d6 : 6 6 5 = 17\n"},
        // A formula that begins with a minus after "--"; a label shown
        // with the roll.
        {{"--graine", "42", "--", "-1d4+10", "1d20+5 # \xc3\xa9p\xc3\xa9" "e longue"},
         "-1d4+10 : -1 + 10 = 9\n1d20+5 # \xc3\xa9p\xc3\xa9" "e longue : 8 + 5 = 13\n"},
        // clang-format on
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.back());
        const piped_result r = run(c.args);
        EXPECT_TRUE(r.status.ok()) << describe(r.status) << r.err;
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, "");
    }
}

TEST_F(lancer_command_line, refuses_bad_formulas_and_options_before_rolling) {
    struct refusal_case {
        strings args;
        std::string err;
    };
    const std::string refused = "\" refus" + e_acute + "e en position ";
    // 124 bytes, the fault at the end: the message shows the 60 before it.
    std::string long_formula = "1d6";
    for (int k = 0; k < 30; ++k) long_formula += "+1d6";
    long_formula += "x";
    const refusal_case cases[] = {
        // clang-format off
        {{"3d6", "4d6r"}, "lancer : formule \"4d6r" + refused + "5 : nombre attendu\n"},
        {{"3d", "1d6", "2d6*"},
         "lancer : formule \"3d" + refused + "3 : nombre de faces, % ou F attendu apr" + e_grave + "s d\n" +
             "lancer : formule \"2d6*" + refused + "5 : nombre attendu\n"},
        {{"4d6kh5"},
         "lancer : formule \"4d6kh5" + refused + "4 : plus de d" + e_acute + "s gard" + e_acute + "s ou " + e_acute +
             "cart" + e_acute + "s que de d" + e_acute + "s lanc" + e_acute + "s\n"},
        {{"1001x1d6"}, "lancer : formule \"1001x1d6" + refused + "1 : nombre de r" + e_acute + "p" + e_acute +
                           "titions hors limites (1 \xc3\xa0 1000)\n"},
        {{std::string(100, '1') + "+1d6"},
         "lancer : formule \"" + std::string(60, '1') + "..." + refused + "1 : nombre trop grand\n"},
        {{long_formula}, "lancer : formule \"..." + long_formula.substr(64) + refused + "124 : caract" + e_grave +
                             "re inattendu\n"},
        {{"--graine"}, "lancer : graine incorrecte \"\" (un nombre de 0 \xc3\xa0 4294967295)\n"},
        {{"--graine", "4294967296", "1d6"},
         "lancer : graine incorrecte \"4294967296\" (un nombre de 0 \xc3\xa0 4294967295)\n"},
        {{"--graine=-1", "1d6"}, "lancer : graine incorrecte \"-1\" (un nombre de 0 \xc3\xa0 4294967295)\n"},
        {{"1d6", "-x"}, "lancer : option inconnue \"-x\" (lancer --aide pour l'aide)\n"},
        // clang-format on
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.front());
        const piped_result r = run(c.args);
        EXPECT_TRUE(r.status.ok(2)) << describe(r.status);
        EXPECT_EQ(r.out, "") << "nothing is rolled";
        EXPECT_EQ(r.err, c.err);
    }
}

TEST_F(lancer_command_line, prints_its_usage) {
    for (const char *option : {"--aide", "-h"}) {
        SCOPED_TRACE(option);
        const piped_result r = run({"1d6", option});
        EXPECT_TRUE(r.status.ok()) << describe(r.status);
        EXPECT_EQ(r.out.rfind("Usage : lancer [OPTIONS] [--] [FORMULE...]\n", 0), 0u) << r.out;
        EXPECT_NE(r.out.find("fen\xc3\xaatre"), std::string::npos) << "converted for display";
        // The notation's lines, from the dice unit's table, one after the
        // other.
        std::string notation;
        for (int k = 0; des_grammaire(k) != nullptr; ++k) {
            char converted[TOOLKIT_CHFUNC_SIZE];
            notation += std::string{acc(des_grammaire(k), converted)} + "\n";
        }
        EXPECT_GT(notation.size(), 20u * 40u);
        EXPECT_NE(r.out.find(notation), std::string::npos) << r.out;
        EXPECT_EQ(r.err, "");
    }
}

TEST_F(lancer_command_line, rolls_a_million_dice_and_every_line_adds_up) {
    const piped_result r = run({"1000x1000d6"}, 60s);
    ASSERT_TRUE(r.status.ok()) << describe(r.status) << r.err;
    std::istringstream lines(r.out);
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
        ++count;
        ASSERT_EQ(line.rfind("1000d6 : ", 0), 0u) << line.substr(0, 40);
        const auto equals = line.rfind(" = ");
        std::istringstream dice(line.substr(9, equals - 9));
        long long sum = 0;
        int n = 0;
        for (int v; dice >> v;) {
            ASSERT_TRUE(v >= 1 && v <= 6) << v;
            sum += v;
            ++n;
        }
        ASSERT_EQ(n, 1000);
        ASSERT_EQ(std::stoll(line.substr(equals + 3)), sum);
    }
    EXPECT_EQ(count, 1000);
}

TEST_F(lancer_command_line, a_failed_write_is_reported_with_status_1) {
    // A full device takes nothing: the program must not end as if it had
    // printed its rolls.
    // Said in French, the usage and the laws included.
    for (const char *args : {"100x100d6", "--aide", "--stats 3d6", "--json 3d6", "--total 3d6"}) {
        SCOPED_TRACE(args);
        const piped_result r =
            run_piped({"/bin/sh", "-c", "exec \"$0\" $1 >/dev/full", LANCER_PATH, args}, "", opts, 10s);
        EXPECT_TRUE(r.status.ok(1)) << describe(r.status);
        EXPECT_EQ(r.err, "lancer : " + e_acute + "criture impossible sur la sortie : plus de place sur le disque\n");
    }
}

// With no formula and standard input not a terminal: one formula a line,
// LF or CR LF, blank lines passed over; a bad line is said and the others
// rolled; the lines are those of the same formulas given as arguments.
TEST_F(lancer_command_line, reads_formulas_from_a_pipe) {
    const piped_result piped =
        run_piped(lancer({"--graine", "9"}), "3d6\r\n\n  \n2d6 +\n4d6kh3\n1d20 # sans fin de ligne", opts, 10s);
    EXPECT_TRUE(piped.status.ok(2)) << describe(piped.status);
    EXPECT_EQ(piped.err,
              "lancer : formule \"2d6 +\"" + std::string{" refus"} + e_acute + "e en position 6 : nombre attendu\n");
    const piped_result given = run({"--graine", "9", "3d6", "4d6kh3", "1d20 # sans fin de ligne"});
    EXPECT_EQ(piped.out, given.out);
    EXPECT_EQ(std::count(piped.out.begin(), piped.out.end(), '\n'), 3);
    // The end of input with nothing at all: nothing, status 0.
    const piped_result empty = run_piped(lancer({}), "", opts, 10s);
    EXPECT_TRUE(empty.status.ok()) << describe(empty.status) << empty.err;
    EXPECT_EQ(empty.out, "");
    // An input that cannot be read is said in French, status 1.
    const piped_result folder = run_piped({"/bin/sh", "-c", "exec \"$0\" < /", LANCER_PATH}, "", opts, 10s);
    EXPECT_TRUE(folder.status.ok(1)) << describe(folder.status);
    EXPECT_EQ(folder.err, "lancer : lecture impossible sur l'entr" + e_acute + "e : c'est un dossier\n");
}

// The numbers of a line: its dice in the order shown, then its total.
std::vector<long long> numbers_of_line(const std::string &line) {
    std::vector<long long> n;
    const std::size_t colon = line.find(" : ");
    std::string rest = line.substr(colon + 3);
    for (char &c : rest)
        if (c == '(' || c == ')' || c == '[' || c == ']' || c == '!') c = ' ';
    std::istringstream in(rest);
    for (std::string w; in >> w;)
        if (w != "+" && w != "=" && w != "*" && w != "-" && w.find_first_not_of("-0123456789") == std::string::npos)
            n.push_back(std::stoll(w));
    return n;
}

// The numbers of a JSON line: each die's "valeur", then the "total".
std::vector<long long> numbers_of_json(const std::string &line) {
    std::vector<long long> n;
    for (std::size_t at = line.find("\"valeur\": "); at != std::string::npos; at = line.find("\"valeur\": ", at + 1))
        n.push_back(std::stoll(line.substr(at + 10)));
    n.push_back(std::stoll(line.substr(line.find("\"total\": ") + 9)));
    return n;
}

std::vector<std::string> lines_of(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

// The same seed rolls the same dice whatever the form: --total gives each
// line's total, --json each line's dice and total.
TEST_F(lancer_command_line, totals_and_json_agree_with_the_lines) {
    const strings formulas{"--graine", "31", "3x4d6kh3", "2d6!+3", "6d10>=8f1", "2d20kh # attaque"};
    strings with_total = formulas;
    with_total.insert(with_total.begin(), "--total");
    strings with_json = formulas;
    with_json.insert(with_json.begin(), "--json");
    const piped_result text = run(formulas);
    const piped_result totals = run(with_total);
    const piped_result json = run(with_json);
    for (const piped_result *r : {&text, &totals, &json}) EXPECT_TRUE(r->status.ok()) << describe(r->status) << r->err;
    const auto text_lines = lines_of(text.out);
    const auto total_lines = lines_of(totals.out);
    const auto json_lines = lines_of(json.out);
    ASSERT_EQ(text_lines.size(), 6u) << text.out;
    ASSERT_EQ(total_lines.size(), text_lines.size());
    ASSERT_EQ(json_lines.size(), text_lines.size());
    for (std::size_t k = 0; k < text_lines.size(); ++k) {
        SCOPED_TRACE(text_lines[k]);
        const std::vector<long long> shown = numbers_of_line(text_lines[k]);
        EXPECT_EQ(std::stoll(total_lines[k]), shown.back());
        std::vector<long long> dice_and_total = numbers_of_json(json_lines[k]);
        // The line shows constants too: only its dice and total are compared.
        std::vector<long long> expected = shown;
        if (k == 3) expected.erase(expected.end() - 2);  // the 3 of 2d6!+3
        EXPECT_EQ(dice_and_total, expected) << json_lines[k];
    }
    EXPECT_NE(json_lines[1].find("\"etat\": \"ecarte\""), std::string::npos) << "4d6kh3 drops a die";
    EXPECT_NE(json_lines[5].find("\"libelle\": \"attaque\""), std::string::npos);
    EXPECT_NE(json_lines[4].find("\"succes\": true"), std::string::npos);
}

// A formula in a message shows its control bytes escaped, never raw.
TEST_F(lancer_command_line, messages_escape_control_bytes) {
    const struct {
        std::string formula;
        std::string shown;
    } cases[] = {
        {"3d6\x1b[31m", "3d6\\e[31m\" refus" + e_acute + "e en position 4"},
        {"1d6\r", "1d6\\r\" refus" + e_acute + "e en position 4"},
        {"2d\x01", "2d\\x01\" refus" + e_acute + "e en position 3"},
        {"1d20 # \x1b]0;titre\x07", "1d20 # \\e]0;titre\\x07\" refus" + e_acute + "e en position 8"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.shown);
        const piped_result r = run({c.formula});
        EXPECT_TRUE(r.status.ok(2)) << describe(r.status);
        EXPECT_NE(r.err.find(c.shown), std::string::npos) << r.err;
        EXPECT_EQ(std::count_if(r.err.begin(), r.err.end(),
                                [](char ch) { return ch != '\n' && static_cast<unsigned char>(ch) < 0x20; }),
                  0)
            << r.err;
    }
}

// Runs started together draw from the system's entropy: no two alike.
TEST_F(lancer_command_line, parallel_starts_never_repeat) {
    const piped_result r = run_piped(
        {"/bin/sh", "-c", "i=0; while [ $i -lt 400 ]; do \"$0\" 4d1000000 & i=$((i+1)); done; wait", LANCER_PATH}, "",
        opts, 120s);
    EXPECT_TRUE(r.status.ok()) << describe(r.status) << r.err;
    std::vector<std::string> lines = lines_of(r.out);
    ASSERT_EQ(lines.size(), 400u);
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(std::adjacent_find(lines.begin(), lines.end()), lines.end()) << "two runs rolled the same dice";
}

// The exact law: a chart within 80 columns, or JSON for scripts.
TEST_F(lancer_command_line, stats_give_the_exact_law) {
    const piped_result chart = run({"--stats", "4d6kh3", "1000d6"});
    EXPECT_TRUE(chart.status.ok()) << describe(chart.status) << chart.err;
    EXPECT_EQ(chart.out.rfind("4d6kh3 : loi exacte\nmoyenne 12,24 ; " + e_acute +
                                  "cart type 2,85 ; minimum 3 ; maximum 18 ; m" + e_acute + "diane 12\n",
                              0),
              0u)
        << chart.out;
    EXPECT_NE(chart.out.find("\n   13   13,27 %     48,77 %  ####"), std::string::npos) << chart.out;
    EXPECT_NE(chart.out.find("1000d6 : loi exacte\nmoyenne 3500,00 ; "), std::string::npos) << chart.out;
    for (const std::string &line : lines_of(chart.out)) {
        // Characters, not bytes: the accented letters take two.
        const auto accents = static_cast<std::size_t>(std::count(line.begin(), line.end(), '\xc3'));
        EXPECT_LE(line.size() - accents, 80u) << line;
    }
    EXPECT_LE(lines_of(chart.out).size(), 2u * (3 + 40)) << "long laws grouped into ranges";

    const piped_result json = run({"--stats", "--json", "2d6"});
    EXPECT_TRUE(json.status.ok()) << describe(json.status) << json.err;
    EXPECT_EQ(json.out.rfind(
                  "{\"version\": 1, \"formule\": \"2d6\", \"libelle\": \"\", \"moyenne\": 7, \"ecart_type\": 2.41", 0),
              0u)
        << json.out;
    EXPECT_NE(json.out.find("\"min\": 2, \"max\": 12, \"mediane\": 7, \"loi\": [[2, 0.027777777777777"),
              std::string::npos)
        << json.out;
    EXPECT_NE(json.out.find("[7, 0.16666666666666"), std::string::npos) << json.out;

    const piped_result refused = run({"--stats", "1d1000000*1d1000000"});
    EXPECT_TRUE(refused.status.ok(2)) << describe(refused.status);
    EXPECT_NE(refused.err.find("loi trop grande"), std::string::npos) << refused.err;
}

// ---------------------------------------------------------------------------
// Typed in a terminal.
// ---------------------------------------------------------------------------

class lancer_typed : public typed_session {
protected:
    lancer_typed() : typed_session{lancer({"--graine", "42"})} {}
};

TEST_F(lancer_typed, rolls_describes_recalls_reports_and_quits) {
    ASSERT_TRUE(p.wait_for("< q permet de quitter le programme. >")) << p.output();
    ASSERT_TRUE(p.wait_for("> "));

    // 1d20+5 on the unshifted top row: & d é à, then + (Shift and =) and
    // 5 (Shift and the "(" key, which alone gives "(").
    type("&d\xc3\xa9\xc3\xa0+5\r", "1d20+5\r\n1d20+5 : 2 + 5 = 7\r\n> ");

    // m in front: the formula's exact law, nothing rolled.
    type("m\"d6\r",
         "m3d6\r\n3d6 : loi exacte\r\nmoyenne 10,50 ; \xc3\xa9"
         "cart type 2,96 ; minimum 3 ; maximum 18 ; m\xc3\xa9"
         "diane 10\r\n");
    ASSERT_TRUE(p.wait_for("   18    0,46 %      0,46 %  ##")) << p.output();
    ASSERT_TRUE(p.wait_for("> "));

    // 3d: a caret under the fault, the message, then the pause.
    type("\"d\r", "3d\r\n    ^\r\nErreur : nombre de faces, % ou F attendu apr" + e_grave + "s d...");
    ASSERT_TRUE(p.wait_cooked());
    p.write("\r");
    ASSERT_TRUE(p.wait_for("> "));

    // Up twice brings back m3d6.
    type("\x1b[A", "3d");
    type("\x1b[A", "m3d6");
    type("\r", "3d6 : loi exacte\r\n");
    ASSERT_TRUE(p.wait_for("> "));

    // The next roll goes on from the same generator.
    type("'d6\r", "4d6\r\n4d6 : 3 5 6 6 = 20\r\n> ");

    type("\r", "Rien \xc3\xa0 lancer.\r\n> ");

    // A law too large to work out: its bounds and mean instead.
    type("m&d&000000*&d&000000\r",
         "1d1000000*1d1000000 : loi trop grande pour \xc3\xaatre calcul\xc3\xa9"
         "e exactement ; "
         "minimum 1, moyenne 250000500000,25, maximum 1000000000000\r\n> ");

    ASSERT_TRUE(p.wait_raw());
    p.write("q\r");
    const exit_info e = p.finish();
    EXPECT_TRUE(e.ok()) << describe(e) << p.output();
    EXPECT_EQ((p.settings().c_lflag & ICANON), static_cast<tcflag_t>(ICANON)) << "terminal left raw";
}

// Formulas given to the session (with --fenetre, or after the window
// keyword, which passes it on to the program started again) are rolled in
// the window, which then stays open for the next ones instead of closing on
// the rolls.  With no graphical display the keyword's window cannot open:
// the program starts again directly, in the same terminal, the same way.
TEST(lancer_session, rolls_the_formulas_given_then_reads_typed_ones) {
    const struct {
        const char *what;
        strings args;
    } cases[] = {
        {"--fenetre", {"--graine", "7", "--fenetre", "3d6+2"}},
        {"swxterm, no display", {"swxterm", "--graine", "7", "3d6+2"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        spawn_options opts;
        opts.unset_env = {"DISPLAY", "WAYLAND_DISPLAY"};
        pty_process p{lancer(c.args), opts};
        ASSERT_TRUE(p.wait_for("< q permet de quitter le programme. >")) << p.output();
        ASSERT_TRUE(p.wait_for("3d6+2 : [5 2 6] + 2 = 15\r\n> ")) << p.output();
        // The formula given is in the history: Up brings it back.
        ASSERT_TRUE(p.wait_raw()) << p.output();
        p.take_output();
        p.write("\x1b[A");
        ASSERT_TRUE(p.wait_for("3d6+2")) << p.output();
        p.write("\r");
        ASSERT_TRUE(p.wait_for("\r\n3d6+2 : [")) << p.output();
        ASSERT_TRUE(p.wait_for("\r\n> ")) << p.output();
        ASSERT_TRUE(p.wait_raw()) << p.output();
        p.write("q\r");
        const exit_info e = p.finish();
        EXPECT_TRUE(e.ok()) << describe(e) << p.output();
    }
}

// A line typed at an error's dots is taken by the pause as a whole: no
// part of it comes back as the next entry, which starts empty.
TEST_F(lancer_typed, line_typed_at_the_pause_is_dropped) {
    ASSERT_NO_FATAL_FAILURE(drops_the_line_typed_at_the_pause(
        "\"d\r", "Erreur : nombre de faces, % ou F attendu apr" + e_grave + "s d...", "Rien \xc3\xa0 lancer."));  // 3d
    // The session goes on from the same generator.
    type("&d\xc3\xa9\xc3\xa0+5\r", "1d20+5\r\n1d20+5 : 2 + 5 = 7\r\n> ");
    ASSERT_TRUE(p.wait_raw());
    p.write("q\r");
    EXPECT_TRUE(p.finish().ok());
}

// Nothing typed over an error's pause is lost or joined to the next line.
TEST_F(lancer_typed, keys_typed_ahead_over_the_pause_are_kept) {
    ASSERT_NO_FATAL_FAILURE(keeps_what_follows_the_enter_at_the_pause(
        "3d", "Erreur : nombre de faces, % ou F attendu apr" + e_grave + "s d...", {"12", "12 : 12 = 12"},
        {"3*4", "3*4 : 3 * 4 = 12"}, {"8/2", "8/2 : 8 / 2 = 4"}));
    ASSERT_TRUE(p.wait_raw());
    p.write("q\r");
    EXPECT_TRUE(p.finish().ok());
}

// A session typed at a terminal whose output goes to a full disk or is
// closed (no display: the program runs where it is): q ends it with status
// 1, and the loss is said on standard error, the terminal.
TEST(lancer_session_output, quit_after_lost_rolls_says_so_with_status_1) {
    for (const auto where : {stream_to::dev_full, stream_to::closed}) {
        SCOPED_TRACE(where == stream_to::dev_full ? "output to /dev/full" : "output closed");
        spawn_options opts;
        opts.unset_env = {"DISPLAY", "WAYLAND_DISPLAY", "TOOLKIT_RELANCE"};
        opts.out = where;
        pty_process p(lancer({"--graine", "42"}), opts);
        ASSERT_TRUE(p.wait_raw()) << p.output();
        // Nothing shows on the terminal to wait for: a formula and q in one go.
        p.write("m3d6\rq\r");
        const exit_info e = p.finish();
        EXPECT_TRUE(e.ok(1)) << describe(e) << p.output();
        EXPECT_EQ(p.output(), "lancer : " + e_acute + "criture impossible sur la sortie : " +
                                  (where == stream_to::dev_full ? std::string{"plus de place sur le disque"}
                                                                : "descripteur ferm" + e_acute + " ou inutilisable") +
                                  "\r\n");
    }
}

TEST_F(lancer_typed, keys_the_formula_mode_refuses_ring_and_never_reach_the_formula) {
    ASSERT_TRUE(p.wait_for("> "));
    // "?" and ";" are no signs of the notation: a bell each, and what is
    // rolled is 4d6 as shown.
    type("'d?6;\r", "4d\a6\a\r\n4d6 : ");
    ASSERT_TRUE(p.wait_raw());
    p.write("Q\r");
    EXPECT_TRUE(p.finish().ok());
}

// Every sign of the notation, each typed as an AZERTY keyboard gives it
// without Shift where it can: the top row for digits (& é " ' è _ ç à),
// "(" and "-" for themselves (5 and 6 with Shift), ":" for "/", "ù" for
// "%", "=" for itself and Shift for "+", the dead "^" then a blank for "^",
// AltGr for "#"; and a label after it, accents included.
TEST_F(lancer_typed, the_whole_notation_typed_as_the_keyboard_gives_it) {
    ASSERT_TRUE(p.wait_for("> "));
    const std::string keys =
        "\xc3\xa9x(&d6!p>=5+&d\xc3\xa9\xc3\xa0kh)*\xc3\xa9:^\"-'d6min\xc3\xa9max5+&\xc3\xa0"
        "d&\xc3\xa0>=_f&"
        "+6d6=6+6d6<\"+&d\xc3\xb9ro&+\"d6dl+\xc3\xa9"
        "dF!!+&d6r&-(\xc3\xa8"
        ") # \xc3\xa9p\xc3\xa9"
        "e\r";
    const std::string typed =
        "(1d6!p>=5+1d20kh)*2/^3-4d6min2max5+10d10>=8f1+6d6=6+6d6<3+1d%ro1+3d6dl+2df!!+1d6r1-(7) # \xc3\xa9p\xc3\xa9"
        "e";
    type(keys, "2x" + typed + "\r\n" + typed + " : (");
    ASSERT_TRUE(p.wait_for("\r\n" + typed + " : (")) << p.output();  // twice: 2x
    ASSERT_TRUE(p.wait_for(" succ\xc3\xa8s\r\n> ")) << p.output();
    EXPECT_EQ(p.output().find("Erreur"), std::string::npos) << p.output();
    ASSERT_TRUE(p.wait_raw());
    p.write("q\r");
    EXPECT_TRUE(p.finish().ok());
}

// ---------------------------------------------------------------------------
// The same in a tmux pane, a server of the test's own.
// ---------------------------------------------------------------------------

class lancer_tmux : public ::testing::Test {
protected:
    temp_dir dir{"lancer-tmux"};
    std::string socket = (dir.path() / "tmux.sock").string();

    piped_result tmux(const strings &args) {
        strings argv{"tmux", "-S", socket};
        argv.insert(argv.end(), args.begin(), args.end());
        return run_piped(argv, "", {}, 10s);
    }
    std::string pane() { return tmux({"capture-pane", "-p", "-t", "lancer"}).out; }

    // Polls until ready(), for at most 20 s.
    template <class F>
    static bool eventually(F ready) {
        for (int i = 0; i < 800; ++i) {
            if (ready()) return true;
            usleep(25000);
        }
        return false;
    }
    bool pane_shows(const std::string &text) {
        return eventually([&] { return pane().find(text) != std::string::npos; });
    }
    // The pane's terminal in raw mode: the editor waits for a key.  Keys
    // sent earlier would meet the terminal's ordinary settings (Enter made
    // a line feed), as they would for a player typing then.
    bool pane_waits() {
        const std::string tty = tmux({"display-message", "-p", "-t", "lancer", "#{pane_tty}"}).out;
        const int fd = open(tty.substr(0, tty.find('\n')).c_str(), O_RDWR | O_NOCTTY);
        if (fd < 0) return false;
        const bool raw = eventually([&] {
            termios t{};
            return tcgetattr(fd, &t) == 0 && (t.c_lflag & ICANON) == 0;
        });
        close(fd);
        return raw;
    }
    int cursor_column() {
        const std::string x = tmux({"display-message", "-p", "-t", "lancer", "#{cursor_x}"}).out;
        return x.empty() ? -1 : std::atoi(x.c_str());
    }
    // Types keys one by one after the prompt, as a player does: each once
    // the editor waits, and the next once its echo has moved the cursor.
    // (A key that reached the terminal between two reads of the editor
    // would meet the terminal's ordinary settings, Enter made a line feed.)
    void type(const strings &keys) {
        for (std::size_t k = 0; k < keys.size(); ++k) {
            ASSERT_TRUE(pane_waits()) << pane();
            tmux({"send-keys", "-t", "lancer", "-l", keys[k]});
            const int column = static_cast<int>(2 + k + 1);
            ASSERT_TRUE(eventually([&] { return cursor_column() == column; })) << keys[k] << "\n" << pane();
        }
        ASSERT_TRUE(pane_waits()) << pane();
        tmux({"send-keys", "-t", "lancer", "-l", "\r"});
    }
    void TearDown() override { tmux({"kill-server"}); }
};

TEST_F(lancer_tmux, a_player_rolls_in_a_tmux_pane) {
    if (run_piped({"sh", "-c", "command -v tmux"}, "", {}, 5s).out.empty()) GTEST_SKIP() << "tmux is not installed";
    // A shell in the pane reports how the program ended, and keeps the pane
    // (and the terminal tmux reads) open after it.
    ASSERT_TRUE(tmux({"-f", "/dev/null", "new-session", "-d", "-s", "lancer", "-x", "80", "-y", "24",
                      "'" + std::string{LANCER_PATH} + "' --graine 42; echo \"lancer-status=$?\"; exec sleep 60"})
                    .status.ok());
    type({"m", "\"", "d", "6"});
    ASSERT_TRUE(pane_shows("3d6 : loi exacte")) << pane();
    type({"&", "d", "\xc3\xa9", "\xc3\xa0", "+", "5"});
    ASSERT_TRUE(pane_shows("1d20+5 : 2 + 5 = 7")) << pane();
    type({"q"});
    ASSERT_TRUE(pane_shows("> q\nlancer-status=0\n")) << pane();
}

}  // namespace
