// Not yet built.
#include "protos.h"

namespace orvik {

int dosun() { return 0; }

}  // namespace orvik
