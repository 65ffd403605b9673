// SPDX-License-Identifier: MIT
// The French texts of system errors, and the check of a tool's output at
// its end through a real program whose output is a pipe, /dev/full or a
// closed descriptor.
#include "process.hpp"
#include "toolkit.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <string>
#include <thread>

namespace {

using testsupport::bin_path;
using testsupport::run_piped;
using testsupport::spawn_options;
using testsupport::stream_to;

// Each number maps to a fixed Latin-1 text, and one outside the table, including a negative one,
// gets "erreur système numéro" followed by the number in decimal, as 99999 and -3 show. 0 has a
// text of its own.
TEST(console_message_errno, common_numbers_have_their_french_text_in_latin1) {
    struct errno_case {
        int number;
        const char *text;
    };
    constexpr errno_case cases[] = {
        // clang-format off
        {ENOSPC, "plus de place sur le disque"},
        {EIO, "erreur d'entr\xe9" "e-sortie"},
        {EPIPE, "plus personne ne lit la sortie"},
        {EBADF, "descripteur ferm\xe9 ou inutilisable"},
        {EACCES, "permission refus\xe9" "e"},
        {EROFS, "syst\xe8me de fichiers en lecture seule"},
        {ENOENT, "fichier ou dossier introuvable"},
        {EDQUOT, "quota de disque d\xe9pass\xe9"},
        {EFBIG, "fichier trop gros"},
        {ENOMEM, "m\xe9moire insuffisante"},
        {EINTR, "appel interrompu par un signal"},
        {EAGAIN, "ressource momentan\xe9ment indisponible"},
        {ENOTDIR, "un \xe9l\xe9ment du chemin n'est pas un dossier"},
        {EISDIR, "c'est un dossier"},
        {EEXIST, "le fichier existe d\xe9j\xe0"},
        {ENXIO, "p\xe9riph\xe9rique absent"},
        {0, "aucune erreur"},
        {99999, "erreur syst\xe8me num\xe9ro 99999"},
        {-3, "erreur syst\xe8me num\xe9ro -3"},
        // clang-format on
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.number);
        // A value no call here would set, so the check after the call shows that message_errno
        // never changed errno, not even when it builds a numbered text.
        errno = 1234;
        EXPECT_STREQ(message_errno(c.number), c.text);
        EXPECT_EQ(errno, 1234);  // left as the caller had it
    }
}

// Numbers outside the table make message_errno build its text. The pointer taken here must still
// read 70001 after another thread built 70002, which requires one text buffer per thread rather
// than one shared by all.
TEST(console_message_errno, each_thread_keeps_its_own_text) {
    const char *mine = message_errno(70001);
    std::string other;
    // The text is copied into a std::string inside the thread, so the check after join does not
    // depend on that thread's buffer.
    std::thread t([&] { other = message_errno(70002); });
    t.join();
    EXPECT_STREQ(mine, "erreur syst\xe8me num\xe9ro 70001");
    EXPECT_EQ(other, "erreur syst\xe8me num\xe9ro 70002");
}

// sortie_driver writes its last argument and then runs the end-of-output check. A lost standard
// output gives status 1 and "name : écriture impossible sur la sortie : reason" in UTF-8 on
// standard error. The name "-" drops the "name : " prefix. If standard error fails too, only the
// status tells. A failing standard error alone leaves status 0 when the output arrived.
TEST(console_fin_sortie, a_lost_output_is_said_on_standard_error_with_status_1) {
    struct output_case {
        const char *what;
        stream_to out, err;
        const char *program;
        int status;
        std::string out_text, err_text;
    };
    const output_case cases[] = {
        // clang-format off
        {"delivered", stream_to::usual, stream_to::usual, "outil", 0, "r\xc3\xa9sultat\n", ""},
        {"disk full", stream_to::dev_full, stream_to::usual, "outil", 1, "",
         "outil : \xc3\xa9" "criture impossible sur la sortie : plus de place sur le disque\n"},
        {"closed", stream_to::closed, stream_to::usual, "outil", 1, "",
         "outil : \xc3\xa9" "criture impossible sur la sortie : descripteur ferm\xc3\xa9 ou inutilisable\n"},
        {"no name", stream_to::dev_full, stream_to::usual, "-", 1, "",
         "\xc3\xa9" "criture impossible sur la sortie : plus de place sur le disque\n"},
        {"standard error full as well: the status alone", stream_to::dev_full, stream_to::dev_full, "outil", 1,
         "", ""},
        {"standard error closed, output delivered", stream_to::usual, stream_to::closed, "outil", 0,
         "r\xc3\xa9sultat\n", ""},
        {"standard error full, output delivered", stream_to::usual, stream_to::dev_full, "outil", 0,
         "r\xc3\xa9sultat\n", ""},
        // clang-format on
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        spawn_options opts;
        opts.out = c.out;
        opts.err = c.err;
        // Empty input: the driver reads nothing, and only where out and err go changes from case
        // to case.
        const auto r = run_piped({bin_path("sortie_driver"), c.program, "r\xc3\xa9sultat\n"}, "", opts);
        EXPECT_TRUE(r.status.ok(c.status)) << testsupport::describe(r.status);
        EXPECT_EQ(r.out, c.out_text);
        EXPECT_EQ(r.err, c.err_text);
    }
}

// A program started with its output closed gives no file it opens the
// output's number: its results never land in that file, and their loss is
// said as for any closed output.
TEST(console_fin_sortie, a_closed_output_is_never_a_file_the_program_opens) {
    // mkdtemp rewrites the XXXXXX in place, so the name must sit in a writable array.
    char folder[] = "/tmp/sortie-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string file = std::string{folder} + "/donnees";
    spawn_options opts;
    opts.out = stream_to::closed;
    // Given a file path, the driver opens that file, writes "fd N" with the descriptor it received
    // on standard error, then writes its result to standard output.
    const auto r = run_piped({bin_path("sortie_driver"), "outil", "r\xc3\xa9sultat\n", file}, "", opts);
    EXPECT_TRUE(r.status.ok(1)) << testsupport::describe(r.status);
    ASSERT_TRUE(r.err.starts_with("fd ")) << r.err;
    // N of 3 or more shows that descriptor 1, left closed at the start, was not handed to the
    // file.
    EXPECT_GE(std::atoi(r.err.c_str() + 3), 3) << r.err;
    EXPECT_TRUE(
        r.err.ends_with("\noutil : \xc3\xa9"
                        "criture impossible sur la sortie : descripteur ferm\xc3\xa9 "
                        "ou inutilisable\n"))
        << r.err;
    // The driver created the file, so it must open, and reading EOF at once proves the result
    // never reached it.
    std::FILE *f = std::fopen(file.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(std::fgetc(f), EOF) << "the results went into the file";
    std::fclose(f);
    // The file goes first, because rmdir only removes an empty folder.
    std::remove(file.c_str());
    rmdir(folder);
}

}  // namespace
