/*
 * Helpers that let tests compare figures, run programs through the shell and prepare damaged or
 * alternative ephemeris files. A program run goes from files in a working directory through one
 * shell command and back into strings, so the calling test sees only text and a status. The two
 * DE405 builders share one routine that loads the file, finds a record and learns its byte order.
 * The reference functions share one open handle, which ref_state opens on first need and
 * use_ref_file drops. The capture helpers redirect process-wide descriptors and put them back
 * after the body returns.
 */
#include "testutil.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <utility>
#include <unistd.h>

extern "C" {
#include "jpleph.h"
}

namespace orviktest {

std::vector<double> numbers(const std::string &text)
{
    std::vector<double> v;
    const char *p = text.c_str();
    char *end;
    // strtod leaves end equal to p when it converts nothing, which ends the loop at the first
    // non-number or at the end of the text. "1 2.5 x 3" gives 1 and 2.5.
    for (double x = std::strtod(p, &end); end != p; x = std::strtod(p, &end)) {
        v.push_back(x);
        p = end;
    }
    return v;
}

::testing::AssertionResult vvd(double actual, double expected, double tol, const std::string &what)
{
    // A NaN on either side makes the difference NaN, which fails the comparison below, so it is
    // reported as a failure.
    double difference = actual - expected;
    if (std::fabs(difference) <= tol)
        return ::testing::AssertionSuccess();
    char figures[160];
    std::snprintf(figures, sizeof figures, ": wanted %.17g, got %.17g, difference %.3g, %.3g times the tolerance %.3g",
                  expected, actual, difference, std::fabs(difference) / tol, tol);
    return ::testing::AssertionFailure() << what << figures;
}

std::vector<std::string> split_lines(const std::string &text)
{
    std::vector<std::string> v;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        v.push_back(line);
    return v;
}

std::size_t occurrences(const std::string &text, const std::string &what)
{
    std::size_t n = 0;
    // Moving on by one place, not by the length of what, is what counts overlaps: "aa" in "aaa" is
    // found at 0 and 1, giving 2.
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        n++;
    return n;
}

std::string capture_stdout(const std::function<void()> &body)
{
    // Text buffered before the switch must go to the real output first, or it would turn up in the
    // capture.
    std::fflush(stdout);
    std::FILE *tmp = std::tmpfile();
    int saved = dup(fileno(stdout));
    dup2(fileno(tmp), fileno(stdout));
    body();
    // The body's buffered text has to be written while the descriptor still points at the
    // temporary file.
    std::fflush(stdout);
    dup2(saved, fileno(stdout));
    close(saved);
    std::string text;
    // The duplicated descriptor shares its file offset with tmp, which therefore stands at the end
    // of what the body wrote.
    std::rewind(tmp);
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, tmp)) > 0)
        text.append(buf, n);
    std::fclose(tmp);
    return text;
}

void with_stdin(const std::string &input, const std::function<void()> &body)
{
    std::FILE *tmp = std::tmpfile();
    std::fwrite(input.data(), 1, input.size(), tmp);
    // This also pushes the buffered input out to the file and sets the offset that stdin will
    // share back to 0.
    std::rewind(tmp);
    int saved = dup(fileno(stdin));
    dup2(fileno(tmp), fileno(stdin));
    // An end-of-file mark left by earlier reading could keep stdin from reading the new text.
    std::clearerr(stdin);
    body();
    std::fflush(stdin);   // glibc drops what stdin has buffered from the text
    dup2(saved, fileno(stdin));
    close(saved);
    std::clearerr(stdin);
    std::fclose(tmp);
}

std::string data_path(const std::string &name)
{
    return std::string(ORVIK_DATA_DIR) + "/" + name;
}

std::string make_tempdir()
{
    // mkdtemp overwrites the X's in place, so this must be a writable array; the return copies it
    // into a string before it goes out of scope.
    char tmpl[] = "/tmp/orviktest.XXXXXX";
    const char *d = mkdtemp(tmpl);
    if (d == nullptr)
        std::abort();
    return d;
}

void remove_tree(const std::string &dir)
{
    std::string cmd = "rm -rf '" + dir + "'";
    if (std::system(cmd.c_str()) != 0)
        std::fprintf(stderr, "could not remove %s\n", dir.c_str());
}

