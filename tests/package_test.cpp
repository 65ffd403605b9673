// SPDX-License-Identifier: MIT
// The two Debian packages as a player and a tool author get them: what each
// holds and lacks, that they install side by side, and the installed
// programs at work in a pseudo-terminal.  The packages come from the
// package.make_packages test, in PACKAGE_DIR.
#include "process.hpp"
#include "temp_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace testsupport;

fs::path find_package(const std::string &name) {
    for (const auto &entry : fs::directory_iterator(PACKAGE_DIR)) {
        const std::string file = entry.path().filename().string();
        if (file.starts_with(name + "_") && file.ends_with(".deb")) return entry.path();
    }
    return {};
}

std::string field(const fs::path &deb, const char *name) {
    const piped_result r = run_piped({"dpkg-deb", "-f", deb.string(), name}, "");
    EXPECT_TRUE(r.status.ok()) << r.err;
    return r.out;
}

// Unpacks a package into root, as dpkg would install it there.
void unpack(const fs::path &deb, const fs::path &root) {
    const piped_result r = run_piped({"dpkg-deb", "-x", deb.string(), root.string()}, "");
    ASSERT_TRUE(r.status.ok()) << r.err;
}

// Every file and link of an unpacked tree, relative to its root.
std::set<std::string> contents(const fs::path &root) {
    std::set<std::string> out;
    for (const auto &entry : fs::recursive_directory_iterator(root))
        if (!entry.is_directory() || entry.is_symlink()) out.insert(fs::relative(entry.path(), root).string());
    return out;
}

std::string read_file(const fs::path &path) {
    std::ifstream in{path, std::ios::binary};
    return {std::istreambuf_iterator<char>{in}, std::istreambuf_iterator<char>{}};
}

bool has_prefix(const std::set<std::string> &files, const std::string &prefix) {
    const auto it = files.lower_bound(prefix);
    return it != files.end() && it->starts_with(prefix);
}

const std::string games_doc = "usr/share/doc/tirandelle/";
const std::string dev_doc = "usr/share/doc/libtirandelle-toolkit-dev/";

class package_test : public ::testing::Test {
protected:
    void SetUp() override {
        games = find_package("tirandelle");
        dev = find_package("libtirandelle-toolkit-dev");
        ASSERT_FALSE(games.empty()) << "no tirandelle package in " PACKAGE_DIR;
        ASSERT_FALSE(dev.empty()) << "no development package in " PACKAGE_DIR;
    }
    fs::path games, dev;
};

