// Getting samples into and out of the engine's 16-bit form.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vcm {

struct UnitState;

// Widens samples of 1..15 significant bits to 16 by repeating their bits (0x80 of 8 bits
// becomes 0x8080, 0xFFF of 12 bits 0xFFFF); 16 bits are copied.
void WidenSamples(const uint16_t* src, uint16_t* dst, size_t count, int bits);
// Reduces the direct chain's curves to byte tables (sample option 272).
bool PrepareByteTables(UnitState& unit);

} // namespace vcm
