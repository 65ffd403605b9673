// SPDX-License-Identifier: MIT
// The calculator program end to end, as a player uses it in a terminal:
// AZERTY keys without Shift, an error and its pause, a recall with Up, an
// empty line, q; values that are also the toolkit's sentinels, values beyond
// the float range, and a formula typed at an error's pause.
#include "typed_session.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace testsupport;

class calculette_session : public typed_session {
protected:
    calculette_session() : typed_session{{CALCULETTE_PATH}} {}
};

TEST_F(calculette_session, formulas_error_recall_empty_line_and_quit) {
    ASSERT_TRUE(p.wait_for("< q permet de quitter le programme. >")) << p.output();
    ASSERT_TRUE(p.wait_for("> "));

    // 2*(3+4) typed on the unshifted top row: é * ( " = ' )
    type("\xc3\xa9*(\"=')\r", "= 14\r\n> ");
    EXPECT_NE(p.output().find("2*(3+4)"), std::string::npos) << "echo: " << p.output();

    // 1:0 is 1/0: the French message, then the pause waits for Enter.
    type("&:\xc3\xa0\r", "Erreur: Division par 0 !!!\r\n...");
    ASSERT_TRUE(p.wait_cooked());
    p.write("\r");
    ASSERT_TRUE(p.wait_for("> "));

    // Up twice brings back the first formula.
    type("\x1b[A", "1/0");
    type("\x1b[A", "2*(3+4)");
    type("\r", "= 14\r\n> ");

    type("\r", "Rien \xc3\xa0 calculer.\r\n> ");

    ASSERT_TRUE(p.wait_raw());
    p.write("q\r");
    const exit_info e = p.finish();
    EXPECT_TRUE(e.ok()) << describe(e) << p.output();
    EXPECT_EQ((p.settings().c_lflag & ICANON), static_cast<tcflag_t>(ICANON)) << "terminal left raw";
}

TEST_F(calculette_session, shows_single_precision_results_in_full) {
    ASSERT_TRUE(p.wait_for("> "));
    type("0.1+0.2\r", "= 0.3\r\n");
    type("&:\"\r", "= 0.33333334\r\n");
    type("16777216+1\r", "= 16777216\r\n");
    ASSERT_TRUE(p.wait_raw());
    p.write("Q\r");
    EXPECT_TRUE(p.finish().ok());
}

// The introduction fits its own 80-column window without wrapping: 79
// characters at most, counted as the terminal shows them.
TEST_F(calculette_session, introduction_fits_one_line) {
    ASSERT_TRUE(p.wait_for("> ")) << p.output();
    const std::string &out = p.output();
    const std::size_t start = out.find("Formule sans Maj");
    ASSERT_NE(start, std::string::npos) << out;
    const std::size_t end = out.find("\r\n", start);
    ASSERT_NE(end, std::string::npos) << out;
    std::size_t shown = 0;
    for (std::size_t i = start; i < end; ++i) shown += (static_cast<unsigned char>(out[i]) & 0xC0) != 0x80;
    EXPECT_LE(shown, 79u) << out.substr(start, end - start);
    EXPECT_EQ(out.substr(start, end - start),
              "Formule sans Maj, puis Entr\xc3\xa9"
              "e ; les fl\xc3\xa8"
              "ches rappellent les pr\xc3\xa9"
              "c\xc3\xa9"
              "dentes.");
    ASSERT_TRUE(p.wait_raw());
    p.write("q\r");
    EXPECT_TRUE(p.finish().ok());
}

