// RIFF WAVE files as the system's sounds use them: PCM with 8, 16, 24 or 32 bits per sample and
// one or two channels. Our own chunk walker over a file or a memory image; odd-sized chunks are
// padded and chunks we don't know are skipped.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/system/WinTypes.h"


// A wave file's sound: the format, normalised (PCM tag, no extra bytes, block alignment and
// byte rate computed from channels, bits and rate), and the sample bytes in whole frames.
struct RiffWave {
    WAVEFORMATEX format;
    std::vector<uint8_t> samples;
};

// Where the RIFF bytes come from.
class RiffSource {
public:
    virtual ~RiffSource() = default;
    virtual uint64_t Size() const = 0;
    // Exactly `count` bytes at `offset`, or false.
    virtual bool ReadAt(uint64_t offset, void* out, size_t count) = 0;
};

// The first "RIFF" chunk of form "WAVE", its "fmt " chunk and the "data" chunk after it.
// Nullopt for anything else: not RIFF WAVE, not PCM, bits other than 8, 16, 24 or 32,
// channels other than 1 or 2, a rate of 0, or a chunk that the data does not hold in full.
// WAVE_FORMAT_EXTENSIBLE headers are accepted when their sub-format is PCM of those sizes.
std::optional<RiffWave> ReadRiffWave(RiffSource& source);
std::optional<RiffWave> ReadRiffWaveFromMemory(std::span<const uint8_t> bytes);
std::optional<RiffWave> ReadRiffWaveFromFile(const std::string& path);

// A complete RIFF WAVE file: a 16-byte "fmt " chunk with the format's real channel count, then
// a "data" chunk with the pieces in order (padded to an even size). Nullopt when the format is
// not supported or the file would pass the 4 GiB that RIFF sizes can express.
std::optional<std::string> BuildRiffWave(const WAVEFORMATEX& format,
                                         std::span<const std::span<const uint8_t>> pieces);
