// The rotation by a quarter turn without its double products, where that
// gives the same floats.
//
// The twiddle of a quarter turn is c = cos(pi/2) rounded to float (about
// 6.1e-17, below 2^-53) and s = 1. Rotating (x, y) gives x c - y and x + y c,
// each formed in double and rounded to float. When y != 0 and |x| < 2^24 |y|,
// the first is -y: |x c| < 2^-29 |y|, the double difference lies within twice
// that of -y, while -y is a float whose neighbours lie more than 2^-25 |y|
// away, so rounding to float gives -y back. Likewise the second is x when x != 0 and
// |y| < 2^24 |x|. Both tests fail for zeros, infinities against infinities
// and not-a-number (those lanes take the double rotation); an infinite bound
// 2^24 |y| passes only a finite |x|, where the same margin holds.
#pragma once

namespace kal {

inline constexpr float kQuarterTurnRatio = 16777216.0f;  // 2^24

}  // namespace kal
