// The library holds no mutable state and stands on its own: its archive
// defines no symbol in a writable data section, and every symbol of the
// program's namespace that it uses it also defines (none lives in the
// dialogue or the command line).
#include <gtest/gtest.h>
#include <cstdio>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

// The lines a command prints on its standard output.
std::vector<std::string> command_lines(const std::string &command)
{
    std::vector<std::string> lines;
    std::FILE *p = popen(command.c_str(), "r");
    if (p == nullptr)
        return lines;
    char buf[4096];
    std::string line;
    while (std::fgets(buf, sizeof buf, p) != nullptr) {
        line += buf;
        if (!line.empty() && line.back() == '\n') {
            line.pop_back();
            lines.push_back(line);
            line.clear();
        }
    }
    if (!line.empty())
        lines.push_back(line);
    pclose(p);
    return lines;
}

// True for a section that holds mutable data: .data* other than
// .data.rel.ro*, .bss*, .tdata*, .tbss*.
bool writable_section(const std::string &section)
{
    auto starts = [&](const char *prefix) { return section.rfind(prefix, 0) == 0; };
    if (starts(".data.rel.ro"))
        return false;
    return starts(".data") || starts(".bss") || starts(".tdata") || starts(".tbss");
}

// Symbols that the toolchain itself places in writable sections: the
// iostream initialiser of <iostream> and the exception tables' references.
bool toolchain_symbol(const std::string &name)
{
    return name.find("__ioinit") != std::string::npos || name.rfind("DW.ref.", 0) == 0;
}

TEST(LibraryState, NoDefinedSymbolInAWritableSection)
{
#ifdef ORVIK_INSTRUMENTED
    GTEST_SKIP() << "the sanitizers add state of their own";
#endif
    // objdump -t: VALUE FLAGS SECTION<TAB>SIZE NAME, FLAGS seven columns
    // wide, the sixth 'd' for section and debugging symbols.
    const std::regex row("^[0-9a-f]+ (.{7}) (\\S+)\\t[0-9a-f]+ (?:\\.hidden )?(.*)$");
    const std::regex member("^(\\S+):\\s+file format .*$");
    std::vector<std::string> lines =
        command_lines("objdump -t '" ORVIK_CORE_ARCHIVE "' 2>/dev/null | c++filt");
    ASSERT_FALSE(lines.empty()) << "objdump listed nothing for " << ORVIK_CORE_ARCHIVE;
    std::string object, found;
    int symbols = 0;
    for (const std::string &line : lines) {
        std::smatch m;
        if (std::regex_match(line, m, member))
            object = m[1];
        if (!std::regex_match(line, m, row))
            continue;
        symbols++;
        std::string flags = m[1], section = m[2], name = m[3];
        if (flags[5] == 'd' || !writable_section(section) || toolchain_symbol(name))
            continue;
        found += object + " " + section + " " + name + "\n";
    }
    EXPECT_GT(symbols, 100) << "the archive's symbol table was not read";
    EXPECT_EQ(found, "") << "mutable state in the library";
}

TEST(LibraryState, UsesNoSymbolOfTheProgramItDoesNotDefine)
{
#ifdef ORVIK_INSTRUMENTED
    GTEST_SKIP() << "the sanitizers add symbols of their own";
#endif
    std::set<std::string> defined;
    for (const std::string &s : command_lines("nm -C --defined-only --format=just-symbols '" ORVIK_CORE_ARCHIVE "' 2>/dev/null"))
        defined.insert(s);
    ASSERT_FALSE(defined.empty());
    std::string missing;
    for (const std::string &s : command_lines("nm -C --undefined-only --format=just-symbols '" ORVIK_CORE_ARCHIVE "' 2>/dev/null"))
        if (s.rfind("orvik::", 0) == 0 && defined.count(s) == 0)
            missing += s + "\n";
    EXPECT_EQ(missing, "") << "the library calls the front ends";
}

}  // namespace
