// The media tests' helpers (temporary folders, running the Python oracles), built into the
// drawing tests too.
#include "media/tests/MediaTestSupport.cpp"
