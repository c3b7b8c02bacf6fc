/*
 * Turns a fuzz input into what the program reads: files in a scratch directory and replies on
 * standard input. workdir makes that directory current on its first call, so relative names such
 * as fuzz.cat land there; write_bytes does not call it, so its callers must do so first.
 */
#include "support.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace orvikfuzz {

const std::string &workdir()
{
    static std::string dir;
    if (dir.empty()) {
        char tmpl[] = "/tmp/orvikfuzz.XXXXXX";
        if (mkdtemp(tmpl) == nullptr || chdir(tmpl) != 0)
            std::abort();
        dir = tmpl;
        int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, STDOUT_FILENO);
        close(devnull);
        // The program's own notes on standard error go through the stdio
        // stream; the sanitizers' reports, written to descriptor 2, stay.
        std::FILE *quiet = std::fopen("/dev/null", "w");
        if (quiet != nullptr)
            stderr = quiet;
    }
    return dir;
}

void set_stdin(const std::uint8_t *data, std::size_t size)
{
    std::string path = workdir() + "/stdin";
    write_bytes(path, data, size);
    int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0)
        std::abort();
    dup2(fd, STDIN_FILENO);
    close(fd);
    std::fflush(stdin);   // drop what stdin had buffered from the last input
    // An end of file met on the last input would otherwise stay set on the stream.
    std::clearerr(stdin);
}

void write_bytes(const std::string &path, const std::uint8_t *data, std::size_t size)
{
    std::FILE *f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        std::abort();
    if (size > 0)
        std::fwrite(data, 1, size, f);
    std::fclose(f);
}

bool feed_catalogue(const std::uint8_t *data, std::size_t size, int entries)
{
    if (size < 1)
        return false;
    workdir();
    write_bytes("fuzz.cat", data + 1, size - 1);
    char replies[32];
    // The first byte picks an entry from 1 to entries: 7 with 3 entries gives 7 % 3 + 1 = 2.
    int n = std::snprintf(replies, sizeof replies, "fuzz.cat\n%d\n", data[0] % entries + 1);
    set_stdin(reinterpret_cast<const std::uint8_t *>(replies), static_cast<std::size_t>(n));
    return true;
}

int count_lines(const std::uint8_t *data, std::size_t size)
{
    int n = 0;
    for (std::size_t i = 0; i < size; i++)
        if (data[i] == '\n')
            n++;
    // An unterminated last line counts too: "1\n2" gives 2, "1\n" gives 1.
    if (size > 0 && data[size - 1] != '\n')
        n++;
    return n;
}

}  // namespace orvikfuzz
