// The command line's settings and files: the settings file and the
// catalogues and ephemeris file of a run.
#include <cstdio>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include "protos.h"

namespace orvik {

constexpr int PATHSIZE = 4096;         // a file name, terminator included

// The directory part of path ("." when it has none) into dir.
static void directory_of(const char *path, char *dir, int size)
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

// name taken relative to the directory dir unless it is absolute.
static std::string relative_to(const char *dir, const char *name)
{
    if (name[0] == '/' || std::strcmp(dir, ".") == 0)
        return name;
    return std::string(dir) + "/" + name;
}

// True when path opens for reading and is a regular file. It is opened
// without blocking, so that a FIFO or a device cannot make the run wait.
static bool readable_file(const char *path)
{
    int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    return ok;
}

// The settings file of the run (--ini, else the one cli_findini finds),
// read into *ini, and the files of the run: the catalogues as named, else
// beside the settings file, else the installed ones; the ephemeris file as
// named, else the settings file's line 8 (a file so named is the one used,
// or refused: it is never replaced by another), else an installed DE200 or
// DE405 file, else none (*ephem empty: the caller says so once the
// arguments have been checked). Returns 0, or EXIT_RUN after its message.
int find_files(const CliOptions &o, IniValues *ini, std::string *starcat, std::string *orbitcat,
               std::string *ephem)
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
    char data[PATHSIZE];
    bool installed = datadir(data, sizeof data);
    auto installed_file = [&](const char *name) {
        return installed ? std::string(data) + "/" + name : std::string();
    };
    auto catalogue = [&](const char *given, const char *name) {
        if (given != nullptr)
            return std::string(given);
        std::string beside = relative_to(inidir, name);
        if (inipath[0] != '\0' && readable_file(beside.c_str()))
            return beside;
        std::string inst = installed_file(name);
        return inst.empty() ? std::string(name) : inst;
    };
    *starcat = catalogue(o.starcat, "star.cat");
    *orbitcat = catalogue(o.orbitcat, "orbit.cat");
    ephem->clear();
    if (o.ephemeris != nullptr) {
        *ephem = o.ephemeris;
    } else if (ini->dename[0] != '\0') {
        *ephem = relative_to(inidir, ini->dename);
    } else {
        for (const char *name : {"de200.bin", "de405.bin"}) {
            std::string inst = installed_file(name);
            if (!inst.empty() && readable_file(inst.c_str())) {
                *ephem = inst;
                break;
            }
        }
    }
    return 0;
}

}  // namespace orvik
