// The logarithm and the power of the deep tone, whose bits are the same on every machine.
#pragma once

namespace mosaikon {

// The C library picks the code of its log1p and pow by the processor's features when the
// program starts, and the versions round differently, so a picture toned with them could
// differ from machine to machine though its counts do not. These are written with IEEE basic
// operations only (+, -, *, / and exact scaling by powers of two), which every processor
// rounds alike; the build contracts nothing into fused multiply-adds.

// log(1 + x) for x >= 0 (the counts up to 10^13 and beyond), within one unit in the last
// place.
double LogOnePlus(double x);

// x^y for x in (0, 1] and y from 0.1 to 10 (the shares and the tone's exponents), within
// one unit in the last place. It holds for any x > 0 whose x^y is a normal double; x^0 and
// 1^y are 1 exactly, 0^y
// is 0.
double PowerOf(double x, double y);

}  // namespace mosaikon
