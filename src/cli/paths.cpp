// Where an installed orvik finds its data and its settings.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include "protos.h"

#ifndef ORVIK_INSTALL_DATADIR
#define ORVIK_INSTALL_DATADIR "/usr/local/share/orvik"
#endif

namespace orvik {

static bool is_dir(const char *path)
{
    struct stat st;
    return ::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

static bool is_file(const char *path)
{
    struct stat st;
    return ::stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

// datadir: the directory of the installed data into buf (size bytes):
// share/orvik beside the directory of the running executable (found through
// /proc/self/exe, so that an install into any prefix works), else that of
// the prefix the program was configured with. False when neither exists.
bool datadir(char *buf, int size)
{
    char exe[4096];
    ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n > 0) {
        exe[n] = '\0';
        char *slash = std::strrchr(exe, '/');
        if (slash != nullptr) {
            *slash = '\0';
            int got = std::snprintf(buf, static_cast<std::size_t>(size), "%s/../share/orvik", exe);
            if (got > 0 && got < size && is_dir(buf))
                return true;
        }
    }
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
    char dir[4096];
    if (datadir(dir, sizeof dir)) {
        got = std::snprintf(buf, sz, "%s/orvik.ini", dir);
        if (got > 0 && got < size && is_file(buf))
            return true;
    }
    buf[0] = '\0';
    return false;
}

}  // namespace orvik
