// Page-file-backed shared memory (anonymous memory files) and views of it. The handle is the
// memory file's descriptor, a plain int, so it can cross a plug-in boundary as it is and be
// viewed by whichever module receives it.
#pragma once

#include <cstddef>
#include <cstdint>

// Views start at multiples of this, as on the original platform; window arithmetic uses it.
inline constexpr uint32_t kAllocationGranularity = 65536;

using MappingHandle = int;
inline constexpr MappingHandle kNoMapping = -1;

// A new zero-filled mapping of `size` bytes; kNoMapping when size is 0 or memory is short.
MappingHandle CreatePageFileMapping(uint64_t size);
// The mapping's size in bytes; 0 for an invalid handle.
uint64_t GetMappingSize(MappingHandle mapping);
// Closes the handle; views already made stay valid until they are unmapped.
void CloseMapping(MappingHandle mapping);

// A view of [offset, offset + length) of a mapping, unmapped when the object goes.
class MappedView {
public:
    MappedView() = default;
    ~MappedView();
    MappedView(MappedView&& other) noexcept;
    MappedView& operator=(MappedView&& other) noexcept;
    MappedView(const MappedView&) = delete;
    MappedView& operator=(const MappedView&) = delete;

    // Fails (an empty view) when offset is not a multiple of kAllocationGranularity, or the range
    // passes the mapping's end. A length of 0 views from offset to the end.
    static MappedView Map(MappingHandle mapping, uint64_t offset, size_t length, bool writable = true);
    // A writable view of the whole mapping whose writes stay in the view: a page is copied only
    // when it is first written, and until then it is the mapping's own page. Like every view it
    // keeps the memory alive after the handle is closed. Its pages are mapped at once for
    // reading.
    static MappedView MapCopyOnWrite(MappingHandle mapping);

    explicit operator bool() const { return m_data != nullptr; }
    uint8_t* Data() const { return m_data; }
    size_t Size() const { return m_size; }
    uint64_t Offset() const { return m_offset; }
    void Unmap();
    // Sets up the whole view for writing in one call, for a view about to be written all
    // through: much cheaper than a page fault on every page. Nothing changes where the system
    // cannot do it.
    void Prefault() const;

private:
    uint8_t* m_data = nullptr;
    size_t m_size = 0;
    uint64_t m_offset = 0;
};
