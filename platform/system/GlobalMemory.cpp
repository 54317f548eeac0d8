/*
 * Implements handle-based memory blocks as a malloc'd GlobalBlock header that points at separately
 * allocated data. Every call except GlobalAlloc checks the header's magic value before using a
 * handle, and GlobalFree clears that value before it frees the header. Only the GMEM_MOVEABLE and
 * GMEM_ZEROINIT bits are kept in a block's flags. GlobalLock counts locks and returns the data
 * pointer, and GlobalUnlock counts them down.
 */
#include "platform/system/GlobalMemory.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

// The layout is the same in every module; change it only together with every plug-in.
struct GlobalBlock {
    uint32_t magic;
    uint32_t flags;
    uint64_t size;
    void* data;
    uint32_t locks;
    uint32_t reserved;
};

namespace {

constexpr uint32_t kMagic = 0x4B4C4247; // "GBLK"

// No object may be larger than this; refusing early keeps absurd sizes away from malloc.
constexpr size_t kMaxBytes = PTRDIFF_MAX;

bool IsValid(HGLOBAL block)
{
    return block && block->magic == kMagic;
}

} // namespace

HGLOBAL GlobalAlloc(uint32_t flags, size_t bytes)
{
    if (bytes > kMaxBytes)
        return nullptr;
    auto* block = static_cast<GlobalBlock*>(std::malloc(sizeof(GlobalBlock)));
    if (!block)
        return nullptr;
    void* data = nullptr;
    if (bytes > 0) {
        // GMEM_ZEROINIT picks calloc so the bytes start at zero; a size of 0 leaves data null, and
        // GlobalLock then returns null.
        data = (flags & GMEM_ZEROINIT) ? std::calloc(1, bytes) : std::malloc(bytes);
        if (!data) {
            std::free(block);
            return nullptr;
        }
    }
    *block = GlobalBlock{kMagic, flags & (GMEM_MOVEABLE | GMEM_ZEROINIT), bytes, data, 0, 0};
    return block;
}

HGLOBAL GlobalReAlloc(HGLOBAL block, size_t bytes, uint32_t flags)
{
    if (!IsValid(block) || bytes > kMaxBytes)
        return nullptr;
    if (bytes == 0) {
        std::free(block->data);
        block->data = nullptr;
        block->size = 0;
        return block;
    }
    // On failure realloc leaves the old data in place and the header still points at it, so the
    // block is unchanged.
    void* data = std::realloc(block->data, bytes);
    if (!data)
        return nullptr;
    if ((flags & GMEM_ZEROINIT) && bytes > block->size)
        std::memset(static_cast<char*>(data) + block->size, 0, bytes - block->size);
    block->data = data;
    block->size = bytes;
    return block;
}

void* GlobalLock(HGLOBAL block)
{
    if (!IsValid(block) || !block->data)
        return nullptr;
    ++block->locks;
    return block->data;
}

bool GlobalUnlock(HGLOBAL block)
{
    if (!IsValid(block) || block->locks == 0)
        return false;
    // Example: after two locks, the first unlock leaves 1 and returns true, and the second returns
    // false; a third, at 0, is refused and also returns false.
    return --block->locks > 0;
}

size_t GlobalSize(HGLOBAL block)
{
    return IsValid(block) ? static_cast<size_t>(block->size) : 0;
}

HGLOBAL GlobalFree(HGLOBAL block)
{
    if (!block)
        return nullptr;
    if (!IsValid(block))
        return block;
    std::free(block->data);
    block->magic = 0;
    std::free(block);
    return nullptr;
}
