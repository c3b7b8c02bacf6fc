// The command line's clock of UTC: dates read and written in Coordinated
// Universal Time with its leap seconds, the run's instants being TT.
#ifndef ORVIK_CLI_UTC_H
#define ORVIK_CLI_UTC_H

#include "cli/cli.h"

namespace orvik {

constexpr double JD_UNIX = 2440587.5;  // Julian day of 1970 January 1, 0h
constexpr int UTC_FIRST_YEAR = 1960;   // UTC and ERFA's table of it begin
constexpr int UTC_NOT_A_TIME = 1;      // cli_parse_utc: no date, or no such second
constexpr int UTC_BEFORE_1960 = 2;     // cli_parse_utc: before UTC began

int cli_parse_utc(const char *text, const CliZone &zone, double *tt, bool *dubious, char *why,
                  int size);
bool cli_parse_label(const char *text, long long *us, char *why, int size);
bool cli_label_ms(double jd, bool utc, long long *ms);   // a time as the rows write it
int cli_tt_of_utc_fields(long long t, double second, double *tt, bool *dubious);
double cli_utc_jd(double tt);            // ERFA's quasi Julian day of UTC; NaN before 1960
double cli_tt_of_utc_jd(double utc);     // its inverse
int cli_date_utc(const char *what, const char *text, const CliRun &run, double *tt);
void cli_leap_table_note(double first, double last);   // on stderr when the rows pass the table
void cli_format_utc_times(double tt, const CliZone &zone, char *text, char *brief, int size);

}  // namespace orvik

#endif
