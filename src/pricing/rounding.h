// Exact division of 128-bit intermediates rounded once, half away from zero,
// which is how every sum of money in this folder is rounded to the cent.
#pragma once

namespace kez::pricing {

using Wide = __int128;

// n / d rounded half away from zero; d must be positive.
inline Wide RoundedDiv(Wide n, Wide d) {
  Wide q = n / d;
  Wide r = n % d;
  if (r < 0) r = -r;
  if (2 * r >= d) q += n < 0 ? -1 : 1;
  return q;
}

}  // namespace kez::pricing
