// The command line's settings, files and bodies: the settings file and the
// catalogues and ephemeris file of a run, and the body a --body names.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include "protos.h"

namespace orvik {

constexpr int PATHSIZE = 4096;         // a file name, terminator included
constexpr int MAXLISTED = 20;          // matches of an ambiguous name listed

// A catalogue entry chosen by "#N" or by name into s1, s2 (one line for a
// star, two for an orbit). Returns 0, or the exit status after its message.
static int catalogue_entry(const char *file, int lines, const char *key, const char *kind,
                           char *s1, char *s2)
{
    errno = 0;
    std::FILE *f = open_catalogue(file);
    if (f == nullptr) {
        complain("cannot read the %s catalogue %s: %s", kind, file,
                 errno != 0 ? std::strerror(errno) : "not a regular file");
        return EXIT_RUN;
    }
    long entry = 0;
    if (key[0] == '#') {
        char *end;
        errno = 0;
        entry = std::strtol(key + 1, &end, 10);
        if (end == key + 1 || *end != '\0' || errno != 0 || entry < 1) {
            std::fclose(f);
            complain("%s entry '%s' is not a number from 1", kind, key);
            return EXIT_USAGE;
        }
    } else {
        CatMatch m[MAXLISTED];
        int found = catsearch(f, lines, key, m, MAXLISTED);
        if (found < 0) {
            std::fclose(f);
            complain("the %s catalogue %s is not a text file", kind, file);
            return EXIT_RUN;
        }
        if (found == 0) {
            std::fclose(f);
            complain("no %s in %s matches '%s'", kind, file, key);
            return EXIT_USAGE;
        }
        if (found > 1) {
            std::fclose(f);
            complain("%d %ss in %s match '%s':", found, kind, file, key);
            for (int k = 0; k < found && k < MAXLISTED; k++)
                std::fprintf(stderr, "  #%ld %s\n", m[k].entry, m[k].name);
            if (found > MAXLISTED)
                std::fprintf(stderr, "  ...\n");
            return EXIT_USAGE;
        }
        entry = m[0].entry;
        std::rewind(f);
    }
    int status = catentry(f, lines, entry, s1, s2);
    std::fclose(f);
    if (status == CAT_END) {
        complain("the %s catalogue %s has no entry %ld", kind, file, entry);
        return EXIT_USAGE;
    }
    if (status != 0) {
        complain("entry %ld of %s is not in the catalogue format", entry, file);
        return EXIT_RUN;
    }
    return 0;
}

// The body named by text, with the catalogues starcat and orbitcat.
// Returns 0, or the exit status after its message.
int choose_body(const char *text, const char *starcat, const char *orbitcat, CliBody *b)
{
    static const struct {
        const char *name;
        std::int16_t code;
        orbit *record;
    } named[] = {{"sun", 0, nullptr},       {"moon", 3, nullptr},     {"mercury", 1, &mercury},
                 {"venus", 2, &venus},      {"mars", 4, &mars},       {"jupiter", 5, &jupiter},
                 {"saturn", 6, &saturn},    {"uranus", 7, &uranus},   {"neptune", 8, &neptune},
                 {"pluto", 9, &pluto}};
    for (const auto &n : named) {
        if (strcasecmp(text, n.name) != 0)
            continue;
        b->code = n.code;
        b->reduction = select_object(n.code);
        if (n.code == 0) {
            std::snprintf(b->name, sizeof b->name, "The Sun");
        } else if (n.code == 3) {
            std::snprintf(b->name, sizeof b->name, "The Moon");
        } else {
            // The record's name without its padding.
            std::snprintf(b->name, sizeof b->name, "%s", n.record->obname);
            for (int k = static_cast<int>(std::strlen(b->name)) - 1; k >= 0 && b->name[k] == ' ';
                 k--)
                b->name[k] = '\0';
        }
        return 0;
    }
    char s1[128], s2[128];
    if (strncasecmp(text, "star:", 5) == 0 && text[5] != '\0') {
        int status = catalogue_entry(starcat, 1, text + 5, "star", s1, nullptr);
        if (status != 0)
            return status;
        status = parse_star(s1, &fstar);
        if (status != 0) {
            complain("the star %s in %s is not %s", text + 5, starcat,
                     status == CAT_UNUSABLE ? "a usable star" : "in the catalogue format");
            return EXIT_RUN;
        }
        b->code = 88;
        b->reduction = select_object(88);
        std::snprintf(b->name, sizeof b->name, "%s", fstar.obname);
        return 0;
    }
    if (strncasecmp(text, "orbit:", 6) == 0 && text[6] != '\0') {
        int status = catalogue_entry(orbitcat, 2, text + 6, "orbit", s1, s2);
        if (status != 0)
            return status;
        status = parse_orbit(s1, s2, &forbit);
        if (status != 0) {
            complain("the orbit %s in %s is not %s", text + 6, orbitcat,
                     status == CAT_UNUSABLE ? "a usable orbit" : "in the catalogue format");
            return EXIT_RUN;
        }
        if (std::strcmp(forbit.obname, "Earth") == 0) {
            complain("the orbit %s is the Earth's own, not a body to tabulate", text + 6);
            return EXIT_USAGE;
        }
        b->code = 99;
        b->reduction = select_object(99);
        std::snprintf(b->name, sizeof b->name, "%s", forbit.obname);
        return 0;
    }
    complain("unknown body '%s' (sun, moon, mercury ... pluto, star:NAME, orbit:NAME)", text);
    return EXIT_USAGE;
}

// The settings file of the run (--ini, else the one cli_findini finds),
// read into *ini, its name into *settings (empty when there is none), and
// the files of the run: the catalogues as named, else beside the settings
// file, else the installed ones; the ephemeris file as named (a bare name,
// "de405", found as bare_ephemeris finds it), else the settings file's
// line 8 (a file so named is the one used, or refused: it is never
// replaced by another), else an installed DE200 or DE405 file, else none
// (*ephem empty: the caller says so once the arguments have been checked).
// Returns 0, or EXIT_RUN after its message.
int find_files(const CliOptions &o, IniValues *ini, std::string *settings, std::string *starcat,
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
        char msg[160];
        int refused = readini_values(inipath, ini, msg, sizeof msg);
        if (refused < 0) {
            complain("cannot read the settings file %s", inipath);
            return EXIT_RUN;
        }
        if (refused > 0) {
            complain("the settings file %s, line %d: %s", inipath, refused, msg);
            return EXIT_RUN;
        }
        directory_of(inipath, inidir, sizeof inidir);
    }
    *settings = inipath;
    *starcat = o.starcat != nullptr ? o.starcat : default_catalogue(inipath, "star.cat");
    *orbitcat = o.orbitcat != nullptr ? o.orbitcat : default_catalogue(inipath, "orbit.cat");
    std::string where;
    if (o.ephemeris != nullptr && bare_ephemeris(o.ephemeris, inipath, ephem, &where)) {
        if (ephem->empty()) {
            complain("cannot find the ephemeris %s: no %s.bin %s", o.ephemeris, o.ephemeris,
                     where.c_str());
            return EXIT_RUN;
        }
    } else if (o.ephemeris != nullptr) {
        *ephem = o.ephemeris;
    } else if (ini->dename[0] != '\0') {
        *ephem = relative_to(inidir, ini->dename);
    } else {
        *ephem = installed_ephemeris();
    }
    return 0;
}

}  // namespace orvik
