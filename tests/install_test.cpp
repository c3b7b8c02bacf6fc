// The installed library: make install into a temporary prefix, the example
// program built against it as its users build theirs (a CMake project with
// find_package(orvik), and pkg-config), and its Moon times for a day against
// the command line's events of that day.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "testutil.h"

using namespace orviktest;

namespace {

// Runs the shell command cmd, its output into log; true when it succeeds.
bool shell(const std::string &cmd, const std::string &log)
{
    return std::system((cmd + " > " + shell_quote(log) + " 2>&1").c_str()) == 0;
}

// Seconds of the day of a time "HH:MM:SS".
int seconds_of(const std::string &hms)
{
    return std::stoi(hms.substr(0, 2)) * 3600 + std::stoi(hms.substr(3, 2)) * 60 +
           std::stoi(hms.substr(6, 2));
}

TEST(Installed, ExampleBuildsAgainstTheInstallAndAgreesWithTheCommandLine)
{
#ifdef ORVIK_INSTRUMENTED
    GTEST_SKIP() << "the installed archive of a sanitizer build needs its runtime";
#endif
    const std::string dir = make_tempdir(), prefix = dir + "/p", log = dir + "/log";
    ASSERT_TRUE(shell("cmake --install " + shell_quote(ORVIK_BUILD_DIR) + " --prefix " +
                          shell_quote(prefix),
                      log))
        << read_file(log);
    const std::string example = std::string(ORVIK_SOURCE_DIR) + "/examples/moonrise.cpp";
    std::filesystem::create_directory(dir + "/proj");
    write_file(dir + "/proj/CMakeLists.txt",
               "cmake_minimum_required(VERSION 3.16)\nproject(moonrise CXX)\n"
               "set(CMAKE_CXX_STANDARD 20)\nfind_package(orvik REQUIRED)\n"
               "add_executable(moonrise " + example + ")\n"
               "target_link_libraries(moonrise PRIVATE orvik::orvik)\n");
    ASSERT_TRUE(shell("cmake -S " + shell_quote(dir + "/proj") + " -B " +
                          shell_quote(dir + "/proj/b") + " -DCMAKE_PREFIX_PATH=" +
                          shell_quote(prefix) + " && cmake --build " +
                          shell_quote(dir + "/proj/b"),
                      log))
        << read_file(log);
    ASSERT_TRUE(shell("c++ -std=c++20 " + shell_quote(example) + " -o " +
                          shell_quote(dir + "/moonrise-pc") + " $(PKG_CONFIG_PATH=" +
                          shell_quote(prefix + "/lib/pkgconfig") +
                          " pkg-config --cflags --libs --static orvik)",
                      log))
        << read_file(log);

    // Days without the Moon's transit (Oslo) and without its setting
    // (Cambridge, Massachusetts), and one with all three.
    struct {
        const char *date, *lon, *lat;
    } const days[] = {{"2026-12-24", "10.7522", "59.9139"},
                      {"2024-03-11", "-71.13", "42.17"},
                      {"2024-03-15", "-71.13", "42.17"}};
    for (const auto &d : days) {
        const std::string date = d.date;
        std::vector<std::string> args = {data_path("de405.bin"), d.lon, d.lat, date.substr(0, 4),
                                         date.substr(5, 2), date.substr(8, 2)};
        CliResult a = run_cli(dir, args, {}, 60, dir + "/proj/b/moonrise");
        CliResult b = run_cli(dir, args, {}, 60, dir + "/moonrise-pc");
        ASSERT_EQ(a.status, 0) << a.err;
        EXPECT_EQ(a.out, b.out);
        // The example's air: 10 C and 1010 mb.
        CliResult c = run_cli(dir, {"-b", "moon", "--events=riseset", "-s", d.date, "-e", d.date,
                                    "--site", std::string(d.lon) + "," + d.lat, "--temperature",
                                    "10", "--pressure", "1010", "--ephemeris",
                                    data_path("de405.bin"), "-f", "csv"});
        ASSERT_EQ(c.status, 0) << c.err;
        for (const std::string &line : split_lines(a.out)) {
            std::string name = line.substr(0, line.find(' '));
            std::string when = line.substr(9);
            bool seen = false;
            for (const std::string &row : split_lines(c.out)) {
                if (row.find(",moon," + name + ",") == std::string::npos)
                    continue;
                seen = true;
                if (when != "none") {
                    EXPECT_NEAR(seconds_of(row.substr(11, 8)), seconds_of(when), 2)
                        << d.date << " " << name;
                }
            }
            EXPECT_EQ(seen, when != "none") << d.date << " " << line;
        }
    }
    remove_tree(dir);
}

}  // namespace
