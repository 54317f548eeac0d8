// Four-character signatures and big-endian byte helpers shared by every stage.
#pragma once

#include <cstdint>

namespace vcm {

constexpr uint32_t Sig(const char (&s)[5])
{
    return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) |
           (uint32_t(uint8_t(s[2])) << 8) | uint32_t(uint8_t(s[3]));
}

// A signature from a four-character text known only at run time.
inline uint32_t SigOf(const char* s)
{
    return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) |
           (uint32_t(uint8_t(s[2])) << 8) | uint32_t(uint8_t(s[3]));
}

inline uint16_t GetBE16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }
inline uint32_t GetBE32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}
inline void PutBE16(uint8_t* p, uint16_t v) { p[0] = uint8_t(v >> 8); p[1] = uint8_t(v); }
inline void PutBE32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v >> 24); p[1] = uint8_t(v >> 16); p[2] = uint8_t(v >> 8); p[3] = uint8_t(v);
}

constexpr uint32_t kSigXYZ = Sig("XYZ ");
constexpr uint32_t kSigLab = Sig("Lab ");
constexpr uint32_t kSigRGB = Sig("RGB ");
constexpr uint32_t kSigCMYK = Sig("CMYK");
constexpr uint32_t kSigCMY = Sig("CMY ");
constexpr uint32_t kSigUnset = 0xFFFFFFFFu;

constexpr uint32_t kClassLink = Sig("link");
constexpr uint32_t kClassMonitor = Sig("mntr");
constexpr uint32_t kClassInput = Sig("scnr");
constexpr uint32_t kClassPrinter = Sig("prtr");
constexpr uint32_t kClassSpace = Sig("spac");
constexpr uint32_t kClassAbstract = Sig("abst");
constexpr uint32_t kClassNamed = Sig("nmcl");

// PCS component kinds of VICCPcsToFixed16 / VICCFixed16ToPcs.
constexpr uint32_t kPcsL = 0x4C202020;
constexpr uint32_t kPcsAb = 0x61622020;
constexpr uint32_t kPcsC = 0x43202020;
constexpr uint32_t kPcsH = 0x48202020;

// The connection-space white (D50) and its 1.15 encoding.
constexpr double kD50[3] = {0.9642, 1.0, 0.8249};

} // namespace vcm
