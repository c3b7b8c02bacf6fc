// Where orvik finds its files: the installed data and settings, files named
// relative to the settings file, the catalogues and the ephemeris file a
// bare name such as "de405" stands for.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include "cli/cli.h"

#ifndef ORVIK_INSTALL_DATADIR
#define ORVIK_INSTALL_DATADIR "/usr/local/share/orvik"
#endif

namespace orvik {

constexpr int PATHSIZE = 4096;         // a file name, terminator included

// True when path names a directory.
static bool is_dir(const char *path)
{
    struct stat st;
    return ::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// True when path names a regular file.
static bool is_file(const char *path)
{
    struct stat st;
    return ::stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

// readable_file: true when path opens for reading and is a regular file.
// It is opened without blocking, so that a FIFO or a device cannot make the
// run wait.
bool readable_file(const char *path)
{
    int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    return ok;
}

// directory_of: the directory part of path ("." when it has none) into dir
// (size bytes).
void directory_of(const char *path, char *dir, int size)
{
    const char *slash = std::strrchr(path, '/');
    if (slash == nullptr)
        std::snprintf(dir, static_cast<std::size_t>(size), ".");
    else if (slash == path)
        std::snprintf(dir, static_cast<std::size_t>(size), "/");
    else
        std::snprintf(dir, static_cast<std::size_t>(size), "%.*s", static_cast<int>(slash - path),
                      path);
}

// relative_to: name taken relative to the directory dir unless it is
// absolute (or dir is ".").
std::string relative_to(const char *dir, const char *name)
{
    if (name[0] == '/' || std::strcmp(dir, ".") == 0)
        return name;
    return std::string(dir) + "/" + name;
}

// The installed data directory a client that is not the executable named
// (set_installed_datadir); empty: none.
static std::string client_datadir;

// set_installed_datadir: the client's installed data directory, dir, for
// installed_datadir to give; the Python module finds it from its own file,
// the interpreter being the running executable. Called before any search.
void set_installed_datadir(const char *dir)
{
    client_datadir = dir;
}

// installed_datadir: share/orvik beside the directory of the running
// executable (found through /proc/self/exe, so that an install into any
// prefix works), without its "..", or the client's directory
// (set_installed_datadir), into buf (size bytes). False when there is
// none: the program runs from its build tree, say.
bool installed_datadir(char *buf, int size)
{
    if (!client_datadir.empty()) {
        int got = std::snprintf(buf, static_cast<std::size_t>(size), "%s",
                                client_datadir.c_str());
        return is_dir(client_datadir.c_str()) && got > 0 && got < size;
    }
    char exe[PATHSIZE];
    ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0)
        return false;
    exe[n] = '\0';
    char *slash = std::strrchr(exe, '/');
    if (slash == nullptr)
        return false;
    *slash = '\0';
    char beside[PATHSIZE + 16], real[PATH_MAX];
    std::snprintf(beside, sizeof beside, "%s/../share/orvik", exe);
    if (::realpath(beside, real) == nullptr || !is_dir(real))
        return false;
    int got = std::snprintf(buf, static_cast<std::size_t>(size), "%s", real);
    return got > 0 && got < size;
}

// datadir: the directory of the installed data into buf (size bytes): the
// one beside the executable (installed_datadir), else that of the prefix
// the program was configured with. False when neither exists.
bool datadir(char *buf, int size)
{
    if (installed_datadir(buf, size))
        return true;
    int got = std::snprintf(buf, static_cast<std::size_t>(size), "%s", ORVIK_INSTALL_DATADIR);
    return got > 0 && got < size && is_dir(buf);
}

// cli_findini: the initialisation file of the command-line mode into buf
// (size bytes): ./orvik.ini, else $XDG_CONFIG_HOME/orvik/orvik.ini (with
// ~/.config when XDG_CONFIG_HOME is unset or empty), else the sample
// orvik.ini of the installed data. False, with buf empty, when there is none.
bool cli_findini(char *buf, int size)
{
    std::size_t sz = static_cast<std::size_t>(size);
    if (is_file("orvik.ini")) {
        std::snprintf(buf, sz, "orvik.ini");
        return true;
    }
    const char *xdg = std::getenv("XDG_CONFIG_HOME");
    const char *home = std::getenv("HOME");
    int got = -1;
    if (xdg != nullptr && *xdg != '\0')
        got = std::snprintf(buf, sz, "%s/orvik/orvik.ini", xdg);
    else if (home != nullptr && *home != '\0')
        got = std::snprintf(buf, sz, "%s/.config/orvik/orvik.ini", home);
    if (got > 0 && got < size && is_file(buf))
        return true;
    char dir[PATHSIZE];
    if (datadir(dir, sizeof dir)) {
        got = std::snprintf(buf, sz, "%s/orvik.ini", dir);
        if (got > 0 && got < size && is_file(buf))
            return true;
    }
    buf[0] = '\0';
    return false;
}

// The file name in the installed data, or empty when there is none.
static std::string installed_file(const char *name)
{
    char data[PATHSIZE];
    return datadir(data, sizeof data) ? std::string(data) + "/" + name : std::string();
}

// default_catalogue: the catalogue file name (star.cat, orbit.cat) of a run
// with the settings file inipath (empty: none): the one beside the settings
// file, else the installed one, else name itself.
std::string default_catalogue(const char *inipath, const char *name)
{
    if (inipath[0] != '\0') {
        char dir[PATHSIZE];
        directory_of(inipath, dir, sizeof dir);
        std::string beside = relative_to(dir, name);
        if (readable_file(beside.c_str()))
            return beside;
    }
    std::string inst = installed_file(name);
    return inst.empty() ? std::string(name) : inst;
}

// relative_list: each name of the ';'-separated list names taken relative
// to the directory dir unless absolute (relative_to), joined again.
std::string relative_list(const char *dir, const char *names)
{
    std::string out;
    const char *p = names;
    for (;;) {
        const char *semi = std::strchr(p, ';');
        const std::string one = semi ? std::string(p, static_cast<std::size_t>(semi - p)) : p;
        out += relative_to(dir, one.c_str());
        if (semi == nullptr)
            return out;
        out += ';';
        p = semi + 1;
    }
}

// installed_ephemeris: the installed DE200 file, else the DE405 one, else
// empty.
std::string installed_ephemeris()
{
    for (const char *name : {"de200.bin", "de405.bin"}) {
        std::string inst = installed_file(name);
        if (!inst.empty() && readable_file(inst.c_str()))
            return inst;
    }
    return std::string();
}

// no_bare_ephemeris: the message for the bare ephemeris name that stands
// for no file, with the places looked in (bare_ephemeris's where).
std::string no_bare_ephemeris(const char *name, const std::string &where)
{
    const std::string n = name;
    return "cannot find the ephemeris " + n + ": no " + n + ".bin or " + n + ".bsp " + where;
}

// outside_ephemeris: the message for the date jd (the file's dynamical
// time) outside the ephemeris file path of first ... last: "DATE is
// outside the ephemeris file PATH (FIRST to LAST)", ISO 8601 dates in TT.
std::string outside_ephemeris(double jd, const char *path, double first, double last)
{
    CliZone ut;
    ut.kind = ZONE_UT;
    ut.offset = 0;
    ut.name[0] = '\0';
    char date[CLITIME], from[CLITIME], to[CLITIME];
    cli_format_time(jd, ut, true, false, date, sizeof date);
    cli_format_time(first, ut, true, false, from, sizeof from);
    cli_format_time(last, ut, true, false, to, sizeof to);
    return std::string(date) + " is outside the ephemeris file " + path + " (" + from + " to " +
           to + ")";
}

// bare_ephemeris: true when name is a bare ephemeris name (no directory,
// no extension, "de405") that is not the name of a file here: the file it
// stands for is then NAME.bin, else the SPK kernel NAME.bsp, beside the
// settings file inipath (empty: none), else in data/ of the current
// directory, else in the installed data, into *path; empty when none of
// them is a regular file, with the places looked in, for the message, in
// *where.
bool bare_ephemeris(const char *name, const char *inipath, std::string *path, std::string *where)
{
    if (name[0] == '\0' || std::strpbrk(name, "/.") != nullptr || readable_file(name))
        return false;
    std::string dirs[3];
    std::string said[3];
    int n = 0;
    if (inipath[0] != '\0') {
        char dir[PATHSIZE];
        directory_of(inipath, dir, sizeof dir);
        dirs[n] = dir;
        said[n++] = std::string("beside ") + inipath;
    }
    dirs[n] = "data";
    said[n++] = "in data/";
    char data[PATHSIZE];
    if (datadir(data, sizeof data)) {
        dirs[n] = data;
        said[n++] = std::string("in ") + data;
    }
    path->clear();
    where->clear();
    for (const char *ext : {".bin", ".bsp"}) {
        const std::string file = std::string(name) + ext;
        for (int k = 0; k < n && path->empty(); k++) {
            const std::string place =
                k == 0 && inipath[0] != '\0' ? relative_to(dirs[k].c_str(), file.c_str())
                                              : dirs[k] + "/" + file;
            if (readable_file(place.c_str()))
                *path = place;
        }
    }
    for (int k = 0; k < n; k++)
        *where += (k == 0 ? "" : k == n - 1 ? " or " : ", ") + said[k];
    return true;
}

}  // namespace orvik