void write_file(const std::string &path, const std::string &content)
{
    std::ofstream f(path, std::ios::binary);
    f << content;
}

std::string read_file(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    // A file that cannot be opened yields no characters, so the result is an empty string, the
    // same as for an empty file. The run functions rely on this for output that was not produced.
    s << f.rdbuf();
    return s.str();
}

std::string make_ini(double tlong, double glat, double height, double temp, double press,
                     int jdflag, double deltat)
{
    char buf[1024];
    // One value goes on each line, in a fixed order, with the ephemeris path last. Values are
    // rounded to the printed decimals, so a longitude of -71.13 becomes -71.130000.
    std::snprintf(buf, sizeof buf,
                  "%.6f\n%.6f\n%.3f\n%.2f\n%.2f\n%d\n%.3f\n%s\n", tlong, glat, height, temp,
                  press, jdflag, deltat, data_path("de200.bin").c_str());
    return buf;
}

RunResult run_orvik(const std::string &dir, const std::string &input, int timeout_s)
{
    write_file(dir + "/.input", input);
    std::string cmd = "cd '" + dir + "' && timeout -s KILL " + std::to_string(timeout_s) + " '" +
                      ORVIK_EXE + "' < .input > .output 2> .stderr";
    int rc = std::system(cmd.c_str());
    RunResult r;
    // 137 is 128 + 9, the status that stands for death by SIGKILL, which is how timeout ends an
    // overlong run. It becomes -1 like an abnormal end, while an exit status of 3 stays 3.
    r.status = (WIFEXITED(rc) && WEXITSTATUS(rc) != 137) ? WEXITSTATUS(rc) : -1;
    r.out = read_file(dir + "/.output");
    // Only a regular file is read: a FIFO would block, a link leads elsewhere.
    struct stat st;
    if (lstat((dir + "/eph.ans").c_str(), &st) == 0 && S_ISREG(st.st_mode))
        r.ephans = read_file(dir + "/eph.ans");
    std::string err = read_file(dir + "/.stderr");
    if (!err.empty())
        r.out += "\n[stderr]\n" + err;
    return r;
}

std::string shell_quote(const std::string &text)
{
    std::string q = "'";
    for (char c : text) {
        // A single quote cannot be escaped inside single quotes, so the quoting is closed, an
        // escaped quote added and the quoting reopened: it's becomes 'it'\''s'.
        if (c == '\'')
            q += "'\\''";
        else
            q += c;
    }
    return q + "'";
}

CliResult run_cli(const std::string &dir, const std::vector<std::string> &args,
                  const std::vector<std::string> &env, int timeout_s, const std::string &exe)
{
    // With no assignments, env simply runs the command that follows in the inherited environment.
    std::string cmd = "cd " + shell_quote(dir) + " && env";
    for (const std::string &e : env)
        cmd += " " + shell_quote(e);
    cmd += " timeout -s KILL " + std::to_string(timeout_s) + " " +
           shell_quote(exe.empty() ? ORVIK_EXE : exe);
    for (const std::string &a : args)
        cmd += " " + shell_quote(a);
    cmd += " <&- > .cli-out 2> .cli-err";
    int rc = std::system(cmd.c_str());
    CliResult r;
    r.status = (WIFEXITED(rc) && WEXITSTATUS(rc) != 137) ? WEXITSTATUS(rc) : -1;
    r.out = read_file(dir + "/.cli-out");
    r.err = read_file(dir + "/.cli-err");
    // The capture files are removed once read, so a test that lists dir does not find them.
    std::remove((dir + "/.cli-out").c_str());
    std::remove((dir + "/.cli-err").c_str());
    return r;
}

