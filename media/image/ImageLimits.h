// The range of picture sizes the programs accept.
#pragma once

inline constexpr int kMinImageExtent = 8;
inline constexpr int kMaxImageExtent = 3840;

// True when both sides lie in 8..3840 pixels inclusive.
bool IsImageSizeValid(long long width, long long height);
