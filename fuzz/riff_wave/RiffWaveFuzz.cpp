// The RIFF WAVE reader over arbitrary bytes. Whatever it accepts must write back and read
// again to the same sound, as a loaded annotation sound is saved again.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "media/sound/WaveRiff.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto wave = ReadRiffWaveFromMemory(std::span<const uint8_t>(data, size));
    if (!wave)
        return 0;
    const std::span<const uint8_t> pieces[] = {wave->samples};
    auto file = BuildRiffWave(wave->format, pieces);
    if (!file)
        std::abort();
    auto again = ReadRiffWaveFromMemory(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(file->data()), file->size()));
    if (!again || again->samples != wave->samples || again->format.nChannels != wave->format.nChannels ||
        again->format.nSamplesPerSec != wave->format.nSamplesPerSec ||
        again->format.wBitsPerSample != wave->format.wBitsPerSample)
        std::abort();
    return 0;
}
