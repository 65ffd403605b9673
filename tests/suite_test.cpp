// SPDX-License-Identifier: MIT
// The six programs as any Debian tool is met: --help and --version
// answered on standard output with status 0, an unknown option refused in
// French with status 2 (tirandelle and calculette take no other option and
// go on as before), and French text written in the locale's character set.
#include "process.hpp"
#include "temp_dir.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace testsupport;
using strings = std::vector<std::string>;

const strings programmes = {"tirandelle", "calculette", "lancer", "combat", "armes", "attaque"};

std::string chemin(const std::string &nom) { return std::string{PROGRAMS_DIR} + "/" + nom; }

class Suite : public ::testing::Test {
protected:
    Suite() {
        opts.env = {{"TIRANDELLE_TABLE", table.path().string()},
                    {"TIRANDELLE_DONNEES", DONNEES_EXEMPLE},
                    {"LC_ALL", "C.UTF-8"}};
        opts.unset_env = {"DISPLAY", "WAYLAND_DISPLAY"};
    }
    piped_result run(strings argv, std::string_view entree = "") { return run_piped(argv, entree, opts, 30s); }

    temp_dir table{"suite-test"};
    spawn_options opts;
};

TEST_F(Suite, HelpGivesTheUsageOnStandardOutputWithStatusZero) {
    for (const auto &nom : programmes) {
        SCOPED_TRACE(nom);
        const auto r = run({chemin(nom), "--help"});
        EXPECT_TRUE(r.status.ok()) << describe(r.status) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out.rfind("Usage : " + nom + " [", 0), 0u) << r.out;
        EXPECT_NE(r.out.find("--version"), std::string::npos) << r.out;
    }
    // --aide stays, and says the same.
    for (const std::string nom : {"lancer", "combat", "armes", "attaque"}) {
        SCOPED_TRACE(nom);
        EXPECT_EQ(run({chemin(nom), "--aide"}).out, run({chemin(nom), "--help"}).out);
    }
}

TEST_F(Suite, VersionNamesTheProgramTheSuiteAndItsVersion) {
    for (const auto &nom : programmes) {
        SCOPED_TRACE(nom);
        const auto r = run({chemin(nom), "--version"});
        EXPECT_TRUE(r.status.ok()) << describe(r.status) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out.rfind(nom + " (Tirandelle) " PROJECT_VERSION "\nCopyright © 2026 ", 0), 0u) << r.out;
    }
    // After "--" it is no option: a formula, refused as one.
    const auto r = run({chemin("lancer"), "--", "--version"});
    EXPECT_EQ(r.status.code, 2) << describe(r.status);
    EXPECT_EQ(r.out, "");
}

TEST_F(Suite, AnUnknownOptionIsRefusedInFrenchWithStatusTwo) {
    for (const std::string nom : {"lancer", "combat", "armes", "attaque"}) {
        SCOPED_TRACE(nom);
        const auto r = run({chemin(nom), "--aides"});
        EXPECT_EQ(r.status.code, 2) << describe(r.status);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(nom + " : option inconnue"), std::string::npos) << r.err;
    }
    // calculette takes no other option: formulas piped in are answered as before.
    const auto r = run({chemin("calculette"), "--aides"}, "1+1\n");
    EXPECT_TRUE(r.status.ok()) << describe(r.status);
    EXPECT_EQ(r.out, "= 2\n");
}

// In a Latin-1 locale the same texts come in Latin-1 (é is the byte E9), a
// character Latin-1 lacks as "?"; UTF-8 elsewhere, the C locale included.
// Numbers keep their point: only the character set follows the locale.
TEST_F(Suite, OutputIsInTheLocalesCharacterSet) {
    struct cas {
        std::string locale;
        std::string attendu;
    };
    for (const auto &[locale, attendu] : std::vector<cas>{{"fr_FR.ISO-8859-1", "Gobelin subit 13 d\xe9g\xe2ts"},
                                                          {"C.UTF-8", "Gobelin subit 13 dégâts"},
                                                          {"C", "Gobelin subit 13 dégâts"}}) {
        SCOPED_TRACE(locale);
        opts.env.back() = {"LC_ALL", locale};
        const auto r = run({chemin("combat"), "--table", (table.path() / locale).string(), "--graine", "8", "A1", "A3",
                            "-3d6", "2-", "s"});
        EXPECT_TRUE(r.status.ok()) << describe(r.status) << r.err;
        EXPECT_NE(r.out.find(attendu), std::string::npos) << r.out;
        // The table's marker ▶ has no Latin-1 form.
        EXPECT_NE(r.out.find(locale == "fr_FR.ISO-8859-1" ? "\n?  1" : "\n▶  1"), std::string::npos) << r.out;
        const auto refus = run({chemin("lancer"), "4d6r"});
        EXPECT_NE(refus.err.find(locale == "fr_FR.ISO-8859-1" ? "refus\xe9"
                                                                "e"
                                                              : "refusée"),
                  std::string::npos)
            << refus.err;
        const auto stats = run({chemin("lancer"), "--stats", "--json", "1d4"});
        EXPECT_NE(stats.out.find("\"moyenne\": 2.5,"), std::string::npos) << stats.out;
        EXPECT_EQ(run({chemin("calculette")}, "1/0\n").out, "Erreur: Division par 0 !!!\n");
    }
}

}  // namespace
