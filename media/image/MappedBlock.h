// A block of pixel storage in a page-file-backed mapping, so large pictures stay out of the
// process heap. The whole mapping is viewed at once when that can be mapped; otherwise the
// block hands out windows of 256 allocation units around what is asked for.
#pragma once

#include <cstdint>

#include "platform/system/FileMapping.h"

class CMappedBlock {
public:
    CMappedBlock() = default;
    virtual ~CMappedBlock();
    CMappedBlock(const CMappedBlock&) = delete;
    CMappedBlock& operator=(const CMappedBlock&) = delete;

    // A zero-filled mapping of n bytes; false for 0 or when it can't be made or viewed.
    bool Create(uint64_t n);
    // The bytes [offset, offset + length) (length 0: to the end of the window); null on failure
    // or outside the block. Valid until the next call that moves the window.
    virtual uint8_t* GetPointer(uint64_t offset, uint64_t length);
    virtual uint64_t GetSize() const { return m_size; }
    // The whole view when the block has one, else null.
    uint8_t* GetWholeView() const { return m_whole.Data(); }

    MappingHandle GetHandle() const { return m_handle; }
    // Unmaps the views and closes the handle.
    void Release();
    // Unmaps the views and gives up the handle without closing it.
    MappingHandle Detach();
    // Releases this block, then takes the handle and its size; views are made on demand.
    void Attach(MappingHandle handle, uint64_t size);
    // Releases this block, then takes the other's handle with its views, which stay mapped
    // (nothing is faulted in again); the other is left empty.
    void TakeOver(CMappedBlock& other);
    bool IsValid() const { return m_handle != kNoMapping; }

    static constexpr uint64_t kWindowUnit = 256ull * kAllocationGranularity;

private:
    MappingHandle m_handle = kNoMapping;
    uint64_t m_size = 0;
    MappedView m_whole;
    MappedView m_window;
    uint64_t m_windowStart = 0;
    uint64_t m_windowLength = 0;
};
