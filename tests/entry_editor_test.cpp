// The line editor and the entry operations, typed through a real
// pseudo-terminal: key bursts in, the resulting line, the echo on screen and
// the operation's result out.  Every session also checks that the terminal
// is left with the settings it had.
#include "entry_session.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using namespace entry_test;

// What a terminal sends for the editing keys.
const std::string up = "\x1b[A", down = "\x1b[B", left = "\x1b[D", right = "\x1b[C";
const std::string home = "\x1b[H", end = "\x1b[F", del = "\x1b[3~";
const std::string page_up = "\x1b[5~", page_down = "\x1b[6~";
const std::string backspace = "\x7f", enter = "\r";

struct entry_case {
    std::string name;
    std::vector<std::string> ops;      // the driver's entries, in order
    std::string keys;                  // typed in one burst
    std::vector<std::string> results;  // per entry, as the driver escapes them
    std::vector<std::string> screens;  // per entry, the row shown; empty: the results
    std::string last_echo;             // when not empty: the exact echo of the last entry
    bool quits = false;                // the program ends on the quit key, status 0

    entry_case(std::string n, std::vector<std::string> o, std::string k, std::vector<std::string> r,
               std::vector<std::string> sc = {}, std::string echo = {}, bool q = false)
        : name(std::move(n)), ops(std::move(o)), keys(std::move(k)), results(std::move(r)),
          screens(std::move(sc)), last_echo(std::move(echo)), quits(q) {}
};

void check(const entry_case &c) {
    SCOPED_TRACE(c.name + " keys: " + visible(c.keys));
    const session s = run_session(c.ops, c.keys);
    if (c.quits) {
        EXPECT_TRUE(s.exit.ok(0)) << describe(s.exit);
        EXPECT_EQ(s.output.find("done"), std::string::npos) << visible(s.output);
    } else {
        EXPECT_TRUE(s.exit.ok(0)) << describe(s.exit) << "\n" << visible(s.output);
    }
    ASSERT_EQ(s.entries.size(), c.results.size()) << visible(s.output);
    const auto &screens = c.screens.empty() ? c.results : c.screens;
    for (std::size_t i = 0; i < c.results.size(); ++i) {
        SCOPED_TRACE("entry " + std::to_string(i + 1));
        const std::string &echo = s.entries[i].echo;
        EXPECT_EQ(s.entries[i].result, c.results[i]);
        EXPECT_EQ(render(echo).text, screens[i]) << "echo: " << visible(echo);
        // The editor sends characters, BS and blanks, nothing else.
        for (const unsigned char b : echo) {
            EXPECT_TRUE(b == '\b' || b >= 0x20) << "control byte " << int{b} << " in " << visible(echo);
        }
    }
    if (!c.last_echo.empty() && !s.entries.empty()) {
        EXPECT_EQ(visible(s.entries.back().echo), visible(c.last_echo));
    }
}

std::vector<entry_case> one_entry_per_mode(const std::string &name, const std::string &keys,
                                           const std::vector<std::string> &by_mode) {
    std::vector<entry_case> cases;
    for (std::size_t m = 0; m < by_mode.size(); ++m)
        cases.push_back({name + " mode " + std::to_string(m + 1), {"nomajloc:" + std::to_string(m + 1)},
                         keys + enter, {by_mode[m]}, {}, {}, false});
    return cases;
}

