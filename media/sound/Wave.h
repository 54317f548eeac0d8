// A sound: a PCM wave format and its sample blocks, read from and written to RIFF WAVE files,
// archived with the document, played through a CWaveOutWnd and filled by a CWaveInWnd.
// Everything here runs on the user-interface thread; the listener hears from the devices there.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "media/sound/WaveBlockList.h"
#include "media/sound/WaveListener.h"
#include "media/sound/WaveRiff.h"
#include "platform/system/WinTypes.h"

class CArchive;
class CWaveInWnd;
class CWaveOutWnd;

// How CWave::ImportFile talks to the user; the window layer installs it. chooseFile runs an
// open dialog with the given filter (nullopt when cancelled); showMessage shows a message box
// with the string table's message of that id.
struct WaveImportUi {
    std::function<std::optional<std::string>(const std::string& filter)> chooseFile;
    std::function<void(int messageId)> showMessage;
};
void SetWaveImportUi(WaveImportUi ui);

// The message shown when an imported file is not a wave file we can use.
constexpr int kWaveImportFailedMessage = 6290;
constexpr const char* kWaveFileFilter = "Wave files (*.WAV)|*.WAV|All files (*.*)|*.*||";

class CWave {
public:
    // 11025 samples per second, mono, 8 bits, no blocks. An auto-delete sound deletes itself
    // when its last reference goes (it starts with one, the creator's).
    explicit CWave(bool autoDelete = false);
    CWave(const CWave& other);
    CWave& operator=(const CWave&) = delete;
    // Stops playing and recording, then frees the blocks.
    ~CWave();

    // Copies the format and every block of `other` (this sound is stopped first).
    void CopyFrom(const CWave& other);

    // Rates 8000, 11025, 22050 and 44100 with 8 or 16 bits only (otherwise FALSE and nothing
    // changes). Empties the sound, then adds one zeroed block of `samples` samples.
    BOOL SetFormat(DWORD samplesPerSec, WORD bitsPerSample, DWORD samples);
    const WAVEFORMATEX& GetFormat() const { return m_format; }
    const CWaveBlockList& GetBlocks() const { return m_blocks; }
    void RemoveAllBlocks();
    // The sum of the blocks' sample counts (one per channel value).
    uint64_t GetDataSize() const { return m_blocks.GetSampleCount(); }

    // FALSE, with the sound unchanged, for anything but a whole RIFF WAVE of a supported
    // PCM format (8, 16, 24 or 32 bits, one or two channels; any rate, played or not).
    BOOL LoadFromFile(const std::string& path);
    BOOL LoadFromMemory(std::span<const uint8_t> bytes);
    // Loads `path`, or a file the user picks when it is empty. A file that does not load is
    // reported with message kWaveImportFailedMessage. FALSE when cancelled or not loaded.
    BOOL ImportFile(const std::string& path = {});
    // The bytes of a RIFF WAVE file holding this sound; empty when it cannot be written.
    std::string ToRiffBytes() const;
    // Replaces the file only once the whole new file is written.
    BOOL SaveToFile(const std::string& path) const;

    // The 18 format bytes, then the block list. Throws CArchiveException on a bad stream.
    void Serialize(CArchive& ar);

    // Plays every block through `player` (the shared player when null); the listener hears
    // when the last buffer is done. FALSE when nothing could be queued. A player or recorder
    // given here must outlive the playing or recording (its destruction ends them).
    BOOL Play(CWaveOutWnd* player, CWaveListener* listener);
    // Records into this sound, appending blocks, until Stop. The sound's own recorder on the
    // process-wide devices is used when `recorder` is null.
    BOOL Record(CWaveInWnd* recorder, CWaveListener* listener);
    // Ends playing and recording before it returns; the listener hears "playback finished"
    // and "recording stopped" from inside this call.
    void Stop();
    // Stops and lets go of the player and recorder (the sound's own recorder is freed).
    void Close();
    void TogglePause();

    bool IsPlaying() const { return m_outstanding > 0; }
    bool IsRecording() const;
    bool IsPaused() const { return m_paused; }
    // Playback buffers written and not yet played.
    int GetOutstanding() const { return m_outstanding; }

    void AddRef() { ++m_refs; }
    void Release();

private:
    friend class CWaveOutWnd;
    friend class CWaveInWnd;

    void OnBufferPlayed();
    void OnBlockRecorded(std::unique_ptr<CWaveBlock> block);
    void OnRecordingStopped();
    bool ReadRiff(std::optional<RiffWave> wave);
    void StopIfBusy();

    bool m_autoDelete;
    WAVEFORMATEX m_format;
    CWaveBlockList m_blocks;
    CWaveOutWnd* m_player = nullptr;
    CWaveInWnd* m_recorder = nullptr;
    std::unique_ptr<CWaveInWnd> m_ownRecorder;
    int m_outstanding = 0;
    CWaveListener* m_listener = nullptr;
    int m_refs = 1;
    bool m_paused = false;
};
