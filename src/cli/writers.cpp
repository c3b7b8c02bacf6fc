// Output of the command-line mode: rows of named fields streamed as an
// aligned table, as CSV (RFC 4180 quoting) or as one JSON array of objects.
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <nlohmann/json.hpp>
#include "dialogue/dialogue.h"
#include "cli/cli.h"

namespace orvik {

// The writer's state between writer_begin and writer_end.
static int out_format = FORMAT_TABLE;
static const CliField *out_fields = nullptr;
static int out_nfields = 0;
static const CliColumn *out_columns = nullptr;
static int out_ncolumns = 0;
static long out_rows = 0;
static long out_groups = 0;
// The row under way, its capacity kept from row to row so that a row is
// built without allocating.
static std::string out_text;
static std::vector<std::string> out_keys;   // each JSON member's name and colon

// Writes text to standard output in one write of the stream and ends the
// run at once if standard output did not take it (output_check): every row
// is checked as it is written.
static void emit(const std::string &text)
{
    errno = 0;
    std::fwrite(text.data(), 1, text.size(), stdout);
    output_check();
}

// Appends one CSV field to out: quoted when it holds a comma, a quote or a
// line end, each quote doubled.
static void csv_field(const char *text, std::string *out)
{
    if (std::strpbrk(text, ",\"\r\n") == nullptr) {
        *out += text;
        return;
    }
    *out += '"';
    for (const char *c = text;;) {
        std::size_t plain = std::strcspn(c, "\"");
        out->append(c, plain);
        c += plain;
        if (*c == '\0')
            break;
        *out += "\"\"";
        c++;
    }
    *out += '"';
}

// The length of the UTF-8 sequence of a character at s that is printable
// (not one of the C1 controls U+0080 to U+009F), or 0 when s does not start
// one: a lead byte, its continuation bytes, no overlong form, no surrogate,
// nothing beyond U+10FFFF.
static int printable_utf8(const unsigned char *s)
{
    int n;
    unsigned long cp;
    if (s[0] >= 0xC2 && s[0] <= 0xDF) {
        n = 2;
        cp = s[0] & 0x1Fu;
    } else if (s[0] >= 0xE0 && s[0] <= 0xEF) {
        n = 3;
        cp = s[0] & 0x0Fu;
    } else if (s[0] >= 0xF0 && s[0] <= 0xF4) {
        n = 4;
        cp = s[0] & 0x07u;
    } else {
        return 0;
    }
    for (int k = 1; k < n; k++) {
        if ((s[k] & 0xC0u) != 0x80u)
            return 0;
        cp = (cp << 6) | (s[k] & 0x3Fu);
    }
    static const unsigned long least[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) || cp <= 0x9F)
        return 0;
    return n;
}

// terminal_text: text as the table and the messages show it, into out: the
// control bytes (C0, DEL, the C1 controls) and the bytes that are not UTF-8
// written as \xNN, so that text from a catalogue or a settings file cannot
// act on the terminal.
void terminal_text(const char *text, std::string *out)
{
    out->clear();
    const unsigned char *s = reinterpret_cast<const unsigned char *>(text);
    while (*s != '\0') {
        int n = *s >= 0x20 && *s < 0x7F ? 1 : printable_utf8(s);
        if (n == 0) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", *s);
            *out += hex;
            s++;
        } else {
            out->append(reinterpret_cast<const char *>(s), static_cast<std::size_t>(n));
            s += n;
        }
    }
}

// The length of text when it is printable ASCII throughout (blank to
// tilde), else -1.
static long printable_ascii(const char *text)
{
    const unsigned char *s = reinterpret_cast<const unsigned char *>(text);
    long n = 0;
    for (; s[n] != '\0'; n++)
        if (s[n] < 0x20 || s[n] >= 0x7F)
            return -1;
    return n;
}

// Appends text to out as the table shows it (terminal_text); printable
// ASCII is shown as it is. Returns the length appended.
static std::size_t append_shown(const char *text, std::string *out)
{
    long n = printable_ascii(text);
    if (n >= 0) {
        out->append(text, static_cast<std::size_t>(n));
        return static_cast<std::size_t>(n);
    }
    std::string shown;
    terminal_text(text, &shown);
    *out += shown;
    return shown.size();
}

// Appends column k of the table to line: text as the table shows it,
// padded to width (to the right for numbers).
static void table_cell(std::string *line, const char *text, int width, bool right, int k)
{
    if (k > 0)
        *line += ' ';
    const std::size_t start = line->size();
    const std::size_t length = append_shown(text, line);
    const std::size_t wide = static_cast<std::size_t>(width);
    if (length < wide)
        line->insert(right ? start : line->size(), wide - length, ' ');
}