// The key tables: the AZERTY top row gives digits without Shift, signs give
// their operator where the mode wants it, everything else is dropped.
TEST(entry_editor_test, keys_by_mode) {
    std::vector<entry_case> cases = {
        {"top row unshifted", {"nomajloc:1"},
         "&\xc3\xa9\"'(-\xc3\xa8_\xc3\xa7\xc3\xa0" + enter, {"1234567890"}, {}, "1234567890"},
        {"top row with Caps Lock", {"nomajloc:1"}, "\xc3\x89\xc3\x88\xc3\x87\xc3\x80" + enter, {"2790"}},
        {"digits themselves", {"nomajloc:1"}, "0123456789" + enter, {"0123456789"}},
        {"decimal comma, expression", {"nomajloc:5"}, "1,5" + enter, {"1.5"}},
        {"decimal comma, attack", {"nomajloc:3"}, "1,5" + enter, {"15"}},
        {"point signs, calculator", {"nomajloc:4"}, "1;2?3.4" + enter, {"1.2.3.4"}},
        {"operators, attack", {"nomajloc:3"}, "=+:/\\*\xc2\xb5" + enter, {"++///**"}},
        {"signs of the calculator", {"nomajloc:4"}, ")\xc2\xb0!\xc2\xa7\xc2\xa6" "eEfF" + enter, {"))!!!EEFF"}},
        {"no ! or letters in expressions", {"nomajloc:5"}, "!eEfF\xc2\xa7" "1" + enter, {"1"}},
        {"lone 0xA7 is the c cedilla", {"nomajloc:4"}, "\xa7" + enter, {"9"}},
        {"other prefix, same key", {"nomajloc:1"}, "\xc2\xa9" + enter, {"2"}},
        {"prefix rule applies once", {"nomajloc:1"}, "\xc3\xc3\xa9" + enter, {"2"}},
        {"CR after a prefix is a key", {"nomajloc:1"}, "\xc2\r" "5" + enter, {"5"}},
        {"ignored bytes", {"nomajloc:1"}, "\xff\t\n\x01zZ\x03~" "1" + enter, {"1"}},
        {"dice: m at start", {"nomajloc:2"}, "m3d6" + enter, {"m3d6"}},
        {"dice: m elsewhere", {"nomajloc:2"}, "3m" + enter, {"3"}},
        {"dice: m put in front", {"nomajloc:2"}, "3d6" + home + "M" + enter, {"m3d6"}},
        {"dice: blanks", {"nomajloc:2"}, "3 D6" + enter, {"3 d6"}},
        {"blanks only in dice", {"nomajloc:1"}, "3 6" + enter, {"36"}},
        {"weapon: M anywhere", {"nomajloc:7"}, "A3M" + enter, {"a3m"}},
        {"weapon: s not after text", {"nomajloc:7"}, "3s" + enter, {"3"}},
        {"weapon: s put in front", {"nomajloc:7"}, "3" + home + "S" + enter, {"s3"}},
        {"combatant letters as typed", {"nomajloc:6"}, "nNmMpPrRsS" + enter, {"nNmMpPrRsS"}},
        {"combatant a and d", {"nomajloc:6"}, "aD" + enter, {"Ad"}},
        {"mode 0 is the number mode", {"nomajloc:0"}, "(-a+" + enter, {"56"}},
        {"mode 8 is the number mode", {"nomajloc:8"}, "(-a+" + enter, {"56"}},
        {"mode -3 is the number mode", {"nomajloc:-3"}, "(-a+" + enter, {"56"}},
        {"app cursor Up, mode 1", {"nomajloc:1"}, "\x1bOA" + enter, {""}},
        {"app cursor Up, mode 3", {"nomajloc:3"}, "\x1bOA" + enter, {"A"}},
        {"app cursor Up, mode 6", {"nomajloc:6"}, "\x1bOA" + enter, {"A"}},
        {"app cursor Up, mode 7", {"nomajloc:7"}, "\x1bOA" + enter, {"a"}},
    };
    for (auto &&c : one_entry_per_mode("( and -", "(-", {"56", "56", "5-", "(-", "(-", "5-", "56"}))
        cases.push_back(c);
    for (auto &&c : one_entry_per_mode("quit keys", "qQ", {"qQ", "qQ", "qQ", "qQ", "qQ", "qQ", "qQ"}))
        cases.push_back(c);
    for (const auto &c : cases) check(c);
}

