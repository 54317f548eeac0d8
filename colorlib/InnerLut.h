// The matching interface's inner look-up table: a 17-point grid sampled from a unit's
// transform (first input varying fastest) and interpolated for every pixel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vcm {

struct InnerLut {
    static constexpr uint8_t kGrid = 17;

    uint8_t inputs = 0, outputs = 0, grid = 0;
    std::vector<uint16_t> clut;
    std::vector<int32_t> corners; // offset of each cell corner from the cell's first node
    // The grid laid out for the 8-bit loop (made from the CLUT by PrepareBytes): per cell of
    // the first input, each output's lower and upper node, less 32768.
    std::vector<int16_t> bytePairs;
    uint32_t inSpace = 0, outSpace = 0;

    bool Present() const { return !clut.empty(); }
    void Clear();
    // Sizes the table for 3 or 4 inputs and outputs; false when out of memory.
    bool Setup(uint8_t in, uint8_t out);
    size_t Nodes() const;
    // The grid value of node k of an axis: k x 4096, and 0xFFFF for the last node.
    static uint16_t NodeValue(unsigned k) { return k >= 16 ? 0xFFFF : uint16_t(k * 4096); }

    void Run16(const uint16_t* src, uint16_t* dst, size_t count) const;
    // The 8-bit loop needs the byte layout of the grid, made once the CLUT is final; false
    // when out of memory.
    bool PrepareBytes();
    void Run8(const uint8_t* src, uint8_t* dst, size_t count) const;

    // The inner-LUT file (little-endian): inputs, outputs, grid, the CLUT, the corner table.
    std::vector<uint8_t> Serialize() const;
    // 0, or 5 for a table this library did not write (bad sizes, short data, other corners).
    int Parse(const uint8_t* data, size_t size);
};

} // namespace vcm
