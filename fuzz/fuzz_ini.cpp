// Fuzz target: the initialisation file orvik.ini as start-up reads it, the
// value checks included; a refused file ends start-up, which is not run here.
// The file's text, read as the front ends read it, must read as its bytes
// do: the reader keeps of each line all that the parser looks at.
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include "orvik/settings.h"
#include "dialogue/dialogue.h"
#include "orvik/errors.h"
#include "support.h"

namespace {

// True when a and b hold the same values and line states.
bool same(const orvik::Settings &a, const orvik::Settings &b)
{
    for (int k = 0; k < orvik::SETTINGS_LINES; k++)
        if (a.line[k] != b.line[k] || a.reason[k] != b.reason[k])
            return false;
    return a.site.longitude == b.site.longitude && a.site.latitude == b.site.latitude &&
           a.site.height == b.site.height && a.site.temperature == b.site.temperature &&
           a.site.pressure == b.site.pressure && a.time_scale == b.time_scale &&
           a.delta_t == b.delta_t && a.ephemeris == b.ephemeris;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    orvikfuzz::workdir();
    orvikfuzz::write_bytes("orvik.ini", data, size);
    orvik::jdflag = 0;
    const orvik::Settings defaults{orvik::current_site(), 0, 0.0, "", {}, {}};
    orvik::Result<std::string> text = orvik::settings_file_text("orvik.ini");
    if (text.has_value()) {
        std::string_view bytes(reinterpret_cast<const char *>(data), size);
        orvik::Result<orvik::Settings> from_bytes = orvik::read_settings_lines(bytes, defaults);
        orvik::Result<orvik::Settings> from_file =
            orvik::read_settings_lines(text.value(), defaults);
        if (!from_bytes.has_value() || !from_file.has_value() ||
            !same(from_bytes.value(), from_file.value()))
            std::abort();
    }
    std::FILE *f = orvik::open_ini("orvik.ini");
    if (f != nullptr) {
        orvik::readini(f);
        std::fclose(f);
    }
    return 0;
}
