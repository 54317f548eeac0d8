// The raw context of the process: the raw file a development works on, its parsed header,
// the matching request and the preview kept for white-balance picking. One per process;
// the calls that use it come from one thread at a time.
#pragma once

#include "camlib/Develib2.h"
#include "camlib/ModelTables.h"
#include "camlib/ZrwFile.h"

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

namespace develib {

inline constexpr uint64_t kMinFreeBytes = 63000000;
inline constexpr const char* kFullPlaneFile = "fbayer_tmp.tmp";
inline constexpr const char* kFullPlaneRecord = "~fbayer_tmp.tmp";
inline constexpr const char* kReducedPlaneFile = "sbayer_tmp.tmp";
inline constexpr const char* kReducedPlaneRecord = "~sbayer_tmp.tmp";
inline constexpr const char* kDummyRecord = "~dummy.tmp";

struct KeptPreview {
    std::vector<uint8_t> bytes;
    int width = 0, height = 0, layout = 0, stride = 0;
};

struct RawContext {
    bool open = false;
    std::string rawPath;
    dev_t device = 0;
    ino_t inode = 0;
    uint64_t rawSize = 0;
    std::string tempFolder;  // ends with '/'
    ZrwHeader header;
    bool mode2 = false;
    int program = 0;
    int iso = 100;
    const ModelTables* tables = nullptr;
    // Matching request: the pair points into the strings and bytes owned here.
    bool matching = false;
    DSCProfilePair pair{};
    std::string destinationPath, sourcePath;
    std::vector<uint8_t> sourceBytes;
    KeptPreview preview;
};

RawContext& Context();

// Enough room for the temporary planes of a development.
inline bool HasRoomForDevelopment(uint64_t availableBytes) { return availableBytes >= kMinFreeBytes; }

// The development's temporary folder below the user's data folder, created with every
// level; empty when it cannot be made.
std::string DevelopTempFolder();

// Next value of the developed-plane file counter (grows for the process's life).
uint32_t NextDevelopCounter();

} // namespace develib
