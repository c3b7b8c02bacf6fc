// Helpers of the fuzz targets: a private working directory, console input
// from a byte string, and silenced console output.
#ifndef ORVIK_FUZZ_SUPPORT_H
#define ORVIK_FUZZ_SUPPORT_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace orvikfuzz {

// Once per process: moves into a fresh temporary directory and sends the
// console output and the program's notes on standard error to /dev/null.
// Returns the directory.
const std::string &workdir();

// Makes the console input read the given bytes from their start.
void set_stdin(const std::uint8_t *data, std::size_t size);

// Writes the bytes to the file path.
void write_bytes(const std::string &path, const std::uint8_t *data, std::size_t size);

// Writes all but the first byte as the catalogue file fuzz.cat and makes the
// console answer the catalogue prompts with that file's name and the entry
// number first byte % entries + 1. False when there are no bytes.
bool feed_catalogue(const std::uint8_t *data, std::size_t size, int entries);

// Number of console lines in the bytes (a last line without its end counts).
int count_lines(const std::uint8_t *data, std::size_t size);

}  // namespace orvikfuzz

#endif
