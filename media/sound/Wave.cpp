/*
 * Holds a PCM format and an ordered list of sample blocks. Every path that replaces or empties the
 * blocks first stops playing or recording, because the devices read block bytes in place. Loading
 * from RIFF bytes or from an archive builds the new content first and changes the sound only once
 * it has passed its checks. Playing hands every block to a CWaveOutWnd, which counts each queued
 * buffer in m_outstanding; OnBufferPlayed counts down and tells the listener when the last one
 * returns. Recording goes through a CWaveInWnd that appends blocks through OnBlockRecorded. An
 * auto-delete sound is deleted when Release takes m_refs to zero.
 */
#include "media/sound/Wave.h"

#include <vector>

#include "media/sound/WaveInWnd.h"
#include "media/sound/WaveOutWnd.h"
#include "platform/archive/Archive.h"
#include "platform/system/SoundDevice.h"
#include "platform/system/AtomicFile.h"

namespace {
// Built on first use; both callbacks stay empty until SetWaveImportUi runs, so ImportFile tests
// each one before calling it.
WaveImportUi& ImportUi()
{
    static WaveImportUi ui;
    return ui;
}
} // namespace

void SetWaveImportUi(WaveImportUi ui)
{
    ImportUi() = std::move(ui);
}

CWave::CWave(bool autoDelete) : m_autoDelete(autoDelete) {}

// Only the auto-delete flag and the content are copied; the copy starts with one reference, no
// player or recorder, and not paused.
CWave::CWave(const CWave& other) : m_autoDelete(other.m_autoDelete)
{
    CopyFrom(other);
}

CWave::~CWave()
{
    // Stopping below must not release (and so delete) this sound a second time.
    m_autoDelete = false;
    Close();
}

void CWave::StopIfBusy()
{
    // The devices read the blocks in place: they must be done before the blocks change.
    if (IsPlaying() || IsRecording())
        Stop();
}

void CWave::CopyFrom(const CWave& other)
{
    // Without this, RemoveAll would empty the source before its blocks were copied.
    if (&other == this)
        return;
    StopIfBusy();
    m_format = other.m_format;
    m_blocks.RemoveAll();
    // Each block is copied, so the two sounds never share sample bytes.
    for (const auto& block : other.m_blocks)
        m_blocks.AddTail(std::make_unique<CWaveBlock>(*block));
}

BOOL CWave::SetFormat(DWORD samplesPerSec, WORD bitsPerSample, DWORD samples)
{
    if (samplesPerSec != 8000 && samplesPerSec != 11025 && samplesPerSec != 22050 && samplesPerSec != 44100)
        return FALSE;
    if (bitsPerSample != 8 && bitsPerSample != 16)
        return FALSE;
    StopIfBusy();
    m_blocks.RemoveAll();
    // Bytes per sample, which is also the frame size because the format is mono. Example: 22050,
    // 16, 1000 gives one block of 2000 zero bytes.
    const WORD align = bitsPerSample / 8;
    // With zero samples the sound is left with no block at all.
    if (samples > 0)
        m_blocks.AddTail(std::make_unique<CWaveBlock>(std::vector<uint8_t>(uint64_t(samples) * align), samples));
    m_format = MakePcmFormat(samplesPerSec, bitsPerSample, 1);
    return TRUE;
}

void CWave::RemoveAllBlocks()
{
    StopIfBusy();
    m_blocks.RemoveAll();
}

bool CWave::ReadRiff(std::optional<RiffWave> wave)
{
    // A failed read arrives as nullopt and leaves the format and blocks as they were.
    if (!wave)
        return false;
    StopIfBusy();
    m_blocks.RemoveAll();
    m_format = wave->format;
    // The whole data becomes one block. Example: 8 bytes of 16-bit stereo gives 8 / 2 = 4 samples,
    // one per channel value.
    const auto samples = static_cast<uint32_t>(wave->samples.size() / (m_format.wBitsPerSample / 8));
    m_blocks.AddTail(std::make_unique<CWaveBlock>(std::move(wave->samples), samples));
    return true;
}

BOOL CWave::LoadFromFile(const std::string& path)
{
    return ReadRiff(ReadRiffWaveFromFile(path)) ? TRUE : FALSE;
}

BOOL CWave::LoadFromMemory(std::span<const uint8_t> bytes)
{
    return ReadRiff(ReadRiffWaveFromMemory(bytes)) ? TRUE : FALSE;
}

BOOL CWave::ImportFile(const std::string& path)
{
    std::string file = path;
    if (file.empty()) {
        const WaveImportUi& ui = ImportUi();
        // A missing chooseFile is treated like a cancelled dialog, and no message is shown.
        std::optional<std::string> chosen = ui.chooseFile ? ui.chooseFile(kWaveFileFilter) : std::nullopt;
        if (!chosen || chosen->empty())
            return FALSE;
        file = *chosen;
    }
    if (LoadFromFile(file))
        return TRUE;
    // The message is shown only when loading fails, not when the user cancels.
    if (ImportUi().showMessage)
        ImportUi().showMessage(kWaveImportFailedMessage);
    return FALSE;
}

std::string CWave::ToRiffBytes() const
{
    // The spans point into the blocks, so nothing is copied before BuildRiffWave; a failed build
    // becomes an empty string.
    std::vector<std::span<const uint8_t>> pieces;
    pieces.reserve(m_blocks.GetCount());
    for (const auto& block : m_blocks)
        pieces.emplace_back(block->GetData(), block->GetSize());
    return BuildRiffWave(m_format, pieces).value_or(std::string());
}

