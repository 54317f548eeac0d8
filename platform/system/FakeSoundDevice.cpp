/*
 * Fake sound devices driven by a test clock. Each device adds itself to a FakeSoundState shared
 * with its factory when built and removes itself when destroyed; the factory's Advance walks those
 * lists, and the state's flags make creation, Open, queuing and Start fail. Output Advance copies
 * bytes of the front buffer into the played record at the format's byte rate; input Advance fills
 * the front buffer with a running byte counter. A finished buffer goes back to the client through
 * its callback, as does every queued buffer on Reset or Close, and that callback may itself reset,
 * close or destroy devices.
 */
#include "platform/system/FakeSoundDevice.h"

#include <algorithm>

// Shared by a factory and every device it made, so it lives while any of them does; the lists hold
// the live devices in order of creation.
struct FakeSoundState {
    std::vector<FakeSoundOutput*> outputs;
    std::vector<FakeSoundInput*> inputs;
    bool noDevices = false;
    bool failOpen = false;
    bool failQueue = false;
    bool failStart = false;
};

namespace {

// Whole bytes that `ms` milliseconds are worth at `bytesPerSec`, carrying the fraction over.
uint64_t BytesFor(uint32_t ms, uint32_t bytesPerSec, uint64_t& remainder)
{
    // Example: 1 ms at 1500 bytes/s gives 1 byte and keeps 500; the next 1 ms makes 2000, giving 2
    // bytes with nothing kept.
    const uint64_t total = uint64_t(ms) * bytesPerSec + remainder;
    remainder = total % 1000;
    return total / 1000;
}

template <typename T>
void Forget(std::vector<T*>& list, T* item)
{
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

template <typename T>
bool Alive(const std::vector<T*>& list, T* item)
{
    // Matches by address: a device destroyed during a callback is no longer in its list.
    return std::find(list.begin(), list.end(), item) != list.end();
}

} // namespace

FakeSoundOutput::FakeSoundOutput(std::shared_ptr<FakeSoundState> state) : m_state(std::move(state))
{
    m_state->outputs.push_back(this);
}

FakeSoundOutput::~FakeSoundOutput()
{
    // Close comes first, so queued buffers go back to the client before the device leaves the
    // list.
    Close();
    Forget(m_state->outputs, this);
}

bool FakeSoundOutput::IsFormatSupported(const WAVEFORMATEX& format)
{
    return IsPlayablePcmFormat(format);
}

bool FakeSoundOutput::Open(const WAVEFORMATEX& format, SoundOutputClient* client)
{
    // A device that is already open is refused rather than reopened.
    if (IsOpen() || !client || m_state->failOpen || !IsPlayablePcmFormat(format))
        return false;
    m_format = format;
    m_client = client;
    m_paused = false;
    m_offset = 0;
    m_remainder = 0;
    // Counts successful opens over the device's life; Close does not lower it.
    ++m_openCount;
    return true;
}

bool FakeSoundOutput::Write(SoundBuffer* buffer)
{
    // Buffers must hold whole blocks of the format.
    if (!IsOpen() || !buffer || m_state->failQueue || buffer->size % m_format.nBlockAlign != 0)
        return false;
    m_queue.push_back(buffer);
    return true;
}

void FakeSoundOutput::Reset()
{
    m_paused = false;
    m_offset = 0;
    m_remainder = 0;
    // Taken off the queue first: the client may queue, reset or close again from its callback.
    std::deque<SoundBuffer*> back;
    back.swap(m_queue);
    // Kept in a local: a callback that closes the device clears m_client, yet the remaining
    // buffers still go to this client.
    SoundOutputClient* client = m_client;
    for (SoundBuffer* b : back)
        client->OnOutputDone(b);
}

void FakeSoundOutput::Close()
{
    if (!IsOpen())
        return;
    // Reset runs while m_client is still set, since it hands the buffers to it.
    Reset();
    m_client = nullptr;
}

void FakeSoundOutput::Advance(uint32_t ms)
{
    if (!IsOpen() || m_paused)
        return;
    if (m_queue.empty()) {
        m_remainder = 0; // an idle device does not save up time
        return;
    }
    // The loop below stops on a partly played buffer only once the budget is spent; budget left
    // over when the queue empties is dropped.
    uint64_t budget = BytesFor(ms, m_format.nAvgBytesPerSec, m_remainder);
    while (budget > 0 && !m_queue.empty()) {
        SoundBuffer* front = m_queue.front();
        const uint64_t take = std::min<uint64_t>(budget, front->size - m_offset);
        m_played.insert(m_played.end(), front->data + m_offset, front->data + m_offset + take);
        m_offset += static_cast<uint32_t>(take);
        budget -= take;
        if (m_offset < front->size)
            break;
        m_queue.pop_front();
        m_offset = 0;
        // Popped before the callback, so a client that queues or resets from it sees the queue
        // without this buffer.
        m_client->OnOutputDone(front);
        if (!IsOpen())
            return;
    }
    // Empty buffers at the front are done as soon as the device reaches them.
    while (!m_queue.empty() && m_queue.front()->size == 0 && IsOpen()) {
        SoundBuffer* front = m_queue.front();
        m_queue.pop_front();
        m_client->OnOutputDone(front);
    }
}

FakeSoundInput::FakeSoundInput(std::shared_ptr<FakeSoundState> state) : m_state(std::move(state))
{
    m_state->inputs.push_back(this);
}

FakeSoundInput::~FakeSoundInput()
{
    Close();
    Forget(m_state->inputs, this);
}

bool FakeSoundInput::Open(const WAVEFORMATEX& format, SoundInputClient* client)
{
    if (IsOpen() || !client || m_state->failOpen || !IsPlayablePcmFormat(format))
        return false;
    m_format = format;
    m_client = client;
    m_started = false;
    m_remainder = 0;
    return true;
}

bool FakeSoundInput::AddBuffer(SoundBuffer* buffer)
{
    if (!IsOpen() || !buffer || m_state->failQueue)
        return false;
    buffer->recorded = 0;
    m_queue.push_back(buffer);
    return true;
}

bool FakeSoundInput::Start()
{
    if (!IsOpen() || m_state->failStart)
        return false;
    m_started = true;
    return true;
}

void FakeSoundInput::Reset()
{
    m_started = false;
    m_remainder = 0;
    std::deque<SoundBuffer*> back;
    back.swap(m_queue);
    SoundInputClient* client = m_client;
    // Buffers go back as they are, with recorded telling how much of each was filled.
    for (SoundBuffer* b : back)
        client->OnInputData(b);
}

void FakeSoundInput::Close()
{
    if (!IsOpen())
        return;
    Reset();
    m_client = nullptr;
}

void FakeSoundInput::Advance(uint32_t ms)
{
    if (!IsOpen() || !m_started)
        return;
    uint64_t budget = BytesFor(ms, m_format.nAvgBytesPerSec, m_remainder);
    // m_started is checked again because a callback may Reset the device.
    while (budget > 0 && !m_queue.empty() && m_started) {
        SoundBuffer* front = m_queue.front();
        while (budget > 0 && front->recorded < front->size) {
            // m_next is reset by neither Open nor Reset, so the sequence continues across buffers
            // and calls, wrapping from 255 to 0.
            front->data[front->recorded++] = m_next++;
            --budget;
        }
        // A partly filled buffer stays at the front, keeping its count for the next Advance.
        if (front->recorded < front->size)
            break;
        m_queue.pop_front();
        m_client->OnInputData(front);
        if (!IsOpen())
            return;
    }
}

FakeSoundDeviceFactory::FakeSoundDeviceFactory() : m_state(std::make_shared<FakeSoundState>()) {}

FakeSoundDeviceFactory::~FakeSoundDeviceFactory() = default;

std::unique_ptr<SoundOutputDevice> FakeSoundDeviceFactory::CreateOutput()
{
    if (m_state->noDevices)
        return nullptr;
    return std::make_unique<FakeSoundOutput>(m_state);
}

std::unique_ptr<SoundInputDevice> FakeSoundDeviceFactory::CreateInput()
{
    if (m_state->noDevices)
        return nullptr;
    return std::make_unique<FakeSoundInput>(m_state);
}

void FakeSoundDeviceFactory::Advance(uint32_t ms)
{
    // Callbacks may create or destroy devices: walk a copy and skip the ones that are gone.
    const auto outputs = m_state->outputs;
    for (FakeSoundOutput* o : outputs)
        if (Alive(m_state->outputs, o))
            o->Advance(ms);
    const auto inputs = m_state->inputs;
    for (FakeSoundInput* i : inputs)
        if (Alive(m_state->inputs, i))
            i->Advance(ms);
}

FakeSoundOutput* FakeSoundDeviceFactory::LastOutput() const
{
    // Creation order makes the back the newest device still alive; when that one has been
    // destroyed, an older one is returned.
    return m_state->outputs.empty() ? nullptr : m_state->outputs.back();
}

FakeSoundInput* FakeSoundDeviceFactory::LastInput() const
{
    return m_state->inputs.empty() ? nullptr : m_state->inputs.back();
}

void FakeSoundDeviceFactory::SetNoDevices(bool on) { m_state->noDevices = on; }
void FakeSoundDeviceFactory::SetFailOpen(bool on) { m_state->failOpen = on; }
void FakeSoundDeviceFactory::SetFailQueue(bool on) { m_state->failQueue = on; }
void FakeSoundDeviceFactory::SetFailStart(bool on) { m_state->failStart = on; }
