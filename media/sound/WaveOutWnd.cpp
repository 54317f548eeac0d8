/*
 * Plays sounds through one output device, made on first need from the given or the process-wide
 * factory. PlayWave opens the device in the sound's format and writes one buffer per block, with
 * the buffer's user field pointing back at the sound. Each buffer is counted both in m_count and
 * in the sound's m_outstanding. OnOutputDone frees each returned buffer, closes the device once
 * m_count reaches zero, and lets the sound count down. The next sound reopens the device.
 */
#include "media/sound/WaveOutWnd.h"

#include <cstring>

#include "media/sound/Wave.h"

namespace {

bool SameFormat(const WAVEFORMATEX& a, const WAVEFORMATEX& b)
{
    // Only these four fields are compared; the block alignment and byte rate are not.
    return a.wFormatTag == b.wFormatTag && a.nChannels == b.nChannels &&
           a.nSamplesPerSec == b.nSamplesPerSec && a.wBitsPerSample == b.wBitsPerSample;
}

} // namespace

CWaveOutWnd::CWaveOutWnd(SoundDeviceFactory* factory) : m_factory(factory) {}

CWaveOutWnd::~CWaveOutWnd()
{
    Close();
}

CWaveOutWnd* CWaveOutWnd::GetShared()
{
    // Never destroyed: a sound may still be playing when the program ends, and the device
    // must not be torn down after the user-interface layer it reports through.
    static CWaveOutWnd* shared = new CWaveOutWnd();
    return shared;
}

bool CWaveOutWnd::EnsureDevice()
{
    if (m_device)
        return true;
    SoundDeviceFactory* factory = m_factory ? m_factory : GetSoundDeviceFactory();
    if (factory)
        m_device = factory->CreateOutput();
    return m_device != nullptr;
}

BOOL CWaveOutWnd::Open(const WAVEFORMATEX& format)
{
    if (IsOpen())
        return SameFormat(m_format, format) ? TRUE : FALSE;
    if (!EnsureDevice() || !m_device->Open(format, this))
        return FALSE;
    m_format = format;
    return TRUE;
}

BOOL CWaveOutWnd::IsFormatSupported(const WAVEFORMATEX& format)
{
    return EnsureDevice() && m_device->IsFormatSupported(format) ? TRUE : FALSE;
}

BOOL CWaveOutWnd::PlayWave(CWave* wave)
{
    if (!wave || wave->GetBlocks().IsEmpty())
        return FALSE;
    const WAVEFORMATEX& format = wave->GetFormat();
    // Buffers of another format on an open device would be played at the wrong speed.
    if (IsOpen() && !SameFormat(m_format, format)) {
        // Reset comes before Close so that the sounds already queued get their buffers back.
        Reset();
        Close();
    }
    if (!IsOpen() && !Open(format))
        return FALSE;
    for (const auto& block : wave->GetBlocks()) {
        // The buffer points at the block's bytes in place, with no copy. This is why CWave stops
        // playback before it changes its blocks.
        auto* header = new SoundBuffer{const_cast<uint8_t*>(block->GetData()), block->GetSize(), 0, wave};
        if (!m_device->Write(header)) {
            delete header;
            // Buffers of this sound written before the failure stay queued and counted.
            if (m_count == 0)
                m_device->Close();
            return FALSE;
        }
        ++m_count;
        wave->m_outstanding++;
    }
    return TRUE;
}

void CWaveOutWnd::Pause()
{
    if (IsOpen())
        m_device->Pause();
}

void CWaveOutWnd::Restart()
{
    if (IsOpen())
        m_device->Restart();
}

void CWaveOutWnd::Reset()
{
    if (IsOpen())
        m_device->Reset();
}

void CWaveOutWnd::Close()
{
    if (m_device)
        m_device->Close();
}

void CWaveOutWnd::OnOutputDone(SoundBuffer* buffer)
{
    auto* wave = static_cast<CWave*>(buffer->user);
    delete buffer;
    // The device closes as soon as the last outstanding buffer of any sound comes back.
    if (--m_count == 0)
        m_device->Close();
    if (wave)
        wave->OnBufferPlayed();
}