BOOL CWave::SaveToFile(const std::string& path) const
{
    const std::string bytes = ToRiffBytes();
    // An empty result stands for a sound that cannot be written, and the file on disk is not
    // touched.
    if (bytes.empty())
        return FALSE;
    return WriteFileAtomically(path, bytes) ? TRUE : FALSE;
}

void CWave::Serialize(CArchive& ar)
{
    ar.Flush();
    if (ar.IsStoring()) {
        // 2+2+4+4+2+2+2 = 18 bytes, in the order the load branch reads them back.
        ar << m_format.wFormatTag << m_format.nChannels << m_format.nSamplesPerSec << m_format.nAvgBytesPerSec
           << m_format.nBlockAlign << m_format.wBitsPerSample << m_format.cbSize;
        m_blocks.Serialize(ar);
        return;
    }
    // Everything is read into locals, so a throw part way through leaves the sound unchanged.
    WAVEFORMATEX format;
    WORD tag = 0, channels = 0, align = 0, bits = 0, extra = 0;
    DWORD rate = 0, bytesPerSec = 0;
    ar >> tag >> channels >> rate >> bytesPerSec >> align >> bits >> extra;
    format.wFormatTag = tag;
    format.nChannels = channels;
    format.nSamplesPerSec = rate;
    format.nAvgBytesPerSec = bytesPerSec;
    format.nBlockAlign = align;
    format.wBitsPerSample = bits;
    format.cbSize = 0; // no extra format bytes are ever stored
    if (!IsPcmSoundFormat(format))
        throw CArchiveException(CArchiveException::badIndex);
    CWaveBlockList blocks;
    blocks.Serialize(ar);
    // A sample count that disagrees with the bytes would make the sound's length and the
    // size written to a wave file wrong.
    // Nor can a device play part of a frame.
    const uint32_t bytesPerSample = bits / 8;
    for (const auto& block : blocks)
        if (uint64_t(block->GetSampleCount()) * bytesPerSample != block->GetSize() || block->GetSize() % align != 0)
            throw CArchiveException(CArchiveException::badIndex);
    // Playing and recording are stopped only after the stream has passed every check.
    StopIfBusy();
    m_format = format;
    m_blocks = std::move(blocks);
}

BOOL CWave::Play(CWaveOutWnd* player, CWaveListener* listener)
{
    if (!player)
        player = CWaveOutWnd::GetShared();
    m_player = player;
    m_listener = listener;
    // The reference is released again right after PlayWave, so Play takes no lasting reference. An
    // auto-delete sound's own reference is released in OnBufferPlayed when the last buffer
    // returns.
    if (m_autoDelete)
        AddRef(); // the last buffer may come back before PlayWave returns when it fails
    const BOOL ok = player->PlayWave(this);
    if (m_autoDelete)
        Release();
    return ok;
}

BOOL CWave::Record(CWaveInWnd* recorder, CWaveListener* listener)
{
    // A sound that is already recording returns FALSE without being stopped.
    if (IsRecording())
        return FALSE;
    // Playback is stopped too, since recorded blocks are appended to the same list the player
    // reads.
    StopIfBusy();
    if (!recorder) {
        // The sound's own recorder is made once and then reused for later recordings.
        if (!m_ownRecorder)
            m_ownRecorder = std::make_unique<CWaveInWnd>();
        recorder = m_ownRecorder.get();
    }
    m_recorder = recorder;
    m_listener = listener;
    if (recorder->Start(this))
        return TRUE;
    // Cleared so that IsRecording reports false after a failed start.
    m_recorder = nullptr;
    return FALSE;
}

bool CWave::IsRecording() const
{
    return m_recorder && m_recorder->IsRecording();
}

void CWave::Stop()
{
    // An auto-delete sound may be released by its last buffer coming back: keep it alive
    // until this call is done.
    const bool hold = m_autoDelete;
    if (hold)
        AddRef();
    // The player's Reset gives back the buffers of every sound playing on it, not just this one.
    if (m_player && m_outstanding > 0)
        m_player->Reset();
    if (m_recorder)
        m_recorder->Reset();
    m_paused = false;
    if (hold)
        Release();
}

void CWave::Close()
{
    Stop();
    m_recorder = nullptr;
    m_ownRecorder.reset();
    m_player = nullptr;
}

void CWave::TogglePause()
{
    // Pausing does nothing unless this sound has buffers outstanding.
    if (!m_player || !IsPlaying())
        return;
    if (m_paused)
        m_player->Restart();
    else
        m_player->Pause();
    m_paused = !m_paused;
}

void CWave::Release()
{
    // A sound that is not auto-delete can drop to zero references and is not deleted.
    if (--m_refs == 0 && m_autoDelete)
        delete this;
}

void CWave::OnBufferPlayed()
{
    // Only the last returning buffer ends playback. The listener hears before Release, so the
    // sound is still alive during the notice.
    if (--m_outstanding > 0)
        return;
    m_paused = false;
    if (m_listener)
        m_listener->OnPlaybackFinished(this);
    // Release may delete this object, so nothing may follow it.
    if (m_autoDelete)
        Release();
}

void CWave::OnBlockRecorded(std::unique_ptr<CWaveBlock> block)
{
    m_blocks.AddTail(std::move(block));
    if (m_listener)
        m_listener->OnBlockRecorded(this);
}

void CWave::OnRecordingStopped()
{
    if (m_listener)
        m_listener->OnRecordingStopped(this);
}