// Every value shows as a value, the toolkit's sentinel numbers included;
// only an empty line answers that there is nothing to work out; a result
// beyond the float range is said in French.
TEST_F(calculette_session, every_value_shows_as_a_value) {
    const std::string forty_nines(40, '9');
    const struct {
        std::string keys;
        std::string reply;
    } cases[] = {
        {"1000000+111111\r", "= 1111111\r\n> "},
        {"12345678\r", "= 12345678\r\n> "},
        {"-12345678\r", "= -12345678\r\n> "},
        {"1111111\r", "= 1111111\r\n> "},
        {"0\r", "= 0\r\n> "},
        {"\r", "Rien \xc3\xa0 calculer.\r\n> "},
        {forty_nines + "\r",
         "R\xc3\xa9sultat hors de port\xc3\xa9"
         "e : plus de 3.4e38.\r\n> "},
        {"-" + forty_nines + "*2\r",
         "R\xc3\xa9sultat hors de port\xc3\xa9"
         "e : moins de -3.4e38.\r\n> "},
        {forty_nines + "-" + forty_nines + "\r",
         "R\xc3\xa9sultat ind\xc3\xa9termin\xc3\xa9 : un nombre ou un calcul d\xc3\xa9passe 3.4e38.\r\n> "},
    };
    ASSERT_TRUE(p.wait_for("> ")) << p.output();
    for (const auto &c : cases) {
        type(c.keys, c.reply);
        // The echo of the line, then the reply and nothing else.
        std::string echo = c.keys.substr(0, c.keys.size() - 1);
        EXPECT_EQ(p.output(), echo + "\r\n" + c.reply);
    }
    ASSERT_TRUE(p.wait_raw());
    p.write("q\r");
    EXPECT_TRUE(p.finish().ok());
}

// A formula typed at an error's dots is taken by the pause as a whole: no
// part of it comes back as the next entry, which starts empty.
TEST_F(calculette_session, line_typed_at_the_pause_is_dropped) {
    ASSERT_NO_FATAL_FAILURE(drops_the_line_typed_at_the_pause("&:\xc3\xa0\r", "Erreur: Division par 0 !!!\r\n...",
                                                              "Rien \xc3\xa0 calculer."));  // 1/0
    // The session goes on as before.
    type("\xc3\xa9*\"\r", "= 6\r\n> ");
    ASSERT_TRUE(p.wait_raw());
    p.write("q\r");
    EXPECT_TRUE(p.finish().ok());
}

// Nothing typed over an error's pause is lost or joined to the next line.
TEST_F(calculette_session, keys_typed_ahead_over_the_pause_are_kept) {
    ASSERT_NO_FATAL_FAILURE(keeps_what_follows_the_enter_at_the_pause("1/0", "Erreur: Division par 0 !!!\r\n...",
                                                                      {"2+2", "= 4"}, {"3+3", "= 6"}, {"4+4", "= 8"}));
    ASSERT_TRUE(p.wait_raw());
    p.write("q\r");
    EXPECT_TRUE(p.finish().ok());
}

// The other errors keep their messages and their pause.
TEST_F(calculette_session, errors_show_their_message_and_pause) {
    const struct {
        std::string keys;
        std::string message;
    } cases[] = {
        {"(\xc3\xa9\r", "Erreur: 1 parenth\xc3\xa8ses ouvertes, 0 parenth\xc3\xa8ses fermees..."},  // (2
        {"\xc3\xa9=\r", "Erreur: expression incompl\xc3\xa8te..."},                                 // 2+
        {"\xc3\xa9(\")\r", "Erreur: op\xc3\xa9rateur manquant..."},                                 // 2(3)
    };
    ASSERT_TRUE(p.wait_for("> ")) << p.output();
    for (const auto &c : cases) {
        type(c.keys, c.message);
        ASSERT_TRUE(p.wait_cooked()) << p.output();
        p.write("\n");
        ASSERT_TRUE(p.wait_for("> ")) << p.output();
    }
    ASSERT_TRUE(p.wait_raw());
    p.write("q\r");
    EXPECT_TRUE(p.finish().ok());
}

}  // namespace

