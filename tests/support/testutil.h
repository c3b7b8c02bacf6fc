// Shared helpers of the tests: tolerance comparison, scripted runs of the
// orvik executable, and the independent JPL reader on the bundled DE200 file.
#ifndef ORVIK_TESTUTIL_H
#define ORVIK_TESTUTIL_H

#include <functional>
#include <string>
#include <vector>
#include <gtest/gtest.h>

namespace orviktest {

// vvd: success when |actual - expected| <= tol; otherwise a failure that
// names the quantity and gives the value wanted, the value got, their
// difference and its ratio to the tolerance, as ERFA's test vvd reports.
::testing::AssertionResult vvd(double actual, double expected, double tol, const std::string &what);

// Expect |actual - expected| <= tol, naming the quantity on failure.
#define EXPECT_VVD(actual, expected, tol, what) \
    EXPECT_TRUE(::orviktest::vvd((actual), (expected), (tol), (what)))

// The lines of text, without their line ends (a last line without one counts).
std::vector<std::string> split_lines(const std::string &text);

// The numbers of a line of text, read from its start up to the first thing
// that is not a number (an eph.ans record, say).
std::vector<double> numbers(const std::string &text);

// Number of places where what occurs in text (overlapping ones included).
std::size_t occurrences(const std::string &text, const std::string &what);

// Runs body with the process's standard output captured; returns what it printed.
std::string capture_stdout(const std::function<void()> &body);

// Runs body with the process's standard input read from the given text.
void with_stdin(const std::string &input, const std::function<void()> &body);

// Path of the bundled data file name (de200.bin, star.cat, ...).
std::string data_path(const std::string &name);

// A new empty temporary directory; removed by remove_tree.
std::string make_tempdir();
void remove_tree(const std::string &dir);
void write_file(const std::string &path, const std::string &content);
std::string read_file(const std::string &path);

// An orvik.ini for a mid-latitude site naming the bundled DE200 file:
// east longitude, geodetic latitude, height, temperature, pressure, jdflag,
// Delta T, as given.
std::string make_ini(double tlong = -71.13, double glat = 42.17, double height = 0.0,
                     double temp = 20.0, double press = 1013.0, int jdflag = 0,
                     double deltat = 0.0);

struct RunResult {
    std::string out;      // console text
    std::string ephans;   // contents of eph.ans (empty if absent or not a regular file)
    int status;           // exit status, or -1 when the run did not end normally
};

// Runs orvik in dir with the given console input (through a pipe) and returns
// its console text, eph.ans and exit status. The run is killed after
// timeout_s seconds.
RunResult run_orvik(const std::string &dir, const std::string &input, int timeout_s = 120);

// Runs orvik in a fresh temporary directory holding the given orvik.ini
// (none when ini is empty).
RunResult run_with_ini(const std::string &ini, const std::string &input, int timeout_s = 120);

struct CliResult {
    std::string out;      // standard output
    std::string err;      // standard error
    int status;           // exit status, or -1 when the run did not end normally
};

// Runs the program exe (orvik unless named) in dir with the arguments args
// (each passed as one argument) and standard input closed, under the
// environment assignments env ("TZ=UTC", ...) added to the test's. The run
// is killed after timeout_s seconds.
CliResult run_cli(const std::string &dir, const std::vector<std::string> &args,
                  const std::vector<std::string> &env = {}, int timeout_s = 60,
                  const std::string &exe = "");

// The bundled de405.bin with its data record `record` (from 0) zeroed, a
// damaged copy the reader refuses when a run reaches that record; span
// receives the Julian days the record covered (its first two words).
std::string de405_zeroed_record(int record, double span[2]);

// The bundled de405.bin with word `word` (from 1) of its data record
// `record` set to value, written in the file's byte order; span as above.
std::string de405_with_word(int record, int word, double value, double span[2]);

// text quoted for the shell.
std::string shell_quote(const std::string &text);

// Position and velocity (au, au/day; J2000 equator) of target relative to
// center at the TDB Julian date jd, from the independent JPL reader on the
// bundled de200.bin. Numbering of that reader: 1 Mercury ... 9 Pluto,
// 3 Earth, 10 Moon, 11 Sun, 12 solar-system barycentre, 13 Earth-Moon
// barycentre, 14 nutations (radians), 15 librations (radians). Returns
// false outside the file.
bool ref_state(double jd, int target, int center, double pv[6]);

// Makes ref_state (and the references built on it) read the JPL file at
// path instead of the bundled de200.bin; an empty path restores that.
void use_ref_file(const std::string &path);

// The value of the named constant of ref_state's file, by the same reader.
bool ref_constant(const std::string &name, double *value);

}  // namespace orviktest

#endif
