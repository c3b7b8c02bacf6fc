// Output of the command-line mode: rows of named fields streamed as an
// aligned table, as CSV (RFC 4180 quoting) or as one JSON array of objects.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>
#include "protos.h"

namespace orvik {

// The writer's state between writer_begin and writer_end.
static int out_format = FORMAT_TABLE;
static const CliField *out_fields = nullptr;
static int out_nfields = 0;
static const CliColumn *out_columns = nullptr;
static int out_ncolumns = 0;
static long out_rows = 0;
static long out_groups = 0;

// One CSV field: quoted when it holds a comma, a quote or a line end, each
// quote doubled.
static void csv_field(const char *text)
{
    if (std::strpbrk(text, ",\"\r\n") == nullptr) {
        std::fputs(text, stdout);
        return;
    }
    std::putchar('"');
    for (const char *c = text; *c != '\0'; c++) {
        if (*c == '"')
            std::putchar('"');
        std::putchar(*c);
    }
    std::putchar('"');
}

// Adds column k of the table, text padded to width (to the right for
// numbers), to line at n; returns the new length.
static int table_cell(char *line, int n, const char *text, int width, bool right, int k)
{
    int got = std::snprintf(line + n, static_cast<std::size_t>(CLITABLE - n),
                            right ? "%s%*s" : "%s%-*s", k > 0 ? " " : "", width, text);
    if (got < 0)
        return n;
    return n + got < CLITABLE - 1 ? n + got : CLITABLE - 1;
}

// Prints the table line of length n without its trailing blanks.
static void end_line(char *line, int n)
{
    while (n > 0 && line[n - 1] == ' ')
        n--;
    line[n] = '\0';
    std::printf("%s\n", line);
}

// writer_begin: starts the output in format (FORMAT_TABLE, FORMAT_CSV or
// FORMAT_JSON) of rows of the nfields fields; the table shows the ncolumns
// columns, under the nheading lines of heading. The arrays must live until
// writer_end.
void writer_begin(int format, const CliField *fields, int nfields, const CliColumn *columns,
                  int ncolumns, const char *const *heading, int nheading)
{
    out_format = format;
    out_fields = fields;
    out_nfields = nfields;
    out_columns = columns;
    out_ncolumns = ncolumns;
    out_rows = 0;
    out_groups = 0;
    if (format == FORMAT_CSV) {
        for (int k = 0; k < nfields; k++) {
            if (k > 0)
                std::putchar(',');
            csv_field(fields[k].name);
        }
        std::putchar('\n');
    } else if (format == FORMAT_JSON) {
        std::fputs("[", stdout);
    } else {
        for (int k = 0; k < nheading; k++)
            std::printf("%s\n", heading[k]);
        std::putchar('\n');
        char line[CLITABLE];
        int n = 0;
        for (int k = 0; k < ncolumns && n < CLITABLE - 1; k++)
            n = table_cell(line, n, columns[k].heading, columns[k].width, columns[k].right, k);
        end_line(line, n);
    }
}

// writer_row: writes one row, cells[k] holding field k (an empty text is
// an empty field: nothing in CSV, null in JSON).
void writer_row(const CliCell *cells)
{
    if (out_format == FORMAT_CSV) {
        for (int k = 0; k < out_nfields; k++) {
            if (k > 0)
                std::putchar(',');
            csv_field(cells[k].text);
        }
        std::putchar('\n');
    } else if (out_format == FORMAT_JSON) {
        nlohmann::ordered_json row = nlohmann::ordered_json::object();
        for (int k = 0; k < out_nfields; k++) {
            const char *text = cells[k].text;
            if (text[0] == '\0')
                row[out_fields[k].name] = nullptr;
            else if (out_fields[k].number)
                row[out_fields[k].name] = std::strtod(text, nullptr);
            else
                row[out_fields[k].name] = text;
        }
        // Text that is not UTF-8 (a catalogue's name, a body as typed) gets
        // U+FFFD for its bad bytes, so that the output stays JSON.
        std::printf("%s\n  %s", out_rows > 0 ? "," : "",
                    row.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace)
                        .c_str());
    } else {
        char line[CLITABLE];
        int n = 0;
        for (int k = 0; k < out_ncolumns && n < CLITABLE - 1; k++) {
            const CliColumn &c = out_columns[k];
            const CliCell &cell = cells[c.field];
            n = table_cell(line, n, cell.brief[0] != '\0' ? cell.brief : cell.text, c.width,
                           c.right, k);
        }
        end_line(line, n);
    }
    out_rows++;
}

// writer_group: in the table, the line that heads the rows after it (the
// instant of the rows of several bodies), after a blank line from the rows
// of the group before; nothing in CSV and JSON, whose rows carry it.
void writer_group(const char *line)
{
    if (out_format != FORMAT_TABLE)
        return;
    std::printf("%s%s\n", out_groups > 0 ? "\n" : "", line);
    out_groups++;
}

// writer_end: ends the output (the JSON array's closing bracket); the
// caller checks that standard output took it (console_written).
void writer_end()
{
    if (out_format == FORMAT_JSON)
        std::printf("%s]\n", out_rows > 0 ? "\n" : "");
}

}  // namespace orvik
