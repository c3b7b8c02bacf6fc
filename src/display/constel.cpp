// Not yet built.
#include "protos.h"

namespace orvik {

// Answers with constants whatever the arguments; the name tables hold only null pointers.
const char *const constel[89] = {0};
const char *const greek[24] = {0};
const std::int32_t bndries[1428] = {0};
// The result is a string literal, so callers must not free it.
const char *whatconstel(const double *, double) { return "?? constellation not found"; }
int showcname(const char *) { return 0; }

}  // namespace orvik
