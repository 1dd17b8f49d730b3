#pragma once

#include <QIcon>

namespace velquist {

// The eleven status images: 0 idle, 1 queued, 2 hashing, 3 failed ("err"), 4 done, 5 not
// listed, 6 missing, 7 differs, 8 uncertain, 9 match, 10 paused. Our own SVGs in res/status/,
// compiled into the program as Qt resources. Out-of-range numbers give a null icon.
inline constexpr int kPauseImage = 10;
inline constexpr int kStatusImageCount = 11;
const QIcon& StatusIcon(int image);

}  // namespace velquist
