// A block of pixel storage in a page-file-backed mapping, so large pictures stay out of the
// process heap. The whole mapping is viewed at once when that can be mapped; otherwise the
// block hands out windows of 256 allocation units around what is asked for.
//
// Setting up and giving back the pages of a large block costs more than decoding a photo into
// it, so a large block that nobody else sees is kept when it is released and given, cleared, to
// the next block of the same size (the next photo of the same camera); the block it replaces
// is given back on a worker thread.
#pragma once

#include <cstdint>
#include <memory>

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

    // The handle for another module, which may view it: the block is never kept for another.
    MappingHandle GetHandle() const
    {
        m_handedOut = true;
        return m_handle;
    }
    // The handle for a view made in this process (a bitmap that shares the pixels) with a token
    // the viewer keeps as long as its view lives: until every copy of the token is gone, the
    // pages are never given to another block.
    MappingHandle GetHandle(std::shared_ptr<const void>& token) const;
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
    // Blocks from this size up are kept for the next block and given back on the worker thread.
    static constexpr uint64_t kLargeBlock = 4ull << 20;

private:
    MappingHandle m_handle = kNoMapping;
    uint64_t m_size = 0;
    MappedView m_whole;
    MappedView m_window;
    uint64_t m_windowStart = 0;
    uint64_t m_windowLength = 0;
    mutable bool m_handedOut = false;
    mutable std::shared_ptr<const void> m_token;
};
