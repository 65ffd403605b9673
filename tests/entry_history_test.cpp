// SPDX-License-Identifier: MIT
// The entry history: recording into the ring of ten slots and browsing over
// the slot numbers, called directly.
#include "toolkit.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Each test starts from a zeroed global historique: every slot empty and both indexes at 0, so no
// recorded line leaks from one test into the next.
class entry_history_test : public ::testing::Test {
protected:
    void SetUp() override { std::memset(&historique, 0, sizeof historique); }

    // Records the lines oldest first through ajout_historique, so the last line given becomes the
    // newest entry.
    static void record(const std::vector<std::string> &lines) {
        for (const auto &l : lines) ajout_historique(l.c_str());
    }
};

// For a count of 12, gives e1 through e12; the last two wrap onto slots 0 and 1 of the ten-slot
// ring.
std::vector<std::string> numbered(int count) {
    std::vector<std::string> v;
    for (int i = 1; i <= count; ++i) v.push_back("e" + std::to_string(i));
    return v;
}

// Each step is passed as is to parcours_historique, and expected holds one text per step; the
// assertion in the loop rejects a case whose two lists differ in length.
struct browse_case {
    const char *name;
    std::vector<std::string> recorded;
    std::vector<int> steps;
    std::vector<std::string> expected;  // the text returned at each step
};

TEST_F(entry_history_test, browsing) {
    const std::vector<std::string> three{"11", "22", "33"};
    const std::vector<browse_case> cases = {
        {"three lines: up and down", three, {-1, -1, -1, -1, +1, +1, +1}, {"33", "22", "11", "11", "22", "33", "33"}},
        {"three lines: first down", three, {+1}, {"33"}},
        {"three lines: page up", three, {-9}, {"11"}},
        {"three lines: page down", three, {+9}, {"33"}},
        {"ten lines: up", numbered(10), {-1}, {"e1"}},
        {"ten lines: down", numbered(10), {+1}, {"e2"}},
        {"ten lines: page down", numbered(10), {+9}, {"e10"}},
        {"twelve lines: up", numbered(12), {-1, -1, -1}, {"e12", "e11", "e11"}},
        {"twelve lines: down to the top",
         numbered(12),
         {+1, +1, +1, +1, +1, +1, +1, +1},
         {"e4", "e5", "e6", "e7", "e8", "e9", "e10", "e10"}},
        {"twelve lines: page up", numbered(12), {-9}, {"e11"}},
        {"twelve lines: page down", numbered(12), {+9}, {"e10"}},
        {"nothing recorded", {}, {-1, +1, -9, +9}, {"", "", "", ""}},
        // An empty text empties its slot: browsing skips it, except that a
        // downward search stuck at an empty slot 0 returns the empty text.
        {"empty text recorded: skipped", {"11", "22", "", "44"}, {-1, -1, -1}, {"44", "22", "11"}},
        {"empty slot 0: a downward search stops there", {"", "22"}, {-1, -1, -9}, {"22", "", ""}},
        {"empty slot 0: page up returns it", {"", "22"}, {-9, +1}, {"", "22"}},
        {"steps beyond the keys", {"11", "22"}, {INT_MAX, INT_MIN, INT_MAX}, {"22", "11", "22"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp runs once for the whole test, so each case clears the history again before
        // recording its own lines.
        std::memset(&historique, 0, sizeof historique);
        record(c.recorded);
        ASSERT_EQ(c.steps.size(), c.expected.size());
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE("step " + std::to_string(i + 1) + ": " + std::to_string(c.steps[i]));
            const char *got = parcours_historique(c.steps[i]);
            EXPECT_STREQ(got, c.expected[i].c_str());
            // After any step, INT_MAX and INT_MIN included, the browse index must still name one
            // of the ten slots.
            EXPECT_GE(historique.indice_parcours, 0);
            EXPECT_LE(historique.indice_parcours, 9);
        }
    }
}

// Twelve records into ten slots: e11 and e12 overwrite slots 0 and 1, leaving the write index at
// 2, and the browse index is moved to match it.
TEST_F(entry_history_test, recording_fills_the_ring_in_order) {
    record(numbered(12));
    EXPECT_EQ(historique.indice_ajout, 2);
    EXPECT_EQ(historique.indice_parcours, 2);
    EXPECT_STREQ(historique.lignes[0], "e11");
    EXPECT_STREQ(historique.lignes[1], "e12");
    for (int slot = 2; slot < 10; ++slot) EXPECT_EQ(historique.lignes[slot], "e" + std::to_string(slot + 1));
}

// A text longer than a slot is cut to 254 characters; the next slot is not
// touched.
TEST_F(entry_history_test, a_long_text_stays_inside_its_slot) {
    // Slot 1 is filled with x up to its last byte, which SetUp left as zero, so any spill of the
    // long text into slot 1 would replace an x.
    std::memset(historique.lignes[1], 'x', sizeof historique.lignes[1] - 1);
    const std::string long_text(400, '7');
    ajout_historique(long_text.c_str());
    EXPECT_EQ(std::strlen(historique.lignes[0]), 254u);
    EXPECT_EQ(historique.lignes[1][0], 'x');
    EXPECT_EQ(historique.lignes[1][253], 'x');
    // Up from the fresh write position lands on slot 0 and returns the cut text, not the 400
    // characters given.
    EXPECT_EQ(std::string{parcours_historique(-1)}, std::string(254, '7'));
}

// Indexes changed by a caller never lead outside the ten slots.
TEST_F(entry_history_test, indexes_out_of_range_stay_inside) {
    // Both indexes are set outside 0 to 9 before recording; the next record and a browse from 1000
    // must still stay inside the ring and find the one line.
    historique.indice_ajout = 42;
    historique.indice_parcours = -7;
    ajout_historique("5");
    EXPECT_GE(historique.indice_ajout, 0);
    EXPECT_LE(historique.indice_ajout, 9);
    historique.indice_parcours = 1000;
    EXPECT_STREQ(parcours_historique(+1), "5");
}

TEST_F(entry_history_test, init_forgets_every_line) {
    record(numbered(4));
    historique.lignes[2][5] = 'z';
    // Resets both indexes and empties every slot for browsing, so each step direction returns the
    // empty text.
    init_historique_saisie();
    EXPECT_EQ(historique.indice_ajout, 0);
    EXPECT_EQ(historique.indice_parcours, 0);
    for (const int step : {-1, +1, -9, +9}) EXPECT_STREQ(parcours_historique(step), "");
    EXPECT_EQ(historique.lignes[2][5], 'z');  // only the first byte of each slot is cleared
    // After init, recording starts again at slot 0.
    ajout_historique("8");
    EXPECT_STREQ(historique.lignes[0], "8");
}

}  // namespace
