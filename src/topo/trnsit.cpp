// Not yet built.
#include "protos.h"

namespace orvik {

double r_trnsit = 0.0, r_rise = 0.0, r_set = 0.0;
std::int16_t f_trnsit = 0;
double t_trnsit = 0.0, t_rise = 0.0, t_set = 0.0;
int trnsit(double, double, double) { return 0; }
void iter_func(double, int (*)()) {}
int iter_trnsit(int (*)()) { return 0; }

}  // namespace orvik