TEST_F(package_test, players_package_holds_the_programs_with_man_pages_launchers_and_icon) {
    EXPECT_EQ(field(games, "Section"), "games\n");
    // Worked out from the binaries: the C library at least, whatever else
    // the build links (a sanitizer build adds its runtimes).
    EXPECT_TRUE(std::regex_search(field(games, "Depends"), std::regex{R"((^|, )libc6 \(>= [0-9.]+\))"}));
    EXPECT_EQ(field(games, "Recommends"), "xterm\n");
    // combat keeps its fights with SQLite's library.
    EXPECT_TRUE(std::regex_search(field(games, "Depends"), std::regex{R"((^|, )libsqlite3-0 )"}));
    EXPECT_FALSE(std::regex_search(field(games, "Maintainer"), std::regex{"@localhost"}));

    temp_dir scratch{"tirandelle-deb"};
    const fs::path root = scratch.path() / "root";
    ASSERT_NO_FATAL_FAILURE(unpack(games, root));
    const std::set<std::string> files = contents(root);
    std::vector<std::string> expected;
    for (const std::string program : {"tirandelle", "calculette", "lancer", "combat", "attaque", "armes"}) {
        expected.push_back("usr/games/" + program);
        expected.push_back("usr/share/man/man6/" + program + ".6.gz");
        expected.push_back("usr/share/applications/" + program + ".desktop");
    }
    for (const char *size : {"16x16", "22x22", "24x24", "32x32", "48x48", "64x64", "128x128", "256x256"})
        expected.push_back(std::string{"usr/share/icons/hicolor/"} + size + "/apps/tirandelle.png");
    expected.push_back("usr/share/icons/hicolor/scalable/apps/tirandelle.svg");
    expected.push_back(games_doc + "copyright");
    expected.push_back(games_doc + "changelog.gz");
    for (const std::string program : {"tirandelle", "calculette", "lancer", "combat", "attaque", "armes"})
        expected.push_back("usr/share/metainfo/org.tirandelle." + program + ".metainfo.xml");
    // combat's example data, copied into a new table's folder, and the
    // pages of those files.
    for (const std::string file : {"personnages.toml", "etats.toml", "regles.toml", "armes.toml"}) {
        expected.push_back("usr/share/tirandelle/" + file);
        expected.push_back("usr/share/man/man5/" + file + ".5.gz");
    }
    for (const auto &file : expected) EXPECT_TRUE(files.contains(file)) << file;
    // The development files are the other package's.
    for (const char *prefix : {"usr/include/", "usr/lib/", "usr/bin/"})
        EXPECT_FALSE(has_prefix(files, prefix)) << prefix;

    // Every launcher starts a program of the package and shows the icon.
    const std::regex exec_line{R"(^Exec=([^ \n]+))", std::regex::multiline};
    for (const auto &file : files) {
        if (!file.ends_with(".desktop")) continue;
        const std::string text = read_file(root / file);
        std::smatch m;
        ASSERT_TRUE(std::regex_search(text, m, exec_line)) << file;
        EXPECT_TRUE(files.contains("usr/games/" + m[1].str())) << file << " starts " << m[1];
        EXPECT_NE(text.find("\nIcon=tirandelle\n"), std::string::npos) << file;
    }

    // The copyright file says whom to write to and where the source is: the
    // package's own home page.
    const std::string copyright = read_file(root / (games_doc + "copyright"));
    EXPECT_NE(copyright.find("Copyright: 2026 the Tirandelle developers"), std::string::npos);
    EXPECT_NE(copyright.find("License: Expat"), std::string::npos);
    EXPECT_TRUE(std::regex_search(copyright, std::regex{R"(\nUpstream-Contact: [^\n<]+ <[^@\s>]+@[^@\s>]+>\n)"}))
        << copyright;
    std::string homepage = field(games, "Homepage");
    ASSERT_FALSE(homepage.empty());
    homepage.pop_back();
    EXPECT_NE(copyright.find("\nSource: " + homepage + "\n"), std::string::npos) << copyright;

    // Stripped, as Debian's are: no symbol table and no build stamps left in
    // the programs; linked with every hardening flag (lintian -I checks the
    // rest: fortified functions, stack protector, PIE).
    for (const char *program : {"usr/games/tirandelle", "usr/games/calculette", "usr/games/lancer", "usr/games/combat",
                                "usr/games/attaque", "usr/games/armes"}) {
        const piped_result sections = run_piped({"readelf", "-S", "-d", (root / program).string()}, "");
        ASSERT_TRUE(sections.status.ok()) << sections.err;
        EXPECT_EQ(sections.out.find(".symtab"), std::string::npos) << program;
        EXPECT_EQ(sections.out.find(".comment"), std::string::npos) << program;
        EXPECT_TRUE(std::regex_search(sections.out, std::regex{R"(\(FLAGS\).*BIND_NOW)"})) << program;
    }
}

