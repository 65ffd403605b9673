// SPDX-License-Identifier: MIT
// What the relaunch hands to xterm, to the other terminal programs and to
// the program started again directly, read from the plan that startxterm
// starts, without starting any process; and the command text run by real
// shells.
#include "console_support.hpp"
#include "detail/relaunch/xterm_plan.hpp"
#include "process.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace toolkit::detail;
using namespace testsupport;
using strings = std::vector<std::string>;

// Builds a plan with defaults for everything a test does not vary: colours "F0", a title, the
// current folder "/home/joueur" and an unknown executable. The string_views refer into argv, which
// lives for the whole call.
launch_plan plan_for(const strings &argv, std::string_view colours = "F0", std::string_view title = "Tirandelle",
                     std::optional<std::string> cwd = "/home/joueur", std::optional<std::string> exe = std::nullopt) {
    const std::vector<std::string_view> views(argv.begin(), argv.end());
    return plan_launch(
        {.argv = views, .title = title, .colours = colours, .cwd = std::move(cwd), .exe = std::move(exe)});
}

// Positions matter to the later tests: the title sits at index 4, the background at 6 and the
// foreground at 8. The command text is always the last argument. The direct restart keeps argv
// untouched.
TEST(console_plan, xterm_argument_list_for_the_dice_program) {
    const auto plan = plan_for({"/opt/jeux/prog", "x", "y"});
    ASSERT_EQ(plan.status, plan_status::ready);
    // The command text goes to /bin/sh as a word of its own: neither the
    // user's login shell nor a program path xterm might try.
    EXPECT_EQ(plan.xterm_args, (strings{"xterm", "-sb", "-rightbar", "-T", "Tirandelle", "-bg", "white", "-fg", "black",
                                        "-e", "/bin/sh", "-ec", "cd \"/opt/jeux\"; \"./prog\" x y"}));
    EXPECT_EQ(plan.command, plan.xterm_args.back());
    EXPECT_EQ(plan.title, "Tirandelle");
    EXPECT_EQ(plan.direct_args, (strings{"/opt/jeux/prog", "x", "y"}));
}

