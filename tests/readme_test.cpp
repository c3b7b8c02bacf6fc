// The README's examples of output against what this build prints
// (scripts/readme-examples --check), and that check itself: a README whose
// example differs from the build fails it and shows the difference.
#include <string>
#include <vector>
#include "testutil.h"

using namespace orviktest;

namespace {

const std::string TOP = std::string(ORVIK_DATA_DIR) + "/..";
constexpr int kCheckTimeout = 600;   // seconds; every example's runs, sanitizer build included

// scripts/readme-examples --check on the README at path, run in a temporary
// directory.
CliResult readme_check(const std::string &path)
{
    std::string dir = make_tempdir();
    CliResult r = run_cli(dir, {TOP + "/scripts/readme-examples", "--check", "--readme", path,
                                ORVIK_EXE},
                          {}, kCheckTimeout, "/usr/bin/python3");
    remove_tree(dir);
    return r;
}

// The position in text just after the line that is exactly line (which
// must be there).
std::size_t after_line(const std::string &text, const std::string &line)
{
    std::size_t at = text.find("\n" + line + "\n");
    EXPECT_NE(at, std::string::npos) << line;
    return at == std::string::npos ? 0 : at + line.size() + 2;
}

}  // namespace

TEST(Readme, ExamplesAreWhatTheBuildPrints)
{
    CliResult r = readme_check(TOP + "/README.md");
    EXPECT_EQ(r.status, 0) << "regenerate with: scripts/readme-examples " << ORVIK_EXE << "\n"
                           << r.out << r.err;
}

TEST(Readme, CheckShowsTheDifference)
{
    const std::string readme = read_file(TOP + "/README.md");
    struct {
        const char *what;
        const char *after;    // the README line the change is put after
        const char *insert;
        int status;
        const char *shown;    // in what the check says
    } cases[] = {
        {"a line a command does not print", "<!-- output of doc/examples/cli-tables.cli -->",
         "    a stale row\n", 1, "-    a stale row"},
        {"a line a dialogue does not print", "Calendar date: Year (1986) ? 2024",
         "Month (1-12) (1) ? 4\n", 1, "-Month (1-12) (1) ? 4"},
        {"a marker naming no file", "## The command line",
         "\n<!-- output of doc/examples/no-such.cli -->\n    $ orvik\n", 2,
         "no file doc/examples/no-such.cli"},
    };
    for (const auto &c : cases) {
        std::size_t at = after_line(readme, c.after);
        std::string dir = make_tempdir();
        write_file(dir + "/README.md", readme.substr(0, at) + c.insert + readme.substr(at));
        CliResult r = readme_check(dir + "/README.md");
        remove_tree(dir);
        EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.out << r.err;
        EXPECT_NE((r.out + r.err).find(c.shown), std::string::npos) << c.what << "\n"
                                                                      << r.out << r.err;
    }
}
