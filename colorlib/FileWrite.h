// Replacing a file safely: the bytes go to a temporary file beside the target, which is
// then renamed over it, so a failed write never leaves a truncated file behind.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vcm {

// 0, 18 when the temporary file cannot be made or a rename fails (or the target may not
// be written), 19 for a short write. With keepBackup an existing target is kept as
// "<path>.bak". `created` tells whether the temporary file could be made at all.
int ReplaceFile(const std::string& path, const std::vector<uint8_t>& bytes, bool keepBackup, bool& created);

} // namespace vcm