// Moving and editing inside the line, with the exact echo where it matters.
TEST(entry_editor_test, editing_keys) {
    const std::string full(254, '1');
    const std::vector<entry_case> cases = {
        {"insert in the middle", {"nomajloc:1"}, "1234" + left + left + "&" + enter, {"12134"}, {},
         "1234\b\b" "334\b\b\b" "1"},
        {"backspace in the middle", {"nomajloc:1"}, "1234" + left + left + backspace + enter, {"134"}, {},
         "1234\b\b" "\b34 \b\b\b"},
        {"backspace at the end", {"nomajloc:1"}, "12" + backspace + enter, {"1"}, {}, "12\b \b"},
        {"delete in the middle", {"nomajloc:1"}, "1234" + home + right + del + enter, {"134"}, {},
         "1234\b\b\b\b" "1" "34 \b\b\b"},
        {"delete at the end", {"nomajloc:1"}, "12" + del + enter, {"12"}, {}, "12"},
        {"right at the end", {"nomajloc:1"}, "12" + right + enter, {"12"}, {}, "12"},
        {"backspace, left and home at the start", {"nomajloc:1"}, backspace + left + home + "1" + enter, {"1"},
         {}, "1"},
        {"end after home", {"nomajloc:1"}, "1234" + home + end + "5" + enter, {"12345"}, {},
         "1234\b\b\b\b" "1234" "5"},
        {"page keys on an empty history", {"nomajloc:4"}, "1" + page_up + page_down + "2" + enter, {"2"}},
        {"escape then Enter goes on", {"nomajloc:1"}, "1\x1b\r" "2" + enter, {"12"}},
        {"line feed does not end", {"nomajloc:1"}, "1\n2" + enter, {"12"}},
        {"escape at the start of a key then digits", {"nomajloc:1"}, "\x1b" "12" + enter, {"2"}},
        {"up with an empty history", {"nomajloc:1"}, "12" + up + enter, {""}, {}, "12\b\b  \b\b"},
        {"full line takes no more", {"nomajloc:1"}, std::string(300, '1') + enter, {full}},
        {"full line: insertion dropped, room after backspace", {"nomajloc:1"},
         full + home + "2" + end + "3" + backspace + "4" + enter, {full.substr(1) + "4"}},
        {"enter on an empty line", {"nomajloc:1", "nomajloc:1"}, enter + "7" + enter, {"", "7"}},
    };
    for (const auto &c : cases) check(c);
}

// Recall from the history inside the editor: Up, Down, Page Up, Page Down,
// across the ring's wrap, and the screen wiped of the line it replaces.
TEST(entry_editor_test, history_recall) {
    std::vector<std::string> three_ops(4, "nomajloc:1");
    const std::string three = "11\r22\r33\r";
    std::vector<std::string> twelve_ops(13, "nomajloc:1");
    std::string twelve;
    std::vector<std::string> twelve_results;
    for (int i = 101; i <= 112; ++i) {
        twelve += std::to_string(i) + "\r";
        twelve_results.push_back(std::to_string(i));
    }
    auto with = [](std::vector<std::string> v, std::string last) {
        v.push_back(std::move(last));
        return v;
    };
    const std::vector<std::string> r3{"11", "22", "33"};
    const std::vector<entry_case> cases = {
        {"up four times, down once", three_ops, three + up + up + up + up + down + enter, with(r3, "22")},
        {"up to the oldest, down past the newest", three_ops, three + up + up + up + down + down + down + enter,
         with(r3, "33")},
        {"first down", three_ops, three + down + enter, with(r3, "33")},
        {"page up", three_ops, three + page_up + enter, with(r3, "11")},
        {"page down", three_ops, three + page_down + enter, with(r3, "33")},
        {"wrapped: up", twelve_ops, twelve + up + enter, with(twelve_results, "112")},
        {"wrapped: up three times", twelve_ops, twelve + up + up + up + enter, with(twelve_results, "111")},
        {"wrapped: down", twelve_ops, twelve + down + enter, with(twelve_results, "104")},
        {"wrapped: down to the top", twelve_ops, twelve + std::string(down) + down + down + down + down + down +
                                                     down + down + enter,
         with(twelve_results, "110")},
        {"wrapped: page up", twelve_ops, twelve + page_up + enter, with(twelve_results, "111")},
        {"wrapped: page down", twelve_ops, twelve + page_down + enter, with(twelve_results, "110")},
        {"recall over a longer line, cursor in its middle", {"nomajloc:1", "nomajloc:1"},
         "12\r34567" + left + left + left + up + enter, {"12", "12"}, {}, "34567\b\b\b" "\b\b" "     \b\b\b\b\b" "12"},
        {"a recalled line keeps what the mode refuses", {"nomajloc:4", "nomajloc:1"}, "(1+2)\r" + up + enter,
         {"(1+2)", "(1+2)"}},
        {"a recalled line can be edited", {"nomajloc:1", "nomajloc:1"}, "123\r" + up + left + backspace + enter,
         {"123", "13"}},
        // The empty third entry records nothing and keeps the browse position
        // that its recalls left: the fourth entry's Up starts from slot 0.
        {"an empty entry keeps the browse position", std::vector<std::string>(4, "nomajloc:1"),
         "11\r22\r" + up + up + backspace + backspace + enter + up + enter, {"11", "22", "", "11"}},
    };
    for (const auto &c : cases) check(c);
}

