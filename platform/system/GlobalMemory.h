// Global memory handles: blocks handed between modules (JPEG streams, packed DIBs, decoded
// pictures a plug-in gives its host). The handle is a small header (size, flags, lock count)
// pointing at malloc'd data; every module builds this same code over the one C heap, so the
// receiver of a handle frees what the sender allocated. The handle stays the same when the
// block is resized; the data may move, so lock it again after GlobalReAlloc. Lock every block
// to reach its data, fixed ones too: a handle is never the data's address.
#pragma once

#include <cstddef>
#include <cstdint>

struct GlobalBlock;
using HGLOBAL = GlobalBlock*;

inline constexpr uint32_t GMEM_FIXED = 0x0000;
inline constexpr uint32_t GMEM_MOVEABLE = 0x0002;
inline constexpr uint32_t GMEM_ZEROINIT = 0x0040;
inline constexpr uint32_t GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;
inline constexpr uint32_t GPTR = GMEM_FIXED | GMEM_ZEROINIT;

// Null when memory is short. A block of size 0 is a valid handle without data.
HGLOBAL GlobalAlloc(uint32_t flags, size_t bytes);
// Resizes the block, keeping its contents (and the handle); with GMEM_ZEROINIT the added bytes
// are zero. Null on failure, and the block is then unchanged.
HGLOBAL GlobalReAlloc(HGLOBAL block, size_t bytes, uint32_t flags);
// The data, or null for a null handle or a block of size 0.
void* GlobalLock(HGLOBAL block);
// True while the block is still locked by someone else.
bool GlobalUnlock(HGLOBAL block);
size_t GlobalSize(HGLOBAL block);
// Null on success, as the platform returns it.
HGLOBAL GlobalFree(HGLOBAL block);
