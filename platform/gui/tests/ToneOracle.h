// What NumPy hears in a recording of a steady tone: its length, and whether the tone runs on
// unbroken. The tone's phase is fitted in every 20 ms of the file against the sample's place in
// the file; where sound is missing or repeated the phase jumps between two windows, and where
// silence was put in the tone grows weak.
#pragma once

#include <sstream>
#include <string>

#include "platform/system/testsupport/RunCommand.h"

struct ToneHeard {
    bool read = false;
    double seconds = 0;
    double largestPhaseStep = 0; // radians, between two neighbouring windows
    double weakestAmplitude = 0; // of full scale, in the weakest window
};

inline ToneHeard HearTone(const std::string& wavPath, double hertz)
{
    static const char* const kScript = R"(
import sys, wave, numpy as np
path, hertz = sys.argv[1], float(sys.argv[2])
with wave.open(path, 'rb') as w:
    rate, width, frames = w.getframerate(), w.getsampwidth(), w.readframes(w.getnframes())
x = (np.frombuffer(frames, np.uint8) - 128.0) / 128 if width == 1 else np.frombuffer(frames, '<i2') / 32768.0
n = rate // 50
phases, amplitudes = [], []
for start in range(0, len(x) - n + 1, n):
    t = np.arange(start, start + n) * (2 * np.pi * hertz / rate)
    basis = np.column_stack([np.cos(t), np.sin(t), np.ones(n)])
    (a, b, _), *_ = np.linalg.lstsq(basis, x[start:start + n], rcond=None)
    phases.append(np.arctan2(b, a))
    amplitudes.append(np.hypot(a, b))
steps = np.abs(np.angle(np.exp(1j * np.diff(phases)))) if len(phases) > 1 else [0.0]
print(len(x) / rate, max(steps), min(amplitudes, default=0.0))
)";
    ToneHeard heard;
    std::istringstream out(PythonOracleOutput(kScript, {wavPath, std::to_string(hertz)}));
    heard.read = static_cast<bool>(out >> heard.seconds >> heard.largestPhaseStep >> heard.weakestAmplitude);
    return heard;
}
