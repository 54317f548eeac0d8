// The range of picture sizes the programs accept.
#pragma once

// True when both sides lie in 8..3840 pixels inclusive.
bool IsImageSizeValid(long long width, long long height);
