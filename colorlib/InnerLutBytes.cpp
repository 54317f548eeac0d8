// The inner look-up table's 8-bit loop. Every corner of the cell is weighted as in the 16-bit
// loop, but the work is laid out for bytes: each byte's cell index and fractions come from one
// table, the grid is copied once into pairs of nodes along the first input (so one multiply-add
// weighs both ends of that edge exactly, in 32 bits), and the remaining inputs weigh those
// edges in single precision. The weights are not rounded to a fixed scale on the way; the
// interpolated value is cut to 16 bits and rounded to a byte as the 16-bit loop's result would be.
#include "colorlib/InnerLut.h"

#include <array>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vcm {

namespace {

constexpr int kCells = InnerLut::kGrid - 1; // cells along the first input
constexpr int kPairLanes = 8;               // four outputs, lower and upper node each
constexpr int32_t kBias = 32768;            // nodes are kept as signed 16-bit: value - 32768

// A byte's place on the grid: the 16-bit value v x 257 in 4096-wide cells, the top value
// the full upper end of the last cell (as the 16-bit loop locates it).
struct BytePlace {
    uint8_t index;
    uint16_t lower, upper; // 4096 - fraction, fraction
};

constexpr std::array<BytePlace, 256> MakePlaces()
{
    std::array<BytePlace, 256> places{};
    for (unsigned v = 0; v < 256; ++v) {
        const unsigned wide = v * 257;
        const unsigned index = wide == 0xFFFF ? 15 : wide >> 12;
        const unsigned frac = wide == 0xFFFF ? 4096 : wide & 0xFFF;
        places[v] = BytePlace{uint8_t(index), uint16_t(4096 - frac), uint16_t(frac)};
    }
    return places;
}

constexpr std::array<BytePlace, 256> kPlaces = MakePlaces();

// Pair-table entries between the cells of neighbouring nodes along inputs 1, 2 and 3.
constexpr int32_t kStride1 = kCells;
constexpr int32_t kStride2 = kCells * InnerLut::kGrid;
constexpr int32_t kStride3 = kCells * InnerLut::kGrid * InnerLut::kGrid;

template <int N>
inline int32_t CellOf(const BytePlace* p)
{
    int32_t cell = p[0].index + kStride1 * p[1].index + kStride2 * p[2].index;
    if constexpr (N == 4)
        cell += kStride3 * p[3].index;
    return cell;
}

// Corner c (bit i - 1 for input i) of the cell's edges along the first input.
template <int N>
constexpr int32_t EdgeOffset(int c)
{
    return (c & 1 ? kStride1 : 0) + (c & 2 ? kStride2 : 0) + (N == 4 && (c & 4) ? kStride3 : 0);
}

// The weights of the edges: the product of the other inputs' factors, in units of 4096.
template <int N>
inline void EdgeWeights(const BytePlace* p, float* w)
{
    const float a1[2] = {float(p[1].lower), float(p[1].upper)};
    const float a2[2] = {float(p[2].lower), float(p[2].upper)};
    for (int c = 0; c < 4; ++c)
        w[c] = a1[c & 1] * a2[c >> 1]; // at most 2^24: exact
    if constexpr (N == 4) {
        const float a3[2] = {float(p[3].lower), float(p[3].upper)};
        for (int c = 3; c >= 0; --c) {
            w[c + 4] = w[c] * a3[1];
            w[c] = w[c] * a3[0];
        }
    }
}

// From the weighted sum (biased nodes, weights totalling 4096^N, a power of two) to 16 bits:
// sum / 4096^N + 32768, cut to a whole number; then to a byte: (value + 128) / 257.
template <int N>
constexpr float kScale = N == 4 ? 0x1p-48f : 0x1p-36f;

#if defined(__SSE2__)

template <int N, int M>
inline uint32_t CellBytes(const int16_t* pairs, const uint8_t* src)
{
    BytePlace p[N];
    for (int i = 0; i < N; ++i)
        p[i] = kPlaces[src[i]];
    const __m128i* edge = reinterpret_cast<const __m128i*>(pairs) + CellOf<N>(p);
    const __m128i first = _mm_set1_epi32(int32_t(uint32_t(p[0].lower) | (uint32_t(p[0].upper) << 16)));
    float w[1 << (N - 1)];
    EdgeWeights<N>(p, w);
    __m128 acc = _mm_mul_ps(_mm_cvtepi32_ps(_mm_madd_epi16(_mm_loadu_si128(edge), first)), _mm_set1_ps(w[0]));
    for (int c = 1; c < (1 << (N - 1)); ++c) {
        const __m128i sum = _mm_madd_epi16(_mm_loadu_si128(edge + EdgeOffset<N>(c)), first);
        acc = _mm_add_ps(acc, _mm_mul_ps(_mm_cvtepi32_ps(sum), _mm_set1_ps(w[c])));
    }
    // Cut to 16 bits (the value is never below 0); packed as signed words, biased back.
    const __m128 value = _mm_add_ps(_mm_mul_ps(acc, _mm_set1_ps(kScale<N>)), _mm_set1_ps(float(kBias)));
    const __m128i cut = _mm_sub_epi32(_mm_cvttps_epi32(value), _mm_set1_epi32(kBias));
    const __m128i words = _mm_xor_si128(_mm_packs_epi32(cut, cut), _mm_set1_epi16(int16_t(0x8000)));
    // (value + 128) / 257 as (min(value + 128, 65535) x 65281) >> 24, exact for every value.
    const __m128i rounded = _mm_srli_epi16(_mm_mulhi_epu16(_mm_adds_epu16(words, _mm_set1_epi16(128)),
                                                           _mm_set1_epi16(int16_t(65281))), 8);
    return uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(rounded, rounded)));
}