// Appends text to out as a JSON string, as the JSON library writes it:
// printable ASCII stands for itself but the quote and the backslash, which
// take a backslash before them; anything else is the library's to escape,
// a byte that is not UTF-8 replaced by U+FFFD, so that the output stays
// JSON.
static void json_string(const char *text, std::string *out)
{
    const std::size_t start = out->size();
    *out += '"';
    const char *run = text;   // the plain characters not yet appended
    const char *c = text;
    for (; *c != '\0'; c++) {
        const unsigned char b = static_cast<unsigned char>(*c);
        if (b < 0x20 || b >= 0x7F) {
            out->resize(start);
            *out += nlohmann::ordered_json(text).dump(
                -1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
            return;
        }
        if (b == '"' || b == '\\') {
            out->append(run, static_cast<std::size_t>(c - run));
            *out += '\\';
            run = c;
        }
    }
    out->append(run, static_cast<std::size_t>(c - run));
    *out += '"';
}

// Appends the number that text spells (as strtod reads it) to out as the
// JSON library writes a number: a short form that reads back as it (by
// Grisu2), "null" for one that is not finite.
static void json_number(const char *text, std::string *out)
{
    // from_chars rounds correctly, as strtod does, and is the faster; what
    // it does not read whole is strtod's to read.
    double x;
    const char *end = text + std::strlen(text);
    std::from_chars_result r = std::from_chars(text, end, x);
    if (r.ec != std::errc{} || r.ptr != end)
        x = std::strtod(text, nullptr);
    if (!std::isfinite(x)) {
        *out += "null";
        return;
    }
    // The library's own conversion, into a buffer of the size it gives it.
    char figures[64];
    char *last = nlohmann::detail::to_chars(figures, figures + sizeof figures, x);
    out->append(figures, static_cast<std::size_t>(last - figures));
}

// Ends the table line without its trailing blanks.
static void end_line(std::string *line)
{
    std::size_t n = line->find_last_not_of(' ');
    line->resize(n == std::string::npos ? 0 : n + 1);
    *line += '\n';
}

// writer_begin: starts the output in format (FORMAT_TABLE, FORMAT_CSV or
// FORMAT_JSON) of rows of the nfields fields; the table shows the ncolumns
// columns, under the nheading lines of heading. The arrays must live until
// writer_end. A failed write ends the run (output_check).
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
    std::string text;
    if (format == FORMAT_CSV) {
        for (int k = 0; k < nfields; k++) {
            if (k > 0)
                text += ',';
            csv_field(fields[k].name, &text);
        }
        text += '\n';
    } else if (format == FORMAT_JSON) {
        text = "[";
        out_keys.assign(static_cast<std::size_t>(nfields), std::string());
        for (int k = 0; k < nfields; k++) {
            json_string(fields[k].name, &out_keys[static_cast<std::size_t>(k)]);
            out_keys[static_cast<std::size_t>(k)] += ':';
        }
    } else {
        std::string shown;
        for (int k = 0; k < nheading; k++) {
            terminal_text(heading[k], &shown);
            text += shown + "\n";
        }
        text += '\n';
        std::string line;
        for (int k = 0; k < ncolumns; k++)
            table_cell(&line, columns[k].heading, columns[k].width, columns[k].right, k);
        end_line(&line);
        text += line;
    }
    emit(text);
}

// writer_row: writes one row, cells[k] holding field k (an empty text is
// an empty field: nothing in CSV, null in JSON). A failed write ends the
// run at once (output_check).
void writer_row(const CliCell *cells)
{
    std::string &text = out_text;
    text.clear();
    if (out_format == FORMAT_CSV) {
        for (int k = 0; k < out_nfields; k++) {
            if (k > 0)
                text += ',';
            csv_field(cells[k].text, &text);
        }
        text += '\n';
    } else if (out_format == FORMAT_JSON) {
        // One object on a line, its members in the fields' order.
        text = out_rows > 0 ? ",\n  {" : "\n  {";
        for (int k = 0; k < out_nfields; k++) {
            if (k > 0)
                text += ',';
            text += out_keys[static_cast<std::size_t>(k)];
            const char *value = cells[k].text;
            if (value[0] == '\0')
                text += "null";
            else if (out_fields[k].number)
                json_number(value, &text);
            else
                json_string(value, &text);
        }
        text += '}';
    } else {
        for (int k = 0; k < out_ncolumns; k++) {
            const CliColumn &c = out_columns[k];
            const CliCell &cell = cells[c.field];
            table_cell(&text, cell.brief[0] != '\0' ? cell.brief : cell.text, c.width, c.right,
                       k);
        }
        end_line(&text);
    }
    emit(text);
    out_rows++;
}

// writer_group: in the table, the line that heads the rows after it (the
// instant of the rows of several bodies), after a blank line from the rows
// of the group before; nothing in CSV and JSON, whose rows carry it. A
// failed write ends the run (output_check).
void writer_group(const char *line)
{
    if (out_format != FORMAT_TABLE)
        return;
    std::string &text = out_text;
    text.clear();
    if (out_groups > 0)
        text += '\n';
    append_shown(line, &text);
    text += '\n';
    emit(text);
    out_groups++;
}

// writer_end: ends the output (the JSON array's closing bracket); the
// caller checks that standard output took it (console_written).
void writer_end()
{
    if (out_format == FORMAT_JSON)
        emit(out_rows > 0 ? "\n]\n" : "]\n");
    std::string().swap(out_text);
    out_keys.clear();
}

}  // namespace orvik
