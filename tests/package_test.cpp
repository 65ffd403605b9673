// The Debian package as a player gets it: built with CPack, unpacked into a
// scratch root, and the installed program run in a pseudo-terminal.
#include "process.hpp"
#include "temp_dir.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace testsupport;

TEST(package_test, debian_package_installs_a_working_tirandelle) {
    temp_dir scratch{"tirandelle-deb"};
    const piped_result pack =
        run_piped({"cpack", "--config", PROJECT_BINARY_DIR "/CPackConfig.cmake", "-B", scratch.path().string()}, "",
                  {}, 120s);
    ASSERT_TRUE(pack.status.ok()) << describe(pack.status) << pack.out << pack.err;

    fs::path deb;
    for (const auto &entry : fs::directory_iterator(scratch.path()))
        if (entry.path().extension() == ".deb") deb = entry.path();
    ASSERT_FALSE(deb.empty()) << pack.out;

    const piped_result fields = run_piped({"dpkg-deb", "-f", deb.string(), "Depends", "Recommends"}, "");
    ASSERT_TRUE(fields.status.ok()) << fields.err;
    // Worked out from the binaries: the C library at least, whatever else
    // the build links (a sanitizer build adds its runtimes).
    EXPECT_TRUE(std::regex_search(fields.out, std::regex{R"(^Depends:.*\blibc6 \(>= [0-9.]+\))"})) << fields.out;
    EXPECT_TRUE(std::regex_search(fields.out, std::regex{R"(^Recommends: xterm$)", std::regex::multiline}))
        << fields.out;

    const fs::path root = scratch.path() / "root";
    const piped_result unpack = run_piped({"dpkg", "-x", deb.string(), root.string()}, "");
    ASSERT_TRUE(unpack.status.ok()) << unpack.err;
    for (const char *file : {"usr/bin/tirandelle", "usr/bin/calculette", "usr/share/man/man6/tirandelle.6",
                             "usr/share/man/man6/calculette.6", "usr/share/applications/calculette.desktop",
                             "usr/share/applications/tirandelle.desktop", "usr/include/tirandelle/toolkit.h"})
        EXPECT_TRUE(fs::exists(root / file)) << file;

    pty_process p({(root / "usr/bin/tirandelle").string()});
    ASSERT_TRUE(p.wait_for("...")) << p.output();
    EXPECT_TRUE(std::regex_search(p.output(), std::regex{R"(^(\d+  ){10}\r\n\.\.\.$)"})) << p.output();
    p.write("\r");
    const exit_info e = p.finish();
    EXPECT_TRUE(e.ok()) << describe(e);
}

}  // namespace
