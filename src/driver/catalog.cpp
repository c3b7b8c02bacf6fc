// Not yet built.
#include "protos.h"

namespace orvik {

star fstar;
orbit forbit;

int fincat(const char *, int, char *, char *) { return 0; }
int getstar(star *) { return -1; }
int getorbit(orbit *) { return -1; }

}  // namespace orvik
