// The bodies a --body names: the Sun, the Moon and the planets by name,
// catalogue stars and orbits by name or entry number, the groups planets
// and bright-stars, each as the Body whose places are computed; a name
// that names nothing is said with the nearest names.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>
#include "constants.h"
#include "orbits/orbits.h"
#include "reduce/reduce.h"
#include "dialogue/dialogue.h"
#include "cli/cli.h"
#include "orvik/body.h"

namespace orvik {

constexpr int MAXLISTED = 20;          // matches of an ambiguous name listed
constexpr int MAXSUGGESTED = 5;        // nearest names offered for one that names nothing
constexpr int NEARLEN = 64;            // longest name weighed for nearness, characters
constexpr double BRIGHT_MAG = 1.5;     // the group bright-stars: stars brighter than this

// The major bodies a --body names, with their kinds and planet numbers;
// Mercury to Neptune are the group "planets".
static const struct {
    const char *name;
    BodyKind kind;
    int number;   // the planet's number, 1 Mercury ... 9 Pluto; 0 for the Sun and the Moon
    bool planet;
} MAJOR[] = {{"sun", BodyKind::sun, 0, false},         {"moon", BodyKind::moon, 0, false},
             {"mercury", BodyKind::planet, 1, true},   {"venus", BodyKind::planet, 2, true},
             {"mars", BodyKind::planet, 4, true},      {"jupiter", BodyKind::planet, 5, true},
             {"saturn", BodyKind::planet, 6, true},    {"uranus", BodyKind::planet, 7, true},
             {"neptune", BodyKind::planet, 8, true},   {"pluto", BodyKind::planet, 9, false}};
constexpr const char *PLANETS = "planets";
constexpr const char *BRIGHT_STARS = "bright-stars";

// The optimal string alignment distance between a and b, ignoring case: the
// fewest insertions, deletions, substitutions and exchanges of neighbouring
// characters that turn one into the other, the four common slips of typing.
// Either longer than NEARLEN characters is taken as NEARLEN + 1 away.
static int edit_distance(const char *a, const char *b)
{
    const int m = static_cast<int>(std::strlen(a)), n = static_cast<int>(std::strlen(b));
    if (m > NEARLEN || n > NEARLEN)
        return NEARLEN + 1;
    auto low = [](char c) { return std::tolower(static_cast<unsigned char>(c)); };
    int d[NEARLEN + 1][NEARLEN + 1];
    for (int i = 0; i <= m; i++)
        d[i][0] = i;
    for (int j = 0; j <= n; j++)
        d[0][j] = j;
    for (int i = 1; i <= m; i++) {
        for (int j = 1; j <= n; j++) {
            int cost = low(a[i - 1]) != low(b[j - 1]);
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            if (i > 1 && j > 1 && low(a[i - 1]) == low(b[j - 2]) && low(a[i - 2]) == low(b[j - 1]))
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[m][n];
}

// The names nearest to a name that named nothing: those at the least edit
// distance, when that is small for the name's length (a slip in one
// character of three).
struct Nearest {
    const char *typed;
    int best;                              // distance of those in names
    std::vector<std::string> names;        // as --body would spell them
};

// Offers candidate, spelt as it would be given, to near.
static void consider(Nearest *near, const char *candidate, const std::string &spelt)
{
    int limit = std::max(1, static_cast<int>(std::strlen(near->typed)) / 3);
    int d = edit_distance(near->typed, candidate);
    if (d > limit || d > near->best)
        return;
    if (d < near->best) {
        near->best = d;
        near->names.clear();
    }
    if (std::find(near->names.begin(), near->names.end(), spelt) == near->names.end())
        near->names.push_back(spelt);
}

// The proper name of a catalogue star's name, the part after the
// designation's underscore ("Sirius" of "alpCMa_Sirius"); null for a name
// that is a designation only.
static const char *proper_name(const char *name)
{
    const char *underscore = std::strchr(name, '_');
    return underscore != nullptr && underscore[1] != '\0' ? underscore + 1 : nullptr;
}

// What the nearness search of a catalogue offers its names as.
struct CatalogueNear {
    Nearest *near;
    const char *prefix;                    // "star:" or "orbit:"
};

// Offers the proper name of a star catalogue entry (s1) to the search ctx.
static bool near_star(long, const char *s1, const char *, void *ctx)
{
    CatalogueNear *c = static_cast<CatalogueNear *>(ctx);
    star st{};
    const char *proper = parse_star(s1, &st) == 0 ? proper_name(st.obname) : nullptr;
    if (proper != nullptr)
        consider(c->near, proper, std::string(c->prefix) + proper);
    return true;
}

// Offers the name of an orbit catalogue entry (s1, s2) to the search ctx.
static bool near_orbit(long, const char *s1, const char *s2, void *ctx)
{
    CatalogueNear *c = static_cast<CatalogueNear *>(ctx);
    orbit ob{};
    if (parse_orbit(s1, s2, &ob) == 0 && std::strcmp(ob.obname, "Earth") != 0)
        consider(c->near, ob.obname, std::string(c->prefix) + ob.obname);
    return true;
}

// Offers the names of the catalogue file (entries of lines lines) to near;
// a catalogue that cannot be read offers none.
static void consider_catalogue(Nearest *near, const char *file, int lines)
{
    std::FILE *f = open_catalogue(file);
    if (f == nullptr)
        return;
    CatalogueNear c = {near, lines == 1 ? "star:" : "orbit:"};
    catscan(f, lines, lines == 1 ? near_star : near_orbit, &c);
    std::fclose(f);
}

// "; did you mean A, B or C?" for the names of near into text, or "" when
// it has none.
static std::string did_you_mean(const Nearest &near)
{
    std::string text;
    int shown = std::min(static_cast<int>(near.names.size()), MAXSUGGESTED);
    for (int k = 0; k < shown; k++) {
        text += k == 0 ? "; did you mean " : k == shown - 1 ? " or " : ", ";
        text += near.names[k];
    }
    return shown > 0 ? text + "?" : text;
}

// A catalogue entry chosen by "#N" or by name into s1, s2 (one line for a
// star, two for an orbit) and its number into *entry; a name that matches
// none is said with the nearest names of the catalogue. Returns 0, or the
// exit status after its message.
static int catalogue_entry(const char *file, int lines, const char *key, const char *kind,
                           char *s1, char *s2, long *entry)
{
    errno = 0;
    std::FILE *f = open_catalogue(file);
    if (f == nullptr) {
        complain("cannot read the %s catalogue %s: %s", kind, file,
                 errno != 0 ? std::strerror(errno) : "not a regular file");
        return EXIT_RUN;
    }
    if (key[0] == '#') {
        char *end;
        errno = 0;
        *entry = std::strtol(key + 1, &end, 10);
        if (end == key + 1 || *end != '\0' || errno != 0 || *entry < 1) {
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
            Nearest near = {key, NEARLEN + 1, {}};
            consider_catalogue(&near, file, lines);
            complain("no %s in %s matches '%s'%s", kind, file, key, did_you_mean(near).c_str());
            return EXIT_USAGE;
        }
        if (found > 1) {
            std::fclose(f);
            complain("%d %ss in %s match '%s':", found, kind, file, key);
            std::string shown;
            for (int k = 0; k < found && k < MAXLISTED; k++) {
                terminal_text(m[k].name, &shown);
                std::fprintf(stderr, "  #%ld %s\n", m[k].entry, shown.c_str());
            }
            if (found > MAXLISTED)
                std::fprintf(stderr, "  ...\n");
            return EXIT_USAGE;
        }
        *entry = m[0].entry;
        std::rewind(f);
    }
    int status = catentry(f, lines, *entry, s1, s2);
    std::fclose(f);
    if (status == CAT_END) {
        complain("the %s catalogue %s has no entry %ld", kind, file, *entry);
        return EXIT_USAGE;
    }
    if (status != 0) {
        complain("entry %ld of %s is not in the catalogue format", *entry, file);
        return EXIT_RUN;
    }
    return 0;
}

// The major body MAJOR[k] into *b, spelt as given.
static void major_body(int k, const char *spelt, CliBody *b)
{
    b->body = MAJOR[k].kind == BodyKind::sun    ? sun_body()
              : MAJOR[k].kind == BodyKind::moon ? moon_body()
                                                : planet_body(MAJOR[k].number).value();
    b->entry = 0;
    // The Sun and the Moon are headed with their article; a planet by its
    // record's name.
    bool article = MAJOR[k].kind != BodyKind::planet;
    std::snprintf(b->name, sizeof b->name, "%s%s", article ? "The " : "", b->body.name);
    std::snprintf(b->shown, sizeof b->shown, "%s", b->body.name);
    std::snprintf(b->spelt, sizeof b->spelt, "%s", spelt);
}

// The star st, entry number entry of its catalogue, into *b, spelt as given;
// a star of epoch B1950 is carried to FK5 at J2000 once, here.
static void catalogue_star(const star &st, long entry, const char *spelt, CliBody *b)
{
    b->body = star_body(st.epoch == B1950 ? fk5_star(st) : st);
    b->entry = entry;
    std::snprintf(b->name, sizeof b->name, "%s", st.obname);
    const char *proper = proper_name(st.obname);
    std::snprintf(b->shown, sizeof b->shown, "%s", proper != nullptr ? proper : st.obname);
    std::snprintf(b->spelt, sizeof b->spelt, "%s", spelt);
}

// The body named by text, with the catalogues starcat and orbitcat, into
// *b; a name that names nothing is said with the nearest names. Returns 0,
// or the exit status after its message.
static int choose_body(const char *text, const char *starcat, const char *orbitcat, CliBody *b)
{
    for (int k = 0; k < static_cast<int>(sizeof MAJOR / sizeof MAJOR[0]); k++) {
        if (strcasecmp(text, MAJOR[k].name) == 0) {
            major_body(k, text, b);
            return 0;
        }
    }
    char s1[128], s2[128];
    if (strncasecmp(text, "star:", 5) == 0 && text[5] != '\0') {
        long entry;
        int status = catalogue_entry(starcat, 1, text + 5, "star", s1, nullptr, &entry);
        if (status != 0)
            return status;
        star st{};
        status = parse_star(s1, &st);
        if (status != 0) {
            complain("the star %s in %s is not %s", text + 5, starcat,
                     status == CAT_UNUSABLE ? "a usable star" : "in the catalogue format");
            return EXIT_RUN;
        }
        catalogue_star(st, entry, text, b);
        return 0;
    }
    if (strncasecmp(text, "orbit:", 6) == 0 && text[6] != '\0') {
        long entry;
        int status = catalogue_entry(orbitcat, 2, text + 6, "orbit", s1, s2, &entry);
        if (status != 0)
            return status;
        orbit ob{};
        status = parse_orbit(s1, s2, &ob);
        if (status != 0) {
            complain("the orbit %s in %s is not %s", text + 6, orbitcat,
                     status == CAT_UNUSABLE ? "a usable orbit" : "in the catalogue format");
            return EXIT_RUN;
        }
        if (std::strcmp(ob.obname, "Earth") == 0) {
            complain("the orbit %s is the Earth's own, not a body to tabulate", text + 6);
            return EXIT_USAGE;
        }
        b->body = orbit_body(ob);
        b->entry = entry;
        std::snprintf(b->name, sizeof b->name, "%s", ob.obname);
        std::snprintf(b->shown, sizeof b->shown, "%s", ob.obname);
        std::snprintf(b->spelt, sizeof b->spelt, "%s", text);
        return 0;
    }
    Nearest near = {text, NEARLEN + 1, {}};
    for (const auto &m : MAJOR)
        consider(&near, m.name, m.name);
    consider(&near, PLANETS, PLANETS);
    consider(&near, BRIGHT_STARS, BRIGHT_STARS);
    consider_catalogue(&near, starcat, 1);
    consider_catalogue(&near, orbitcat, 2);
    if (near.names.empty())
        complain("no body \"%s\" (sun, moon, mercury ... pluto, planets, bright-stars, "
                 "star:NAME, orbit:NAME)", text);
    else
        complain("no body \"%s\"%s", text, did_you_mean(near).c_str());
    return EXIT_USAGE;
}

// The stars of a catalogue brighter than BRIGHT_MAG, with their entry numbers.
struct BrightStars {
    std::vector<std::pair<long, star>> found;
};

// Keeps the star of the catalogue entry s1 (number entry) in ctx when it is
// usable and brighter than BRIGHT_MAG.
static bool bright_star(long entry, const char *s1, const char *, void *ctx)
{
    BrightStars *b = static_cast<BrightStars *>(ctx);
    star st{};
    if (parse_star(s1, &st) == 0 && st.mag < BRIGHT_MAG)
        b->found.push_back({entry, st});
    return b->found.size() <= static_cast<std::size_t>(MAXBODIES);
}

// The group bright-stars of the star catalogue starcat into *bodies, each
// spelt "star:NAME" by its proper name when that names it alone in the
// catalogue, else "star:#N". Returns 0, or the exit status after its message.
static int bright_stars(const char *starcat, std::vector<CliBody> *bodies)
{
    errno = 0;
    std::FILE *f = open_catalogue(starcat);
    if (f == nullptr) {
        complain("cannot read the star catalogue %s: %s", starcat,
                 errno != 0 ? std::strerror(errno) : "not a regular file");
        return EXIT_RUN;
    }
    BrightStars b;
    if (catscan(f, 1, bright_star, &b) != 0) {
        std::fclose(f);
        complain("the star catalogue %s is not a text file", starcat);
        return EXIT_RUN;
    }
    if (b.found.empty()) {
        std::fclose(f);
        complain("no star in %s is brighter than magnitude %.1f", starcat, BRIGHT_MAG);
        return EXIT_USAGE;
    }
    for (const auto &entry : b.found) {
        const char *proper = proper_name(entry.second.obname);
        CatMatch m[2];
        int matches = 0;
        if (proper != nullptr) {
            std::rewind(f);
            matches = catsearch(f, 1, proper, m, 2);
        }
        char spelt[CLITEXT];
        if (matches == 1 && m[0].entry == entry.first)
            std::snprintf(spelt, sizeof spelt, "star:%s", proper);
        else
            std::snprintf(spelt, sizeof spelt, "star:#%ld", entry.first);
        CliBody body;
        catalogue_star(entry.second, entry.first, spelt, &body);
        bodies->push_back(body);
    }
    std::fclose(f);
    return 0;
}

// Adds body to the run's bodies unless it is there already (the same kind,
// planet and catalogue entry). Returns 0, or EXIT_USAGE after its message
// when the run would have more than MAXBODIES.
static int add_body(const CliBody &body, CliRun *run)
{
    for (const CliBody &b : run->bodies)
        if (b.body.kind == body.body.kind && b.body.planet == body.body.planet &&
            b.entry == body.entry)
            return 0;
    if (run->bodies.size() >= static_cast<std::size_t>(MAXBODIES)) {
        complain("more than %d bodies", MAXBODIES);
        return EXIT_USAGE;
    }
    run->bodies.push_back(body);
    return 0;
}

// choose_bodies: the bodies of each --body of o, names separated by commas
// and the groups planets (Mercury to Neptune) and bright-stars (the star
// catalogue's stars brighter than magnitude 1.5), with the catalogues
// starcat and orbitcat, into run->bodies in the order given, each once;
// run->several is set when a group or more than one name is given.
// Returns 0, or the exit status after its message.
int choose_bodies(const CliOptions &o, const char *starcat, const char *orbitcat, CliRun *run)
{
    run->bodies.clear();
    run->several = o.bodies.size() > 1;
    for (const char *given : o.bodies) {
        std::string list = given;
        std::size_t start = 0;
        for (;;) {
            std::size_t comma = list.find(',', start);
            std::string name = list.substr(start, comma == std::string::npos ? comma
                                                                               : comma - start);
            if (comma != std::string::npos)
                run->several = true;
            if (name.empty()) {
                complain("--body '%s' has an empty name", given);
                return EXIT_USAGE;
            }
            std::vector<CliBody> found;
            int status = 0;
            if (strcasecmp(name.c_str(), PLANETS) == 0) {
                run->several = true;
                for (int k = 0; k < static_cast<int>(sizeof MAJOR / sizeof MAJOR[0]); k++) {
                    if (MAJOR[k].planet) {
                        found.emplace_back();
                        major_body(k, MAJOR[k].name, &found.back());
                    }
                }
            } else if (strcasecmp(name.c_str(), BRIGHT_STARS) == 0) {
                run->several = true;
                status = bright_stars(starcat, &found);
            } else {
                found.emplace_back();
                status = choose_body(name.c_str(), starcat, orbitcat, &found.back());
            }
            for (std::size_t k = 0; status == 0 && k < found.size(); k++)
                status = add_body(found[k], run);
            if (status != 0)
                return status;
            if (comma == std::string::npos)
                break;
            start = comma + 1;
        }
    }
    return 0;
}

}  // namespace orvik
