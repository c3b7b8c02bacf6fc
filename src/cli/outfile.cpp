// The files the command line writes (the chart, the run's description):
// each is written to a temporary file of its own beside the name it is
// given and renamed over that name only when the run has succeeded, so that
// a failed or interrupted run leaves whatever was there before, and two runs
// writing the same name leave one whole file. No name the run did not
// create is ever replaced or removed but the one it was asked to write.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include "cli/cli.h"

namespace orvik {

constexpr int MAXOUTPUTS = 2;          // files one run writes: the chart and its description
constexpr int OUTPATH = 4096;          // a file name, terminator included
constexpr int TEMPBASE = 200;          // bytes of the name kept in the temporary one's
constexpr int TEMPTRIES = 100;         // temporary names tried before giving up
constexpr mode_t OUTMODE = 0644;       // permissions of a new file, less the umask

// The signals that end a run from outside: their default action ends the
// process, which leaves the temporary files behind unless they are removed.
static const int ENDING_SIGNALS[] = {SIGHUP, SIGINT, SIGTERM, SIGPIPE, SIGXFSZ};

struct Output {
    char name[OUTPATH];                // the name to be written
    char temp[OUTPATH];                // the temporary file beside it
    const char *what;                  // "the chart", for messages
    std::FILE *f;                      // open while it is written
    bool closed;                       // written whole and closed
    volatile std::sig_atomic_t live;   // temp exists and is the run's own
};

static Output outputs[MAXOUTPUTS];
static int noutputs = 0;
static bool handlers_set = false;

// Removes every temporary file of the run. Async-signal-safe: it only
// reads the slots and calls unlink.
static void remove_temporaries()
{
    for (Output &o : outputs) {
        if (o.live) {
            ::unlink(o.temp);
            o.live = 0;
        }
    }
}

// A signal that ends the run: its temporary files go, then the signal
// ends the process as it would have (its handler was reset on entry).
static void on_ending_signal(int sig)
{
    remove_temporaries();
    ::raise(sig);
}

// Blocks (block true) or restores the ending signals, so that a temporary
// file and its slot are made or given up as one step.
static void hold_signals(bool block, sigset_t *saved)
{
    if (block) {
        sigset_t set;
        sigemptyset(&set);
        for (int sig : ENDING_SIGNALS)
            sigaddset(&set, sig);
        ::sigprocmask(SIG_BLOCK, &set, saved);
    } else {
        ::sigprocmask(SIG_SETMASK, saved, nullptr);
    }
}

// Once per run: the temporary files are removed when an ending signal
// arrives (one the caller ignores stays ignored) and when the program ends
// through exit, as the ephemeris reader ends it on a damaged record.
static void set_handlers()
{
    if (handlers_set)
        return;
    handlers_set = true;
    std::atexit(remove_temporaries);
    for (int sig : ENDING_SIGNALS) {
        struct sigaction old;
        if (::sigaction(sig, nullptr, &old) != 0 || old.sa_handler == SIG_IGN)
            continue;
        struct sigaction sa;
        std::memset(&sa, 0, sizeof sa);
        sa.sa_handler = on_ending_signal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESETHAND;
        ::sigaction(sig, &sa, nullptr);
    }
}

// output_open: opens a temporary file for the file name (what names it in
// messages, "the chart") in name's directory, created new
// (O_CREAT|O_EXCL|O_NOFOLLOW, mode 0644 less the umask). What is at name is
// not touched now; a regular file or a symbolic link (never followed) is
// replaced when the run is done (output_commit), anything else (a FIFO, a
// device, a directory) is refused. Returns the stream, or null after the
// message "cannot write WHAT NAME: REASON".
std::FILE *output_open(const char *name, const char *what)
{
    if (noutputs >= MAXOUTPUTS || std::strlen(name) >= sizeof outputs[0].name) {
        complain("cannot write %s %s: %s", what, name, std::strerror(ENAMETOOLONG));
        return nullptr;
    }
    struct stat st;
    if (::lstat(name, &st) == 0 && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
        complain("cannot write %s %s: not a regular file", what, name);
        return nullptr;
    }
    set_handlers();
    Output &o = outputs[noutputs];
    std::snprintf(o.name, sizeof o.name, "%s", name);
    o.what = what;
    o.f = nullptr;
    o.closed = false;
    o.live = 0;
    // The temporary name: hidden, in the same directory (a rename does not
    // cross file systems), told apart from other runs' by the process.
    const char *slash = std::strrchr(name, '/');
    int dirlen = slash != nullptr ? static_cast<int>(slash - name) + 1 : 0;
    const char *base = name + dirlen;
    int fd = -1;
    int err = 0;
    for (int k = 0; k < TEMPTRIES && fd < 0; k++) {
        int got = std::snprintf(o.temp, sizeof o.temp, "%.*s.%.*s.%ld.%d.tmp", dirlen, name,
                                TEMPBASE, base, static_cast<long>(::getpid()), k);
        if (got < 0 || got >= static_cast<int>(sizeof o.temp)) {
            err = ENAMETOOLONG;
            break;
        }
        sigset_t saved;
        hold_signals(true, &saved);
        fd = ::open(o.temp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, OUTMODE);
        err = errno;
        if (fd >= 0)
            o.live = 1;
        hold_signals(false, &saved);
        if (fd < 0 && err != EEXIST)
            break;
    }
    if (fd < 0) {
        complain("cannot write %s %s: %s", what, name, std::strerror(err));
        return nullptr;
    }
    o.f = ::fdopen(fd, "w");
    if (o.f == nullptr) {
        err = errno;
        ::close(fd);
        ::unlink(o.temp);
        o.live = 0;
        complain("cannot write %s %s: %s", what, name, std::strerror(err));
        return nullptr;
    }
    noutputs++;
    return o.f;
}

// output_close: the stream f of output_open flushed, passed to the disc and
// closed. Returns false when anything of it could not be written; the file
// then stays temporary, to be removed.
bool output_close(std::FILE *f)
{
    for (int k = 0; k < noutputs; k++) {
        Output &o = outputs[k];
        if (o.f != f)
            continue;
        bool ok = std::fflush(f) == 0 && !std::ferror(f) && ::fsync(::fileno(f)) == 0;
        ok = std::fclose(f) == 0 && ok;
        o.f = nullptr;
        o.closed = ok;
        return ok;
    }
    return false;
}

// output_commit: every output written whole (output_close) renamed over its
// name, the others removed. Returns 0, or EXIT_RUN after the message
// "cannot write WHAT NAME: REASON" for one that could not be renamed (the
// rest are then removed).
int output_commit()
{
    int status = 0;
    for (int k = 0; k < noutputs; k++) {
        Output &o = outputs[k];
        if (o.f != nullptr) {
            std::fclose(o.f);
            o.f = nullptr;
        }
        if (!o.closed || status != 0)
            continue;
        sigset_t saved;
        hold_signals(true, &saved);
        bool renamed = ::rename(o.temp, o.name) == 0;
        int err = errno;
        if (renamed)
            o.live = 0;
        hold_signals(false, &saved);
        if (!renamed) {
            complain("cannot write %s %s: %s", o.what, o.name, std::strerror(err));
            status = EXIT_RUN;
        }
    }
    remove_temporaries();
    noutputs = 0;
    return status;
}

// output_discard: every output of the run given up: its temporary file
// removed, what is at its name left as it was.
void output_discard()
{
    for (int k = 0; k < noutputs; k++) {
        if (outputs[k].f != nullptr)
            std::fclose(outputs[k].f);
        outputs[k].f = nullptr;
    }
    remove_temporaries();
    noutputs = 0;
}

// The device and inode of the file path names, links followed; false when
// there is none.
static bool file_id(const char *path, dev_t *dev, ino_t *ino)
{
    struct stat st;
    if (path == nullptr || path[0] == '\0' || ::stat(path, &st) != 0)
        return false;
    *dev = st.st_dev;
    *ino = st.st_ino;
    return true;
}

// output_same_name: true when the file names a and b are one entry of one
// directory (its device and inode, links followed), where two outputs
// would be renamed over each other; two names that lead to one file
// through links are two entries, each replaced on its own.
bool output_same_name(const char *a, const char *b)
{
    const char *base_a = std::strrchr(a, '/'), *base_b = std::strrchr(b, '/');
    base_a = base_a != nullptr ? base_a + 1 : a;
    base_b = base_b != nullptr ? base_b + 1 : b;
    if (std::strcmp(base_a, base_b) != 0)
        return false;
    char dir_a[OUTPATH], dir_b[OUTPATH];
    directory_of(a, dir_a, sizeof dir_a);
    directory_of(b, dir_b, sizeof dir_b);
    dev_t dev_a, dev_b;
    ino_t ino_a, ino_b;
    if (file_id(dir_a, &dev_a, &ino_a) && file_id(dir_b, &dev_b, &ino_b))
        return dev_a == dev_b && ino_a == ino_b;
    return std::strcmp(dir_a, dir_b) == 0;
}

// output_refused: checks that the file name to be written (what names it,
// "the chart") is none of the run's inputs, each a file name (empty or
// null: none) with its kind ("ephemeris file"), compared as the files they
// are (device and inode, links followed). Returns 0, or EXIT_USAGE after
// the message "WHAT NAME is also the run's KIND".
int output_refused(const char *name, const char *what, const OutputInput *inputs, int ninputs)
{
    dev_t dev, idev;
    ino_t ino, iino;
    if (!file_id(name, &dev, &ino))
        return 0;
    for (int k = 0; k < ninputs; k++) {
        if (file_id(inputs[k].path, &idev, &iino) && idev == dev && iino == ino) {
            complain("%s %s is also the run's %s", what, name, inputs[k].kind);
            return EXIT_USAGE;
        }
    }
    return 0;
}

}  // namespace orvik