TEST_F(package_test, software_centres_find_each_menu_program) {
    temp_dir scratch{"tirandelle-deb"};
    const fs::path root = scratch.path() / "root";
    ASSERT_NO_FATAL_FAILURE(unpack(games, root));
    const std::set<std::string> files = contents(root);
    int launchers = 0;
    for (const auto &file : files) {
        if (!file.starts_with("usr/share/applications/") || !file.ends_with(".desktop")) continue;
        ++launchers;
        const std::string program = fs::path{file}.stem().string();
        const fs::path metainfo = root / ("usr/share/metainfo/org.tirandelle." + program + ".metainfo.xml");
        ASSERT_TRUE(fs::exists(metainfo)) << program << " has a launcher but no AppStream file";
        // Not even an informational remark, save the pedantic ones.
        const piped_result check =
            run_piped({"appstreamcli", "validate", "--no-net", "--strict", metainfo.string()}, "", {}, 60s);
        EXPECT_TRUE(check.status.ok()) << check.out << check.err;
        const std::string xml = read_file(metainfo);
        EXPECT_NE(xml.find("<launchable type=\"desktop-id\">" + program + ".desktop</launchable>"), std::string::npos);
        EXPECT_NE(xml.find("<binary>" + program + "</binary>"), std::string::npos);
        EXPECT_TRUE(files.contains("usr/games/" + program)) << program;
        EXPECT_NE(xml.find("<release version=\"" PROJECT_VERSION "\""), std::string::npos) << xml;
    }
    EXPECT_GE(launchers, 3);
}

TEST_F(package_test, changelog_and_pages_carry_this_version) {
    for (const auto &[deb, doc] : {std::pair{games, games_doc}, std::pair{dev, dev_doc}}) {
        temp_dir scratch{"tirandelle-deb"};
        const fs::path root = scratch.path() / "root";
        ASSERT_NO_FATAL_FAILURE(unpack(deb, root));
        const piped_result text = run_piped({"gzip", "-dc", (root / (doc + "changelog.gz")).string()}, "");
        ASSERT_TRUE(text.status.ok()) << text.err;
        std::ofstream{scratch.path() / "changelog", std::ios::binary} << text.out;
        const piped_result version =
            run_piped({"dpkg-parsechangelog", "-l", (scratch.path() / "changelog").string(), "-S", "Version"}, "");
        ASSERT_TRUE(version.status.ok()) << version.err;
        EXPECT_EQ(version.out, PROJECT_VERSION "\n");
        EXPECT_EQ(field(deb, "Version"), PROJECT_VERSION "\n");
        // The installed pages carry this version in their .TH line too.
        for (const auto &entry : fs::recursive_directory_iterator(root / "usr/share/man")) {
            if (!entry.is_regular_file() || entry.is_symlink()) continue;
            const piped_result page = run_piped({"gzip", "-dc", entry.path().string()}, "");
            ASSERT_TRUE(page.status.ok()) << page.err;
            EXPECT_TRUE(
                std::regex_search(page.out, std::regex{R"((^|\n)\.TH [^\n]*"tirandelle )" PROJECT_VERSION "\""}))
                << entry.path();
        }
        // Every program of the package is named in it.
        for (const char *program : {"tirandelle", "lancer", "calculette", "combat", "attaque", "armes"})
            EXPECT_NE(text.out.find(std::string{" "} + program + " "), std::string::npos) << program;
    }
}

