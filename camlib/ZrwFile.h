// Parsing of ZRW camera raw files: the header blocks (PRD, WBG, RIF, TTW) and the sensor
// samples. Pure functions over the file's bytes, so the raw context and the fuzz target
// share them; every length, offset and count is checked against the bytes given.
#pragma once

#include "camlib/Develib2.h"

#include <cstdint>
#include <span>
#include <vector>

namespace develib {

inline constexpr size_t kPrdMinData = 24;  // through the Bayer pattern
inline constexpr size_t kWbgMinData = 12;
inline constexpr size_t kRifMinData = 57;
inline constexpr size_t kTtwMinData = 10;  // the u16 at byte 16 of the block
// Smallest sensor whose reduced preview still has pixels after the demosaic border.
inline constexpr uint16_t kMinSensorSide = 24;

enum class Storage : uint8_t { Left = 0, Right = 1, Packed12 = 2 };

struct ZrwHeader {
    uint64_t dataOffset = 0;    // first sample byte
    uint32_t headerLength = 0;  // L
    char modelCode[5] = {};
    uint32_t modelNumber = 255;
    int stepLimit = 3;          // settings steps -stepLimit..+stepLimit
    uint16_t sensorHeight = 0, sensorWidth = 0;
    uint16_t imageHeight = 0, imageWidth = 0;
    uint32_t depth = 0;         // 0..4 for 8, 10, 12, 14, 16 bits
    Storage storage = Storage::Left;
    uint32_t bayer = 0;         // 0..3
    bool ttw = false;
    bool haveWbg = false;
    uint8_t gainScale[4] = {};
    uint16_t gains[4] = {};
    bool haveRif = false;
    uint64_t rifDataOffset = 0; // file offset of the RIF data
};

// Parses the header blocks from the start of a file. With `checkData`, the sample data
// after the header must be long enough for the sensor. Results: 0, 1 (no or short PRD
// block), 4 (not a ZRW file, or malformed or truncated).
int ParseZrwHeader(std::span<const uint8_t> file, ZrwHeader& header, bool checkData);

// Bytes of sample data the sensor needs for the header's depth and storage.
uint64_t SampleDataSize(const ZrwHeader& header);

// Model number and step limit for the four-character model code.
void ModelFromCode(const char* code, uint32_t& modelNumber, int& stepLimit);

// Development settings from the RIF data (at least kRifMinData bytes); also gives the ISO
// value, the program index and whether the file's colour mode was 2.
struct RifValues {
    int iso = 100;
    bool mode2 = false;
};
RifValues ApplyRif(std::span<const uint8_t> rif, const ZrwHeader& header,
                   DSCDevelopSettings& settings);

// ISO speed of a RIF ISO code ('0'..'H'); 100 for any other code.
int IsoFromCode(uint8_t code);

// Unpacks the sensor samples into a plane of width x height values at the file's own bit
// depth (the caller normalises). Needs a header parsed with checkData.
std::vector<uint16_t> UnpackRawSamples(std::span<const uint8_t> file, const ZrwHeader& header);

// Developed size: sensor less 8 for models 0, 2, 6 and 7; the PRD image size otherwise.
DSCImageSize DevelopedSize(const ZrwHeader& header);

} // namespace develib