// The bundled de405.bin, the record's two date words into span in the host's
// order, the offset of data record `record` into *at and whether the file
// is of the other byte order into *other; empty when the file is shorter.
static std::string de405_at_record(int record, double span[2], std::size_t *at, bool *other)
{
    const std::size_t RECORD_BYTES = 8144;   // DE405: 1018 words of 8 bytes
    std::string de = read_file(data_path("de405.bin"));
    // Two header records come before data record 0.
    *at = (2 + static_cast<std::size_t>(record)) * RECORD_BYTES;
    if (de.size() < *at + RECORD_BYTES)
        return std::string();
    // The first word is a Julian date, expected between 2.0e6 and 3.0e6. Read in the wrong byte
    // order, such a date has its trailing zero bytes in front and comes out as a tiny number,
    // which marks the file as the other order.
    std::memcpy(span, de.data() + *at, 2 * sizeof(double));
    *other = !(span[0] > 2.0e6 && span[0] < 3.0e6);
    if (*other) {
        for (int k = 0; k < 2; k++) {
            unsigned char b[8];
            std::memcpy(b, &span[k], 8);
            for (int i = 0; i < 4; i++)
                std::swap(b[i], b[7 - i]);
            std::memcpy(&span[k], b, 8);
        }
    }
    return de;
}

std::string de405_zeroed_record(int record, double span[2])
{
    const std::size_t RECORD_BYTES = 8144;
    std::size_t at;
    bool other;
    std::string de = de405_at_record(record, span, &at, &other);
    // The replacement has the same length, so later records keep their offsets. span was filled
    // beforehand and still holds the dates that are wiped here.
    if (!de.empty())
        de.replace(at, RECORD_BYTES, std::string(RECORD_BYTES, '\0'));
    return de;
}

std::string de405_with_word(int record, int word, double value, double span[2])
{
    std::size_t at;
    bool other;
    std::string de = de405_at_record(record, span, &at, &other);
    if (de.empty())
        return de;
    unsigned char b[8];
    std::memcpy(b, &value, 8);
    if (other)
        for (int i = 0; i < 4; i++)
            std::swap(b[i], b[7 - i]);
    // Words count from 1 and must stay within 1 to 1018 to remain in this record: word 3, the
    // first after the two dates, lies 16 bytes in.
    de.replace(at + 8 * static_cast<std::size_t>(word - 1), 8, reinterpret_cast<const char *>(b),
               8);
    return de;
}

RunResult run_with_ini(const std::string &ini, const std::string &input, int timeout_s)
{
    std::string dir = make_tempdir();
    if (!ini.empty())
        write_file(dir + "/orvik.ini", ini);
    RunResult r = run_orvik(dir, input, timeout_s);
    remove_tree(dir);
    return r;
}

// The independent reader's handle on the file ref_state uses: the bundled
// de200.bin unless use_ref_file named another.
static std::string ref_path;
static void *ref_eph = nullptr;

void use_ref_file(const std::string &path)
{
    // Only the old handle is closed here; the new path is first opened by the next ref_state call,
    // which returns false if that fails.
    if (ref_eph != nullptr)
        jpl_close_ephemeris(ref_eph);
    ref_eph = nullptr;
    ref_path = path;
}

bool ref_state(double jd, int target, int center, double pv[6])
{
    // A failed open leaves the handle null, so the next call tries again.
    if (ref_eph == nullptr) {
        char names[1000][6];
        double values[1000];
        ref_eph = jpl_init_ephemeris((ref_path.empty() ? data_path("de200.bin") : ref_path).c_str(),
                                     names, values);
        if (ref_eph == nullptr)
            return false;
    }
    return jpl_pleph(ref_eph, jd, target, center, pv, 1) == 0;
}

bool ref_constant(const std::string &name, double *value)
{
    // This call is made only to open the file. Its result is ignored and the handle tested
    // instead, because a date outside the file also returns false yet leaves the handle open.
    if (ref_eph == nullptr) {
        double pv[6];
        ref_state(2451545.0, 11, 12, pv);
        if (ref_eph == nullptr)
            return false;
    }
    long n = jpl_get_long(ref_eph, JPL_EPHEM_N_CONSTANTS);
    for (int i = 0; i < n; i++) {
        char cname[16] = "";
        double v = jpl_get_constant(i, ref_eph, cname);
        // A name padded with blanks is cut at the first one so that it can equal the plain name;
        // one without blanks stays whole.
        std::string trimmed(cname);
        trimmed = trimmed.substr(0, trimmed.find(' '));
        if (trimmed == name) {
            *value = v;
            return true;
        }
    }
    return false;
}

}  // namespace orviktest