// The quit rule, the sentinels and the mode each operation runs in.
TEST(entry_editor_test, entry_operations) {
    const std::string keys = "(-+,!ad" + enter;
    const std::vector<entry_case> cases = {
        {"number: empty line", {"chiffre_lettre:0"}, enter, {"12345678:"}, {""}},
        {"number: 42", {"chiffre_lettre:0"}, "42" + enter, {"42:42"}, {"42"}},
        {"number: 007", {"chiffre_lettre:0"}, "007" + enter, {"7:007"}, {"007"}},
        {"number: q handed back", {"chiffre_lettre:0"}, "q" + enter, {"-12345678:q"}, {"q"}},
        {"number: q inside", {"chiffre_lettre:0"}, "4q2" + enter, {"-12345678:4q2"}, {"4q2"}},
        {"number: the sentinel typed", {"chiffre_lettre:0"}, "12345678" + enter, {"12345678:12345678"},
         {"12345678"}},
        {"number: beyond the int range saturates", {"chiffre_lettre:0"}, "99999999999" + enter,
         {"2147483647:99999999999"}, {"99999999999"}},
        {"number: quit ends the program", {"chiffre_lettre:1"}, "3Q" + enter, {}, {}, {}, true},
        {"number: recalled calculator line", {"calc:0", "chiffre_lettre:0"}, "12+3\r" + up + enter,
         {"12+3", "12:12+3"}, {"12+3", "12+3"}},
        {"number: recalled parenthesis", {"calc:0", "chiffre_lettre:0"}, "(1+2)\r" + up + enter,
         {"(1+2)", "0:(1+2)"}, {"(1+2)", "(1+2)"}},
        {"dice: q at the end", {"des:0"}, "3d6q" + enter, {"qd6q"}, {"3d6q"}},
        {"calculator: Q alone", {"calc:0"}, "Q" + enter, {"q"}, {"Q"}},
        {"dice: no q with quitting allowed", {"des:1"}, "3d6" + enter, {"3d6"}},
        {"dice: quit ends the program", {"des:1"}, "3q" + enter, {}, {}, {}, true},
        // The history holds the line as typed, and a recalled q quits too.
        {"recalled q handed back", {"des:0", "des:0"}, "3q\r" + up + enter, {"qq", "qq"}, {"3q", "3q"}},
        {"recalled q ends the program", {"des:0", "des:1"}, "3q\r" + up + enter, {"qq"}, {"3q"}, {}, true},
        {"each operation its mode: number", {"chiffre_lettre:0"}, keys, {"56:56"}, {"56"}},
        {"each operation its mode: dice", {"des:0"}, keys, {"56d"}},
        {"each operation its mode: attack", {"attaque:0"}, keys, {"5-+A"}},
        {"each operation its mode: calculator", {"calc:0"}, keys, {"(-+.!"}},
        {"each operation its mode: expression", {"interpret:0"}, keys, {"(-+."}},
        {"each operation its mode: combatant", {"combattant:0"}, keys, {"5-+Ad"}},
        {"each operation its mode: weapon", {"arme:0"}, keys, {"56ad"}},
        {"empty lines", {"des:0", "attaque:0", "calc:0", "interpret:0", "combattant:0", "arme:0"},
         "\r\r\r\r\r\r", {"", "", "", "", "", ""}},
    };
    for (const auto &c : cases) check(c);
}

}  // namespace
