// The command line's settings and files: the settings file and the
// catalogues and ephemeris file of a run.
#include <cstdio>
#include <cstring>
#include <string>
#include "settings_text.h"
#include "cli/cli.h"
#include "orvik/errors.h"
#include "orvik/settings.h"

namespace orvik {

constexpr int PATHSIZE = 4096;         // a file name, terminator included

// The settings file of the run (--ini, else the one cli_findini finds),
// read into *ini (a line that is empty, holds no number or a value outside
// its range, a height above cli_height_range included, is refused; a line
// the file lacks keeps what *ini held), its name into *settings (empty
// when there is none), and the files of the run: the catalogues as named,
// else beside the settings file, else the installed ones; the ephemeris
// file as named (a bare name, "de405", found as bare_ephemeris finds it),
// else the settings file's line 8 (a file so named is the one used, or
// refused: it is never replaced by another), else an installed DE200 or
// DE405 file, else none (*ephem empty: the caller says so once the
// arguments have been checked). Returns 0, or EXIT_RUN after its message.
int find_files(const CliOptions &o, Settings *ini, std::string *settings, std::string *starcat,
               std::string *orbitcat, std::string *ephem)
{
    char inipath[PATHSIZE] = "";
    if (o.ini != nullptr) {
        if (std::strlen(o.ini) >= sizeof inipath || !readable_file(o.ini)) {
            complain("cannot read the settings file %s", o.ini);
            return EXIT_RUN;
        }
        std::strcpy(inipath, o.ini);
    } else {
        cli_findini(inipath, sizeof inipath);
    }
    char inidir[PATHSIZE] = ".";
    if (inipath[0] != '\0') {
        Result<std::string> text = settings_file_text(inipath);
        if (!text.has_value()) {
            complain("%s", text.error().message.c_str());
            return EXIT_RUN;
        }
        Result<Settings> read = read_settings(text.value(), *ini);
        if (!read.has_value()) {
            complain("%s %s", inipath, read.error().message.c_str());
            return EXIT_RUN;
        }
        // A site of the command line is on the Earth.
        char msg[160];
        if (range_message(&cli_height_range, read.value().site.height, msg, sizeof msg) != 0) {
            complain("%s line %d: %s", inipath, cli_height_range.line, msg);
            return EXIT_RUN;
        }
        *ini = read.value();
        directory_of(inipath, inidir, sizeof inidir);
    }
    *settings = inipath;
    *starcat = o.starcat != nullptr ? o.starcat : default_catalogue(inipath, "star.cat");
    *orbitcat = o.orbitcat != nullptr ? o.orbitcat : default_catalogue(inipath, "orbit.cat");
    std::string where;
    if (!o.ephemerides.empty()) {
        // Each --ephemeris, a bare name found as bare_ephemeris finds it;
        // several are opened together, as a ';' list.
        ephem->clear();
        for (const char *name : o.ephemerides) {
            std::string one;
            if (bare_ephemeris(name, inipath, &one, &where)) {
                if (one.empty()) {
                    complain("%s", no_bare_ephemeris(name, where).c_str());
                    return EXIT_RUN;
                }
            } else {
                one = name;
            }
            *ephem += (ephem->empty() ? "" : ";") + one;
        }
    } else if (!ini->ephemeris.empty()) {
        *ephem = relative_list(inidir, ini->ephemeris.c_str());
    } else {
        *ephem = installed_ephemeris();
    }
    return 0;
}

}  // namespace orvik
