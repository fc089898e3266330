#pragma once

// The scale of the plot's n slider. The picture changes most from one n to
// the next while n is small, and by the ratio of two n once it is not:
// near |x| = 1, where the series converges slowest, |Y - S| falls as
// 1/(4n^2) and reaches single precision only at n of some thousands. So
// the slider steps through every n from 0 to 20, then in steps of 10 to
// 20 % (twenty a decade, to two significant digits: 22, 25, 28, ..., 8900,
// 10000) up to 10000, some 75 positions that a short slider still gives a
// few pixels each; the n field beside it takes any n.

#include <cstdint>

// The slider's positions run from 0 to this.
int LastTermsPosition();

// The n at `position` (clamped to the scale).
std::int32_t TermsAt(int position);

// The position of the largest n on the scale at or below `terms`: the last
// for an n beyond the scale.
int PositionOf(std::int32_t terms);
