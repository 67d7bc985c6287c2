#pragma once
#include <cstdint>

// The airbrush's coverage grown along a run of a row, sixteen cells at a
// time where the processor has AVX2: each cell's c becomes
// min(65535, c + ((n (65535 - c)) >> 16)) for its amount n, and a cell with
// n <= 0 stays as it is. The same integers as that formula for every c and
// every n up to 65536.
namespace SprayCoverage
{
bool HaveAvx2();

// Coverage of `count` cells grown by their amounts, the last few too with
// the lanes past them given no amount. `room` (at least count) is how many
// values the row holds from `values` on: the last few are read in place
// where the row has sixteen from them, else as the last sixteen of the run
// (those grown before given nothing), or through a copy where the run is
// shorter than sixteen. `amounts` has room for
// sixteen past count. The first and last cell that changed widen
// first .. last (relative to values).
void GrowAvx2(uint16_t* values, const int32_t* amounts, int32_t count, int32_t room, int32_t& first, int32_t& last);
// The same for amounts already in 16 bits, 0 .. 65535 (0 grows nothing):
// the spot's rows give them so where none is above 65535.
void GrowAvx2(uint16_t* values, const uint16_t* amounts, int32_t count, int32_t room, int32_t& first, int32_t& last);
} // namespace SprayCoverage
