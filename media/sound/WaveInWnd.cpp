#include "media/sound/WaveInWnd.h"

#include <vector>

#include "media/sound/Wave.h"

// A queued buffer: the device's header and the bytes it fills, handed on to the block.
struct CWaveInWnd::Buffer {
    SoundBuffer header;
    std::vector<uint8_t> bytes;
};

namespace {
// Two buffers are always queued, so a reset gives back at least one empty buffer, which is
// what ends a recording.
constexpr int kQueuedBuffers = 2;
} // namespace

CWaveInWnd::CWaveInWnd(SoundDeviceFactory* factory) : m_factory(factory) {}

CWaveInWnd::~CWaveInWnd()
{
    Close();
}

bool CWaveInWnd::Queue()
{
    auto* b = new Buffer{{}, std::vector<uint8_t>(kBufferSize)};
    b->header = SoundBuffer{b->bytes.data(), kBufferSize, 0, b};
    if (!m_device->AddBuffer(&b->header)) {
        delete b;
        return false;
    }
    ++m_queued;
    return true;
}

BOOL CWaveInWnd::Start(CWave* wave)
{
    if (!wave || m_wave)
        return FALSE;
    if (!m_device) {
        SoundDeviceFactory* factory = m_factory ? m_factory : GetSoundDeviceFactory();
        if (factory)
            m_device = factory->CreateInput();
        if (!m_device)
            return FALSE;
    }
    if (m_device->IsOpen())
        m_device->Close();
    if (!m_device->Open(wave->GetFormat(), this))
        return FALSE;
    m_wave = wave;
    m_stopping = false;
    bool ok = true;
    for (int i = 0; i < kQueuedBuffers && ok; ++i)
        ok = Queue();
    if (ok)
        ok = m_device->Start();
    if (!ok) {
        // Nothing was recorded: the buffers come back empty without telling anyone.
        m_wave = nullptr;
        m_device->Close();
        return FALSE;
    }
    return TRUE;
}

void CWaveInWnd::Reset()
{
    if (!m_device || !m_device->IsOpen())
        return;
    m_stopping = true;
    m_device->Reset();
}

void CWaveInWnd::Close()
{
    Reset();
    if (m_device)
        m_device->Close();
}

void CWaveInWnd::Finish()
{
    CWave* wave = m_wave;
    m_wave = nullptr;
    if (!wave)
        return;
    // The sound lets go of the recorder here, so a recorder may end before its sound.
    wave->m_recorder = nullptr;
    wave->OnRecordingStopped();
}

void CWaveInWnd::OnInputData(SoundBuffer* header)
{
    std::unique_ptr<Buffer> buffer(static_cast<Buffer*>(header->user));
    --m_queued;
    CWave* wave = m_wave;
    if (!wave)
        return;
    const WAVEFORMATEX& format = wave->GetFormat();
    // A device may stop inside a frame; half a frame cannot be played.
    const uint32_t recorded = header->recorded - header->recorded % format.nBlockAlign;
    if (recorded == 0) {
        Finish();
        return;
    }
    buffer->bytes.resize(recorded);
    const uint32_t samples = recorded / (format.wBitsPerSample / 8);
    wave->OnBlockRecorded(std::make_unique<CWaveBlock>(std::move(buffer->bytes), samples));
    if (!m_wave)
        return; // the listener stopped the recording
    // The recording goes on until the device is reset. Should the device refuse new buffers,
    // it ends when the last one comes back.
    if (!m_stopping && Queue())
        return;
    if (m_queued == 0)
        Finish();
}
