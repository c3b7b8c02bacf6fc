// Errors as values: what a routine of orvik that can fail returns.
#ifndef ORVIK_ERRORS_H
#define ORVIK_ERRORS_H

#include <cassert>
#include <string>
#include <utility>
#include <variant>

namespace orvik {

// Error: why a computation could not be done.
//
// Given/returned:
//   message   the reason, as the program prints it (no trailing newline)
struct Error {
    std::string message;
};

// Result<T>: the value a routine computed, or the Error that stopped it.
//
// Made from a T (success) or from an Error (failure); nothing is thrown.
//   has_value()  true when it holds a value
//   value()      the value; only when has_value() is true
//   error()      the error; only when has_value() is false
// Asking for the side that is not held is a programming error (checked by
// assert in a debug build).
template <class T>
class Result {
public:
    Result(T value) : held_(std::in_place_index<0>, std::move(value)) {}
    Result(Error error) : held_(std::in_place_index<1>, std::move(error)) {}

    bool has_value() const { return held_.index() == 0; }

    const T &value() const
    {
        assert(has_value());
        return *std::get_if<0>(&held_);
    }
    T &value()
    {
        assert(has_value());
        return *std::get_if<0>(&held_);
    }
    const Error &error() const
    {
        assert(!has_value());
        return *std::get_if<1>(&held_);
    }

private:
    std::variant<T, Error> held_;
};

}  // namespace orvik

#endif
