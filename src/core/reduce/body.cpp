// The bodies a place is computed for, and the catalogue entries that
// describe them.
#include <cstring>
#include <string>
#include "orvik/body.h"
#include "orbits/planets.h"
#include "orbits/orbits.h"
#include "orvik/errors.h"

namespace orvik {

// A body of kind with every record empty and the name text (cut to fit).
static Body empty_body(BodyKind kind, const char *text)
{
    Body b{};
    b.kind = kind;
    std::size_t n = std::strlen(text);
    if (n >= sizeof b.name)
        n = sizeof b.name - 1;
    std::memcpy(b.name, text, n);
    return b;
}

// The name of a built-in record, its blank padding left out.
static std::string record_name(const orbit &el)
{
    std::string name(el.obname);
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    return name;
}

Body sun_body()
{
    return empty_body(BodyKind::sun, "Sun");
}

Body moon_body()
{
    return empty_body(BodyKind::moon, "Moon");
}

Result<Body> planet_body(int number)
{
    static constexpr const orbit *records[10] = {
        nullptr,        &MERCURY_ORBIT, &VENUS_ORBIT,  nullptr,        &MARS_ORBIT,
        &JUPITER_ORBIT, &SATURN_ORBIT,  &URANUS_ORBIT, &NEPTUNE_ORBIT, &PLUTO_ORBIT};
    if (number < 1 || number > 9 || records[number] == nullptr)
        return Error{"no major planet has the number " + std::to_string(number)};
    Body b = empty_body(BodyKind::planet, record_name(*records[number]).c_str());
    b.planet = number;
    b.elements = *records[number];
    return b;
}

Body star_body(const star &st)
{
    Body b = empty_body(BodyKind::star, st.obname);
    b.catalogue_star = st;
    return b;
}

Body orbit_body(const orbit &el)
{
    Body b = empty_body(BodyKind::orbit, el.obname);
    b.elements = el;
    return b;
}

// The Error of a catalogue entry that parse_star or parse_orbit refused
// with status, naming its lines.
static Error entry_refused(const char *kind, int status, const std::string &lines)
{
    const char *why = status == CAT_UNUSABLE ? "holds values no " : "is not in the format of a ";
    std::string what = status == CAT_UNUSABLE ? std::string(kind) + " can have"
                                              : std::string(kind) + " catalogue entry";
    return Error{std::string(kind) + " catalogue line " + why + what + ": " + lines};
}

Result<Body> star_from_catalogue(const char *text)
{
    star st{};
    int status = parse_star(text, &st);
    if (status != 0)
        return entry_refused("star", status, text);
    return star_body(st);
}

Result<Body> orbit_from_catalogue(const char *line1, const char *line2)
{
    orbit el{};
    int status = parse_orbit(line1, line2, &el);
    if (status != 0)
        return entry_refused("orbit", status, std::string(line1) + " / " + line2);
    return orbit_body(el);
}

}  // namespace orvik