// Two hex digits, read without regard to case, pick names from one 16-entry table: the first gives
// the background and the second the foreground, so "19" gives navy on blue1. A colon splits at its
// first occurrence, so "a:b:c" gives "a" and "b:c". A bad digit affects only its own side, as in
// "X0". Without a colon and without two good digits, the whole text becomes the foreground name,
// and the background is left to xterm's default.
TEST(console_plan, colour_codes) {
    struct colour_case {
        const char *code, *bg, *fg;
    };
    const colour_case cases[] = {
        {"F0", "white", "black"},
        {"0F", "black", "white"},
        {"fa", "white", "green"},
        {"19", "navy", "blue1"},
        {"23", "green4", "cyan4"},
        {"45", "red4", "DarkMagenta"},
        {"67", "yellow4", "grey75"},
        {"8B", "grey50", "cyan1"},
        {"cD", "red1", "magenta1"},
        {"eE", "yellow1", "yellow1"},
        {"navy:yellow1", "navy", "yellow1"},
        {"a:b:c", "a", "b:c"},
        {":yellow1", "", "yellow1"},
        // Outside what the table or the colon form gives: xterm's own setting.
        {"X0", "XtDefaultBackground", "black"},
        {"0g", "black", "XtDefaultForeground"},
        {"navy", "XtDefaultBackground", "navy"},
        {"", "XtDefaultBackground", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        const auto plan = plan_for({"/opt/jeux/prog"}, c.code);
        ASSERT_EQ(plan.status, plan_status::ready);
        // Indexes 6 and 8 are the values following "-bg" and "-fg".
        EXPECT_EQ(plan.xterm_args.at(6), c.bg);
        EXPECT_EQ(plan.xterm_args.at(8), c.fg);
    }
}

// The code is cut to 99 bytes before it is split. "red:" plus 150 bytes keeps 99 bytes, of which 4
// are "red:", leaving 95 for the foreground.
TEST(console_plan, colour_names_are_cut_to_their_99_byte_buffers) {
    const std::string long_fg(150, 'x');
    auto names = colour_names("red:" + long_fg);
    EXPECT_EQ(names.background, "red");
    EXPECT_EQ(names.foreground, std::string(95, 'x'));  // 99 bytes of code, less "red:"
    // The ':' past the 99th byte is not seen.
    names = colour_names(std::string(120, 'a') + ":b");
    // With no colon inside the first 99 bytes, the text falls to the no-colon rule: xterm's
    // default background, and the whole cut text as the foreground.
    EXPECT_EQ(names.background, "XtDefaultBackground");
    EXPECT_EQ(names.foreground, std::string(99, 'a'));
}

// The full path comes from the executable when it is known. Otherwise it is the absolute argv[0],
// or the current folder joined with a relative argv[0]. Its folder, up to the last slash and "/"
// when that part is empty, is entered with cd, and "./name" then runs there. In these cases, a
// folder holding " or $ switches to single quotes. A lone ' stays inside double quotes, while $, `
// and ' together give single quotes with '\'' for each quote.
TEST(console_plan, program_folder_and_command_text) {
    struct where_case {
        const char *label;
        strings argv;
        std::optional<std::string> cwd, exe;
        const char *command;
        const char *full_path;
    };
    const where_case cases[] = {
        // clang-format off
        {"absolute path", {"/opt/jeux/prog", "x", "y"}, "/tmp", "/opt/jeux/prog",
         "cd \"/opt/jeux\"; \"./prog\" x y", "/opt/jeux/prog"},
        // argv[0] is the caller's choice: the executable itself is what runs.
        {"argv[0] naming another program", {"/usr/bin/id", "x"}, "/tmp", "/opt/jeux/prog",
         "cd \"/opt/jeux\"; \"./prog\" x", "/opt/jeux/prog"},
        {"argv[0] naming a program of the current folder", {"./id"}, "/tmp", "/opt/jeux/prog",
         "cd \"/opt/jeux\"; \"./prog\" ", "/opt/jeux/prog"},
        {"absolute path, executable unknown", {"/opt/jeux/prog", "x"}, "/tmp", std::nullopt,
         "cd \"/opt/jeux\"; \"./prog\" x", "/opt/jeux/prog"},
        {"no argument: one blank at the end", {"/opt/jeux/prog"}, "/tmp", std::nullopt,
         "cd \"/opt/jeux\"; \"./prog\" ", "/opt/jeux/prog"},
        {"./prog in the current folder, executable unknown", {"./prog", "x"}, "/opt/jeux", std::nullopt,
         "cd \"/opt/jeux\"; \"./prog\" x", "/opt/jeux/prog"},
        // The root folder: "cd \"\"" would leave the shell where xterm started.
        {"program in the root folder", {"/prog"}, "/tmp", std::nullopt, "cd \"/\"; \"./prog\" ", "/prog"},
        {"./prog started from the root folder", {"./prog"}, "/", std::nullopt, "cd \"/\"; \"./prog\" ", "/prog"},
        {"executable in the root folder", {"./prog"}, "/tmp", "/prog", "cd \"/\"; \"./prog\" ", "/prog"},
        {"found through the search path", {"prog", "x"}, "/tmp", "/usr/games/prog",
         "cd \"/usr/games\"; \"./prog\" x", "/usr/games/prog"},
        {"current folder unreadable", {"./prog"}, std::nullopt, "/opt/jeux/prog", "cd \"/opt/jeux\"; \"./prog\" ",
         "/opt/jeux/prog"},
        {"path through a subfolder", {"bin/prog"}, "/home/joueur", "/home/joueur/bin/prog",
         "cd \"/home/joueur/bin\"; \"./prog\" ", "/home/joueur/bin/prog"},
        {"ordinary argument bytes stand as they are", {"/opt/jeux/prog", "-v", "a_b.c/d:e=f,g+h", "2d6+3"},
         "/tmp", std::nullopt, "cd \"/opt/jeux\"; \"./prog\" -v a_b.c/d:e=f,g+h 2d6+3", "/opt/jeux/prog"},
        {"folder with blanks and accents stays in double quotes", {"/home/j\xe9r\xf4me/mes jeux/d\xe9s"}, "/tmp",
         std::nullopt, "cd \"/home/j\xe9r\xf4me/mes jeux\"; \"./d\xe9s\" ", "/home/j\xe9r\xf4me/mes jeux/d\xe9s"},
        {"folder with a double quote and $", {"/tmp/a\"b $(id)/prog"}, "/tmp", std::nullopt,
         "cd '/tmp/a\"b $(id)'; \"./prog\" ", "/tmp/a\"b $(id)/prog"},
        {"name with a single quote", {"/tmp/it's"}, "/tmp", std::nullopt, "cd \"/tmp\"; \"./it's\" ",
         "/tmp/it's"},
        {"name with $ and a backquote", {"/tmp/a$b`c'd"}, "/tmp", std::nullopt,
         "cd \"/tmp\"; './a$b`c'\\''d' ", "/tmp/a$b`c'd"},
        // clang-format on
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        const auto plan = plan_for(c.argv, "F0", "T", c.cwd, c.exe);
        ASSERT_EQ(plan.status, plan_status::ready);
        EXPECT_EQ(plan.command, c.command);
        ASSERT_FALSE(plan.direct_args.empty());
        // The direct restart swaps argv[0] for the full path and keeps the other arguments.
        EXPECT_EQ(plan.direct_args[0], c.full_path);
    }
}

// A bare name with no known executable would need the search path. A relative name needs the
// current folder. An empty argv names no program at all.
TEST(console_plan, no_program_location_gives_no_plan) {
    EXPECT_EQ(plan_for({"prog"}, "F0", "T", "/tmp", std::nullopt).status, plan_status::no_program);
    EXPECT_EQ(plan_for({"./prog"}, "F0", "T", std::nullopt, std::nullopt).status, plan_status::no_program);
    EXPECT_EQ(plan_for({}, "F0", "T").status, plan_status::no_program);
}

// Only an exact, case-sensitive "swxterm" in first place is dropped, and only once, so
// {"swxterm","swxterm"} passes one on. The rest is joined by blanks after "./prog ", whose blank
// stays even when nothing follows it.
TEST(console_plan, keyword_only_as_exact_first_argument) {
    struct keyword_case {
        strings args;  // after the program path
        const char *tail;
        strings passed;
    };
    const keyword_case cases[] = {
        {{}, "", {}},
        {{"swxterm"}, "", {}},
        {{"swxterm", "a", "b"}, "a b", {"a", "b"}},
        {{"swxterm2", "a"}, "swxterm2 a", {"swxterm2", "a"}},
        {{"SWXTERM"}, "SWXTERM", {"SWXTERM"}},
        {{"swxter"}, "swxter", {"swxter"}},
        {{"a", "swxterm"}, "a swxterm", {"a", "swxterm"}},
        {{"swxterm", "swxterm"}, "swxterm", {"swxterm"}},
    };
    for (const auto &c : cases) {
        strings argv{"/opt/jeux/prog"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(c.tail);
        const auto plan = plan_for(argv);
        ASSERT_EQ(plan.status, plan_status::ready);
        EXPECT_EQ(plan.command, std::string{"cd \"/opt/jeux\"; \"./prog\" "} + c.tail);
        strings direct{"/opt/jeux/prog"};
        direct.insert(direct.end(), c.passed.begin(), c.passed.end());
        EXPECT_EQ(plan.direct_args, direct);
    }
}

// Counting stops at argc or at the first null entry, whichever comes first. Here the null at index
// 2 caps the count at 2 even when argc is 4, and a null argv gives an empty list.
TEST(console_plan, argument_list_stops_at_argc_or_a_null_entry) {
    const char *argv[] = {"/p", "a", nullptr, "b"};
    EXPECT_EQ(argument_list(4, argv).size(), 2u);
    EXPECT_EQ(argument_list(1, argv).size(), 1u);
    EXPECT_TRUE(argument_list(0, argv).empty());
    EXPECT_TRUE(argument_list(2, nullptr).empty());
}

// Words of plain bytes stay bare. Any other word is wrapped in single quotes, with each ' written
// as '\''. A lone ' becomes \' with no empty quotes around it, and "" becomes ''. A leading '='
// forces quotes while "a=x" stays bare, and bytes above 127 are quoted.
TEST(console_plan, unsafe_arguments_are_quoted_word_by_word) {
    struct word_case {
        const char *arg, *word;
    };
    const word_case cases[] = {
        {"x", "x"},
        {"", "''"},
        {"a b", "'a b'"},
        {";rm -rf ~", "';rm -rf ~'"},
        {"$(id)", "'$(id)'"},
        {"it's", "'it'\\''s'"},
        {"'", "\\'"},
        {"a\\b", "'a\\b'"},
        {"!#:0", "'!#:0'"},
        {"a\nb", "'a\nb'"},
        {"say \"hi\"", "'say \"hi\"'"},
        {"=x", "'=x'"},
        {"a=x", "a=x"},
        {"\xe9t\xe9", "'\xe9t\xe9'"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arg);
        EXPECT_EQ(shell_word(c.arg), c.word);
    }
}

// Text that is not already UTF-8 is read as Latin-1 and converted, then cut to at most 254 bytes
// at a letter boundary. "t" plus 200 é makes 401 bytes. 1 + 126×2 = 253, and one more é would
// reach 255, so 126 é remain.
TEST(console_plan, window_title_is_converted_and_cut_between_letters) {
    struct title_case {
        const char *label;
        std::string title, shown;
    };
    const title_case cases[] = {
        // clang-format off
        {"plain", "Tirandelle", "Tirandelle"},
        {"Latin-1 accents", "D\xe9s \xe0 jouer", "D\xc3\xa9s \xc3\xa0 jouer"},
        {"already UTF-8", "D\xc3\xa9s", "D\xc3\xa9s"},
        {"254 bytes fit", std::string(254, 't'), std::string(254, 't')},
        {"300 bytes cut to 254", std::string(300, 't'), std::string(254, 't')},
        {"never half a letter", "t" + std::string(200, '\xe9'), "t" + [] {
             // Builds the expected 253 bytes: "t" followed by 126 two-byte é.
             std::string s;
             for (int i = 0; i < 126; ++i) s += "\xc3\xa9";
             return s;
         }()},
        // clang-format on
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        const auto plan = plan_for({"/opt/jeux/prog"}, "F0", c.title);
        ASSERT_EQ(plan.status, plan_status::ready);
        EXPECT_EQ(plan.title, c.shown);
        EXPECT_EQ(plan.xterm_args.at(4), c.shown);
    }
}

// Pass-through joins the arguments with blanks: 1023+1+1023 = 2047 passes and 2048 is refused. A
// leading "swxterm" is dropped before this count, so 2047 bytes after it still fit.
TEST(console_plan, texts_past_their_capacity_are_refused) {
    // Pass-through text: the arguments joined by blanks, at most 2047 bytes.
    EXPECT_EQ(plan_for({"/p", std::string(1023, 'a'), std::string(1023, 'b')}).status, plan_status::ready);
    EXPECT_EQ(plan_for({"/p", std::string(1024, 'a'), std::string(1023, 'b')}).status, plan_status::too_long);
    EXPECT_EQ(plan_for({"/p", "swxterm", std::string(2047, 'a')}).status, plan_status::ready);
    EXPECT_EQ(plan_for({"/p", "swxterm", std::string(2048, 'a')}).status, plan_status::too_long);
    // Program path and folder: 4095 bytes.
    EXPECT_EQ(plan_for({"/" + std::string(4095, 'd')}).status, plan_status::too_long);
    EXPECT_EQ(plan_for({"./prog"}, "F0", "T", "/" + std::string(4100, 'd')).status, plan_status::too_long);
    // Command text: 4095 bytes, quoting included.
    const std::string folder = "/" + std::string(3000, 'd');
    // About 4014 bytes: cd with the quoted 3001-byte folder, then "./p" and 1000 bare a's. 1000
    // single quotes each take several bytes once quoted, which pushes the command text past 4095.
    EXPECT_EQ(plan_for({folder + "/p", std::string(1000, 'a')}).status, plan_status::ready);
    EXPECT_EQ(plan_for({folder + "/p", std::string(1000, '\'')}).status, plan_status::too_long);
}

// The command text run the way the window runs it, by /bin/sh -ec, and by
// the other shells that serve as /bin/sh on some systems: every argument
// arrives as it was given, in the program's folder, and nothing in the
// arguments or the folder name runs.
TEST(console_plan, command_text_through_real_shells_keeps_every_argument) {
    // The folder name carries quotes, $, backquotes, a $(touch INJ0), a backslash, history
    // characters and a newline. The relaunch driver copied in as "mon prog" records its folder and
    // its arguments, so the test can compare them byte by byte.
    console_test::temp_dir dir;
    const std::string folder = dir / "mes \"jeux\" l'\xe9t\xe9 $HOME `id` $(touch INJ0); x\\y !z !#:0 \n";
    console_test::fs::create_directories(folder);
    console_test::fs::copy_file(bin_path("console_relaunch_driver"), folder + "/mon prog");
    const strings args{"a b",         "it's",         "say \"hi\"",  "$HOME",    "$(touch INJ1)",
                       ";touch INJ2", "`touch INJ3`", "back\\slash", "",         "=x",
                       "tab\there",   "line\nbreak",  "\xe9t\xe9",   "-v",       "*",
                       "~",           "a|touch INJ4", "&&",          "#comment", "{a,b}",
                       "!",           "!#",           "!!",          "^x^y",     "a';touch INJ5;'b",
                       "!#:4",        "\xff\xfe\x80", "--",          "%1",       "\\"};
    strings argv{folder + "/mon prog"};
    argv.insert(argv.end(), args.begin(), args.end());
    const auto plan = plan_for(argv, "F0", "T", "/tmp", folder + "/mon prog");
    ASSERT_EQ(plan.status, plan_status::ready);

    // A shell given without a leading '/' is skipped when it is not on PATH. /bin/sh always runs.
    const strings shells[] = {
        // clang-format off
        {"/bin/sh", "-ec"}, {"dash", "-ec"}, {"bash", "--posix", "-ec"}, {"ksh", "-ec"},
        {"zsh", "--emulate", "sh", "-ec"}, {"busybox", "sh", "-ec"},
        // clang-format on
    };
    for (const auto &shell : shells) {
        SCOPED_TRACE(shell[0]);
        if (!shell[0].starts_with('/') && !console_test::find_on_path(shell[0])) continue;
        const std::string record = dir / "record";
        spawn_options opts;
        opts.env = {{"CONSOLE_DRIVER_PLAIN", "1"}, {"CONSOLE_DRIVER_RECORD", record}};
        // The shell starts in dir, so any injected touch, or a "./mon prog" looked up in the wrong
        // place, would land in dir or in the folder. The test checks both.
        opts.cwd = dir.path().string();
        strings run = shell;
        run.push_back(plan.command);
        const auto res = run_piped(run, "", opts, 5s);
        ASSERT_TRUE(res.status.ok()) << describe(res.status) << res.err;
        // One record per run: a second one would mean the program ran twice.
        const auto runs = console_test::read_records(record);
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(runs[0].cwd, folder);
        ASSERT_EQ(runs[0].argv.size(), args.size() + 1);
        EXPECT_EQ(runs[0].argv[0], "./mon prog");
        for (std::size_t i = 0; i < args.size(); ++i) EXPECT_EQ(runs[0].argv[i + 1], args[i]) << "argument " << i;
        for (const char *injected : {"INJ0", "INJ1", "INJ2", "INJ3", "INJ4", "INJ5"}) {
            EXPECT_FALSE(console_test::fs::exists(dir / injected)) << injected;
            EXPECT_FALSE(console_test::fs::exists(folder + "/" + injected)) << injected;
        }
        // The record is removed so that the next shell starts with none.
        console_test::fs::remove(record);
    }
}

// A folder that cannot be entered stops the window's shell: "./name" is
// never looked for in the folder the terminal started in.
TEST(console_plan, window_shell_stops_when_the_folder_is_gone) {
    // dir holds a prog that would create PLANTED. The plan names a missing "gone" folder, and the
    // shell starts in dir, so a shell that carried on after a failed cd would run dir/prog.
    console_test::temp_dir dir;
    console_test::write_file(dir / "prog", "#!/bin/sh\ntouch PLANTED\n", true);
    const auto plan = plan_for({dir / "gone/prog"}, "F0", "T", "/tmp", dir / "gone/prog");
    ASSERT_EQ(plan.status, plan_status::ready);
    spawn_options opts;
    opts.cwd = dir.path().string();
    // The same shell and options the window uses. The failed cd must stop the shell before
    // "./prog" is ever looked up.
    const auto res =
        run_piped({std::string{window_shell}, std::string{window_shell_options}, plan.command}, "", opts, 5s);
    EXPECT_FALSE(res.status.ok());
    EXPECT_FALSE(console_test::fs::exists(dir / "PLANTED"));
}

// Table names map to lowercase #rrggbb, with the lookup ignoring case ("GREEN"). "#" followed by
// six hex digits passes unchanged. Anything else gives nothing: a five-digit form, an unknown
// name, xterm's default names or an empty text.
TEST(console_plan, colour_hex_for_terminal_programs_without_names) {
    struct hex_case {
        const char *name;
        std::optional<std::string> hex;
    };
    const hex_case cases[] = {
        // clang-format off
        {"white", "#ffffff"}, {"black", "#000000"}, {"navy", "#000080"},   {"DarkMagenta", "#8b008b"},
        {"grey75", "#bfbfbf"}, {"GREEN", "#00ff00"}, {"#12aBcD", "#12aBcD"}, {"#12345", std::nullopt},
        {"SkyBlue", std::nullopt}, {"XtDefaultBackground", std::nullopt}, {"", std::nullopt},
        // clang-format on
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(colour_hex(c.name), c.hex);
    }
}

// Reduces the order to the file names, so the whole sequence compares in one check.
strings kinds_in(const std::vector<terminal_program> &order) {
    strings out;
    for (const auto &t : order) out.emplace_back(t.file);
    return out;
}

// xterm and x-terminal-emulator always come first. The desktop's own program, found by name
// regardless of case and within a colon list such as "ubuntu:GNOME", moves to the front of the
// rest. An unknown desktop like "sway" leaves the base order.
TEST(console_plan, terminal_programs_are_tried_xterm_first_then_the_desktops_own) {
    struct order_case {
        const char *desktop;
        strings order;
    };
    const order_case cases[] = {
        // clang-format off
        {"", {"xterm", "x-terminal-emulator", "gnome-terminal", "konsole", "xfce4-terminal", "qterminal", "kitty",
              "alacritty", "foot"}},
        {"KDE", {"xterm", "x-terminal-emulator", "konsole", "gnome-terminal", "xfce4-terminal", "qterminal",
                 "kitty", "alacritty", "foot"}},
        {"ubuntu:GNOME", {"xterm", "x-terminal-emulator", "gnome-terminal", "konsole", "xfce4-terminal",
                          "qterminal", "kitty", "alacritty", "foot"}},
        {"xfce", {"xterm", "x-terminal-emulator", "xfce4-terminal", "gnome-terminal", "konsole", "qterminal",
                  "kitty", "alacritty", "foot"}},
        {"LXQt", {"xterm", "x-terminal-emulator", "qterminal", "gnome-terminal", "konsole", "xfce4-terminal",
                  "kitty", "alacritty", "foot"}},
        {"sway", {"xterm", "x-terminal-emulator", "gnome-terminal", "konsole", "xfce4-terminal", "qterminal",
                  "kitty", "alacritty", "foot"}},
        // clang-format on
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.desktop);
        EXPECT_EQ(kinds_in(terminal_order(c.desktop)), c.order);
    }
}

// A ".wrapper" suffix is stripped, and lxterm and uxterm count as xterm. A name found in the table
// is marked as staying open, while an unknown target, or ".wrapper" alone, gives nothing.
TEST(console_plan, debian_alternative_target_is_known_by_its_file_name) {
    struct named_case {
        const char *file;
        const char *terminal;  // nullptr: not one of the table
    };
    const named_case cases[] = {
        // clang-format off
        {"gnome-terminal.wrapper", "gnome-terminal"}, {"xfce4-terminal.wrapper", "xfce4-terminal"},
        {"konsole", "konsole"},  {"lxterm", "xterm"}, {"uxterm", "xterm"}, {"xterm", "xterm"},
        {"kitty", "kitty"},      {"terminator", nullptr}, {"x-terminal-emulator", nullptr}, {".wrapper", nullptr},
        // clang-format on
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const auto named = terminal_named(c.file);
        if (c.terminal == nullptr) {
            EXPECT_FALSE(named.has_value());
        } else {
            ASSERT_TRUE(named.has_value());
            EXPECT_EQ(named->file, c.terminal);
            EXPECT_TRUE(named->stays);
        }
    }
    // Entry 1 is x-terminal-emulator itself.
    EXPECT_FALSE(terminal_order("").at(1).stays) << "an alternative of unknown target may return at once";
}

// Every kind ends with the same /bin/sh -ec command. xterm, xfce and kitty take colour names as
// given, "Sky Blue" included. alacritty and foot only take hex, so navy becomes 000080, with foot
// dropping the '#', and "Sky Blue", which is not in the table, is left out. The other kinds get no
// colour.
TEST(console_plan, each_terminal_program_gets_title_colours_and_command_its_own_way) {
    const auto plan = plan_for({"/opt/jeux/prog", "x"}, "navy:Sky Blue", "D\xe9s");
    ASSERT_EQ(plan.status, plan_status::ready);
    const std::string title = "D\xc3\xa9s";
    const strings command{"/bin/sh", "-ec", "cd \"/opt/jeux\"; \"./prog\" x"};
    struct spelling_case {
        terminal_kind kind;
        strings before_command;
    };
    const spelling_case cases[] = {
        {terminal_kind::xterm, {"-sb", "-rightbar", "-T", title, "-bg", "navy", "-fg", "Sky Blue", "-e"}},
        {terminal_kind::debian_alternative, {"-T", title, "-e"}},
        {terminal_kind::gnome, {"--wait", "--title=" + title, "--"}},
        {terminal_kind::konsole, {"--separate", "-p", "tabtitle=" + title, "-e"}},
        {terminal_kind::xfce,
         {"--disable-server", "--title=" + title, "--color-bg=navy", "--color-text=Sky Blue", "-x"}},
        {terminal_kind::lxqt, {"-e"}},
        {terminal_kind::kitty, {"--title=" + title, "-o", "background=navy", "-o", "foreground=Sky Blue"}},
        // Only "#rrggbb" there: a name outside the table is left out.
        {terminal_kind::alacritty, {"--title=" + title, "-o", "colors.primary.background=\"#000080\"", "-e"}},
        {terminal_kind::foot, {"--title=" + title, "-o", "colors.background=000080"}},
    };
    for (const auto &c : cases) {
        // terminal_kind is cast so the trace can print it.
        SCOPED_TRACE(static_cast<int>(c.kind));
        strings expected = c.before_command;
        expected.insert(expected.end(), command.begin(), command.end());
        EXPECT_EQ(terminal_arguments(c.kind, plan), expected);
    }
    // A colour xterm would have left to its own default is given to none.
    const auto defaults = plan_for({"/opt/jeux/prog"}, "XY");
    ASSERT_EQ(defaults.status, plan_status::ready);
    for (const auto kind : {terminal_kind::xfce, terminal_kind::kitty, terminal_kind::alacritty, terminal_kind::foot}) {
        for (const auto &arg : terminal_arguments(kind, defaults)) EXPECT_EQ(arg.find("XtDefault"), std::string::npos);
    }
}

}  // namespace