TEST_F(package_test, installed_programs_run) {
    temp_dir scratch{"tirandelle-deb"};
    const fs::path root = scratch.path() / "root";
    ASSERT_NO_FATAL_FAILURE(unpack(games, root));

    pty_process dice({(root / "usr/games/tirandelle").string()});
    ASSERT_TRUE(dice.wait_for("...")) << dice.output();
    EXPECT_TRUE(std::regex_search(dice.output(), std::regex{R"(^(\d+  ){10}\r\n\.\.\.$)"})) << dice.output();
    dice.write("\r");
    const exit_info dice_end = dice.finish();
    EXPECT_TRUE(dice_end.ok()) << describe(dice_end);

    // The calculator: its banner, one formula, then q and Enter to quit.
    pty_process calc({(root / "usr/games/calculette").string()});
    ASSERT_TRUE(calc.wait_for("> ")) << calc.output();
    ASSERT_TRUE(calc.wait_raw()) << calc.output();
    calc.write("2*3\r");
    ASSERT_TRUE(calc.wait_for("= 6")) << calc.output();
    ASSERT_TRUE(calc.wait_for("> ")) << calc.output();
    ASSERT_TRUE(calc.wait_raw()) << calc.output();
    calc.write("q\r");
    const exit_info calc_end = calc.finish();
    EXPECT_TRUE(calc_end.ok()) << describe(calc_end) << calc.output();

    // combat makes a new table from the package's example data and lists
    // its roster: the data found beside the program in the unpacked tree.
    spawn_options table_opts;
    table_opts.unset_env = {"TIRANDELLE_DONNEES"};
    const piped_result combat = run_piped(
        {(root / "usr/games/combat").string(), "--table", (scratch.path() / "table").string(), "A"}, "", table_opts);
    EXPECT_TRUE(combat.status.ok()) << describe(combat.status) << combat.err;
    EXPECT_NE(combat.out.find("1. Ald\xc3\xa9ric (PJ)"), std::string::npos) << combat.out;

    // armes ranks the example weapons on that table, and attaque leaves a
    // hit's damage pending there.
    const piped_result armes = run_piped(
        {(root / "usr/games/armes").string(), "--table", (scratch.path() / "table").string(), "a15", "s2", "m"}, "",
        table_opts);
    EXPECT_TRUE(armes.status.ok()) << describe(armes.status) << armes.err;
    EXPECT_NE(armes.out.find("   3 Hache \xc3\xa0 deux mains"), std::string::npos) << armes.out;
    const piped_result attaque =
        run_piped({(root / "usr/games/attaque").string(), "--table", (scratch.path() / "table").string(), "14+5/*9"},
                  "", table_opts);
    EXPECT_TRUE(attaque.status.ok()) << describe(attaque.status) << attaque.err;
    EXPECT_NE(attaque.out.find("9 d\xc3\xa9g\xc3\xa2ts en attente"), std::string::npos) << attaque.out;
}

TEST_F(package_test, development_package_holds_the_toolkit_files) {
    EXPECT_EQ(field(dev, "Section"), "libdevel\n");
    // One copy per architecture can be installed side by side; a tool links
    // the C++ runtime's development files of the compiler that built it.
    EXPECT_EQ(field(dev, "Multi-Arch"), "same\n");
    EXPECT_TRUE(std::regex_match(field(dev, "Depends"), std::regex{"libstdc\\+\\+(-[0-9]+)?-dev\n"}))
        << field(dev, "Depends");
    for (const auto &deb : {games, dev}) EXPECT_EQ(field(deb, "Source"), "tirandelle\n");

    temp_dir scratch{"tirandelle-dev-deb"};
    const fs::path root = scratch.path() / "root";
    ASSERT_NO_FATAL_FAILURE(unpack(dev, root));
    const std::set<std::string> files = contents(root);
    const std::string libdir = std::string{"usr/lib/"} + MULTIARCH + "/";
    for (const std::string &file :
         {std::string{"usr/include/tirandelle/toolkit.h"}, std::string{"usr/include/tirandelle/latin1_text.hpp"},
          libdir + "libtirandelle-toolkit.a", libdir + "cmake/tirandelle-toolkit/tirandelle-toolkit-config.cmake",
          libdir + "cmake/tirandelle-toolkit/tirandelle-toolkit-config-version.cmake",
          libdir + "pkgconfig/tirandelle-toolkit.pc",
          std::string{"usr/share/man/man3/tirandelle-toolkit.3tirandelle.gz"}, dev_doc + "copyright",
          dev_doc + "changelog.gz", dev_doc + "examples/CMakeLists.txt"})
        EXPECT_TRUE(files.contains(file)) << file;
    for (const char *prefix : {"usr/games/", "usr/bin/", "usr/share/applications/", "usr/share/man/man6/"})
        EXPECT_FALSE(has_prefix(files, prefix)) << prefix;

    // Every section 3 page is compressed or a link that man can follow.
    for (const auto &file : files) {
        if (!file.starts_with("usr/share/man/man3/")) continue;
        EXPECT_TRUE(file.ends_with(".3tirandelle.gz")) << file;
        const fs::path page = root / file;
        if (fs::is_symlink(page)) {
            EXPECT_TRUE(fs::exists(page)) << file << " points to " << fs::read_symlink(page);
            EXPECT_TRUE(fs::read_symlink(page).is_relative()) << file;
        }
    }
}