namespace {

using namespace testsupport;

// Formulas from a pipe: one answer per line, LF or CR LF, blanks ignored as
// the keyboard entry ignores them, errors answered on their own line, no
// banner, prompt or pause, status 0 at the end of the input.
TEST(calculette_lines, each_line_of_a_pipe_gets_its_answer) {
    struct lines_case {
        const char *what;
        std::string in, out;
    };
    const lines_case cases[] = {
        {"line feeds", "1+1\n2*3\n", "= 2\n= 6\n"},
        {"carriage return and line feed", "1+1\r\n2*3\r\n", "= 2\n= 6\n"},
        {"no line end at the end", "1+1\n2*3", "= 2\n= 6\n"},
        {"an empty line and blanks", "\n 2 * ( 3 + 4 )\t\n", "Rien \xc3\xa0 calculer.\n= 14\n"},
        {"errors answered in turn", "1/0\n(2\n2+\n7\n",
         "Erreur: Division par 0 !!!\nErreur: 1 parenth\xc3\xa8ses ouvertes, 0 parenth\xc3\xa8ses fermees\n"
         "Erreur: expression incompl\xc3\xa8te\n= 7\n"},
        {"q ends the run", "1+1\nq\n2+2\n", "= 2\n"},
        {"nothing at all", "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        spawn_options opts;
        opts.unset_env = {"DISPLAY", "WAYLAND_DISPLAY", "TOOLKIT_RELANCE"};
        // An empty input is still a pipe: run through a shell that gives one.
        const auto r = c.in.empty() ? run_piped({"/bin/sh", "-c", ": | \"$0\"", CALCULETTE_PATH}, "", opts)
                                    : run_piped({CALCULETTE_PATH}, c.in, opts);
        EXPECT_TRUE(r.status.ok()) << describe(r.status) << r.err;
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, "");
    }
}

// Answers that cannot be written are said, with status 1: from a pipe, and
// in a session typed at a terminal whose output goes to a full disk (the
// program cannot open a window without a display and runs where it is).
TEST(calculette_lines, lost_answers_are_said_with_status_1) {
    const std::string full =
        "calculette : \xc3\xa9"
        "criture impossible sur la sortie : plus de place sur le disque\n";
    const std::string closed =
        "calculette : \xc3\xa9"
        "criture impossible sur la sortie : descripteur ferm\xc3\xa9 ou inutilisable\n";
    spawn_options opts;
    opts.unset_env = {"DISPLAY", "WAYLAND_DISPLAY", "TOOLKIT_RELANCE"};
    {
        SCOPED_TRACE("pipe, output to /dev/full");
        opts.out = stream_to::dev_full;
        const auto r = run_piped({CALCULETTE_PATH}, "1+1\n2+2\n", opts);
        EXPECT_TRUE(r.status.ok(1)) << describe(r.status);
        EXPECT_EQ(r.err, full);
    }
    {
        SCOPED_TRACE("pipe, output closed");
        opts.out = stream_to::closed;
        const auto r = run_piped({CALCULETTE_PATH}, "1+1\n", opts);
        EXPECT_TRUE(r.status.ok(1)) << describe(r.status);
        EXPECT_EQ(r.err, closed);
    }
    {
        SCOPED_TRACE("pipe, standard error closed too: the status alone");
        opts.out = stream_to::dev_full;
        opts.err = stream_to::closed;
        const auto r = run_piped({CALCULETTE_PATH}, "1+1\n", opts);
        EXPECT_TRUE(r.status.ok(1)) << describe(r.status);
        opts.err = stream_to::usual;
    }
    for (const auto where : {stream_to::dev_full, stream_to::closed}) {
        SCOPED_TRACE(where == stream_to::dev_full ? "typed, output to /dev/full" : "typed, output closed");
        opts.out = where;
        pty_process p({CALCULETTE_PATH}, opts);
        ASSERT_TRUE(p.wait_raw()) << p.output();
        // Nothing shows on the terminal to wait for: a formula and q in one go.
        p.write("2+2\rq\r");
        const exit_info e = p.finish();
        EXPECT_TRUE(e.ok(1)) << describe(e) << p.output();
        std::string said = where == stream_to::dev_full ? full : closed;
        said.insert(said.size() - 1, "\r");
        EXPECT_EQ(p.output(), said);
    }
}

}  // namespace