#else

// The same arithmetic lane by lane: exact 32-bit edge sums, single-precision weighting.
template <int N, int M>
inline uint32_t CellBytes(const int16_t* pairs, const uint8_t* src)
{
    BytePlace p[N];
    for (int i = 0; i < N; ++i)
        p[i] = kPlaces[src[i]];
    const int16_t* edge = pairs + size_t(CellOf<N>(p)) * kPairLanes;
    float w[1 << (N - 1)];
    EdgeWeights<N>(p, w);
    uint32_t bytes = 0;
    for (int o = 0; o < M; ++o) {
        float acc = 0;
        for (int c = 0; c < (1 << (N - 1)); ++c) {
            const int16_t* lane = edge + size_t(EdgeOffset<N>(c)) * kPairLanes + 2 * o;
            const int32_t sum = int32_t(p[0].lower) * lane[0] + int32_t(p[0].upper) * lane[1];
            acc = c == 0 ? float(sum) * w[0] : acc + float(sum) * w[c];
        }
        const float value = acc * kScale<N> + float(kBias);
        const uint32_t cut = value <= 0 ? 0 : value >= 65535 ? 65535 : uint32_t(value);
        bytes |= ((cut + 128) / 257) << (8 * o);
    }
    return bytes;
}

#endif

inline uint32_t PixelKey(const uint8_t* src, int n)
{
    uint32_t key = 0;
    std::memcpy(&key, src, size_t(n));
    return key;
}

// A pixel equal to the previous one reuses its result; the previous input is kept aside, so
// this holds in place too.
template <int N, int M>
void RunBytes(const int16_t* pairs, const uint8_t* src, uint8_t* dst, size_t count)
{
    uint32_t previous = 0, result = 0;
    for (size_t p = 0; p < count; ++p, src += N, dst += M) {
        const uint32_t key = PixelKey(src, N);
        if (p == 0 || key != previous) {
            previous = key;
            result = CellBytes<N, M>(pairs, src);
        }
        std::memcpy(dst, &result, M);
    }
}

} // namespace

bool InnerLut::PrepareBytes()
{
    if (!bytePairs.empty() || !Present())
        return true;
    size_t cells = kCells;
    for (int i = 1; i < inputs; ++i)
        cells *= kGrid;
    try {
        bytePairs.assign(cells * kPairLanes, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Entry of cell (i0, i1, ...): for each output, node (i0, i1, ...) and node (i0 + 1, ...).
    for (size_t cell = 0; cell < cells; ++cell) {
        const size_t i0 = cell % kCells, rest = cell / kCells;
        const uint16_t* lower = clut.data() + (rest * kGrid + i0) * outputs;
        int16_t* entry = bytePairs.data() + cell * kPairLanes;
        for (int o = 0; o < outputs; ++o) {
            entry[2 * o] = int16_t(int32_t(lower[o]) - kBias);
            entry[2 * o + 1] = int16_t(int32_t(lower[outputs + o]) - kBias);
        }
    }
    return true;
}

void InnerLut::Run8(const uint8_t* src, uint8_t* dst, size_t count) const
{
    const int16_t* pairs = bytePairs.data();
    if (inputs == 3)
        outputs == 3 ? RunBytes<3, 3>(pairs, src, dst, count) : RunBytes<3, 4>(pairs, src, dst, count);
    else
        outputs == 3 ? RunBytes<4, 3>(pairs, src, dst, count) : RunBytes<4, 4>(pairs, src, dst, count);
}

} // namespace vcm