// Our section 3 pages bear the suffix 3tirandelle: where another package
// has a page of the same name (getch of ncurses, fpurge of the C library),
// man NAME and man 3 NAME show that one, and man 3tirandelle NAME ours.
// The other pages are put beside ours, in the one man3 folder, as they
// would be on a system with both installed.
TEST_F(package_test, our_pages_shadow_no_other_package_page) {
    temp_dir scratch{"tirandelle-man"};
    const fs::path root = scratch.path() / "root";
    ASSERT_NO_FATAL_FAILURE(unpack(dev, root));
    const fs::path man = root / "usr/share/man", man3 = man / "man3";
    const fs::path system_man3 = "/usr/share/man/man3";

    std::set<std::string> shared;
    for (const auto &entry : fs::directory_iterator(man3)) {
        const std::string file = entry.path().filename().string();
        const std::string name = file.substr(0, file.find(".3tirandelle"));
        if (!fs::exists(system_man3)) break;
        for (const auto &other : fs::directory_iterator(system_man3)) {
            const std::string other_file = other.path().filename().string();
            if (!other_file.starts_with(name + ".3") || other_file.find("tirandelle") != std::string::npos) continue;
            // Its text, not a link that would lead out of the scratch tree.
            fs::copy_file(fs::canonical(other.path()), man3 / other_file, fs::copy_options::overwrite_existing);
            shared.insert(name);
        }
    }
    // The manuals of the C library and of ncurses come with
    // tools/install-test-deps.
    EXPECT_TRUE(shared.contains("fpurge")) << "manpages-dev missing: run tools/install-test-deps";
    EXPECT_TRUE(shared.contains("getch")) << "ncurses-doc missing: run tools/install-test-deps";

    spawn_options plain;  // the user's own man settings play no part
    plain.unset_env = {"MANSECT", "MANPATH", "MANOPT", "MANROFFSEQ"};
    const auto where = [&](std::vector<std::string> query) {
        query.insert(query.begin(), {"man", "-M", man.string(), "-w"});
        const piped_result r = run_piped(query, "", plain, 30s);
        EXPECT_TRUE(r.status.ok()) << r.err;
        return fs::path{r.out.substr(0, r.out.find('\n'))}.filename().string();
    };
    for (const std::string &name : shared) {
        SCOPED_TRACE(name);
        EXPECT_EQ(where({name}).find("tirandelle"), std::string::npos) << where({name});
        EXPECT_EQ(where({"3", name}).find("tirandelle"), std::string::npos) << where({"3", name});
        EXPECT_TRUE(where({"3tirandelle", name}).ends_with(".3tirandelle.gz")) << where({"3tirandelle", name});
    }
    // Where no other package has the name, man 3 NAME finds ours.
    EXPECT_TRUE(where({"3", "putsacc"}).ends_with(".3tirandelle.gz"));
    EXPECT_TRUE(where({"des_lancer"}).ends_with(".3tirandelle.gz"));
}

TEST_F(package_test, packages_install_side_by_side) {
    temp_dir scratch{"tirandelle-both"};
    const fs::path games_root = scratch.path() / "games", dev_root = scratch.path() / "dev";
    ASSERT_NO_FATAL_FAILURE(unpack(games, games_root));
    ASSERT_NO_FATAL_FAILURE(unpack(dev, dev_root));
    // dpkg refuses a file that another package already owns.
    const std::set<std::string> dev_files = contents(dev_root);
    for (const auto &file : contents(games_root)) EXPECT_FALSE(dev_files.contains(file)) << file;

    // apt finds everything both need on this system (simulated, nothing is installed).
    const piped_result apt = run_piped({"apt-get", "install", "--simulate", "--no-install-recommends", "-o",
                                        "Debug::NoLocking=1", games.string(), dev.string()},
                                       "", {}, 60s);
    EXPECT_TRUE(apt.status.ok()) << apt.out << apt.err;
}

}  // namespace
