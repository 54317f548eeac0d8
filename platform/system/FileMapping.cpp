/*
 * Makes anonymous memory files of a requested size and maps views of them. CreatePageFileMapping
 * returns a memfd descriptor as the handle, and GetMappingSize reads its size back with fstat. Map
 * and MapCopyOnWrite both use that size to check their ranges. A MappedView owns one mmap region
 * and unmaps it when it is destroyed or reassigned; moving a view leaves the source empty. Views
 * store only the address, size and offset, not the handle, so CloseMapping can run before or after
 * they are made.
 */
#include "platform/system/FileMapping.h"

#include "platform/system/CheckedRead.h"

#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

MappingHandle CreatePageFileMapping(uint64_t size)
{
    // The off_t bound keeps the casts below from turning a huge size negative.
    if (size == 0 || size > static_cast<uint64_t>(std::numeric_limits<off_t>::max()))
        return kNoMapping;
    const int fd = ::memfd_create("pvx-mapping", MFD_CLOEXEC);
    if (fd < 0)
        return kNoMapping;
    // The pages are reserved up front so that a short system fails here, not on first touch.
    int rc;
    do {
        rc = ::posix_fallocate(fd, 0, static_cast<off_t>(size));
    } while (rc == EINTR);
    // File systems that cannot reserve space report EOPNOTSUPP or EINVAL; the file is then only
    // sized with ftruncate, so memory is taken as pages are touched.
    const bool unsupported = rc == EOPNOTSUPP || rc == EINVAL;
    if (rc != 0 && (!unsupported || ::ftruncate(fd, static_cast<off_t>(size)) != 0)) {
        ::close(fd);
        return kNoMapping;
    }
    return fd;
}

uint64_t GetMappingSize(MappingHandle mapping)
{
    struct stat st{};
    if (mapping < 0 || ::fstat(mapping, &st) != 0 || st.st_size < 0)
        return 0;
    return static_cast<uint64_t>(st.st_size);
}

void CloseMapping(MappingHandle mapping)
{
    if (mapping >= 0)
        ::close(mapping);
}

MappedView::~MappedView()
{
    Unmap();
}

MappedView::MappedView(MappedView&& other) noexcept
    : m_data(other.m_data), m_size(other.m_size), m_offset(other.m_offset)
{
    other.m_data = nullptr;
    other.m_size = 0;
}

MappedView& MappedView::operator=(MappedView&& other) noexcept
{
    if (this != &other) {
        Unmap();
        m_data = other.m_data;
        m_size = other.m_size;
        m_offset = other.m_offset;
        other.m_data = nullptr;
        other.m_size = 0;
    }
    return *this;
}

void MappedView::Unmap()
{
    if (m_data)
        ::munmap(m_data, m_size);
    m_data = nullptr;
    m_size = 0;
}

void MappedView::Prefault() const
{
    if (m_data)
        ::madvise(m_data, m_size, MADV_POPULATE_WRITE); // refused before Linux 5.14: pages fault in as usual
}

MappedView MappedView::MapCopyOnWrite(MappingHandle mapping)
{
    MappedView view;
    const uint64_t total = GetMappingSize(mapping);
    if (total == 0 || total > std::numeric_limits<size_t>::max())
        return view;
    void* p = ::mmap(nullptr, static_cast<size_t>(total), PROT_READ | PROT_WRITE, MAP_PRIVATE, mapping, 0);
    if (p == MAP_FAILED)
        return view;
    // One call instead of a read fault on every page; refused before Linux 5.14.
    ::madvise(p, static_cast<size_t>(total), MADV_POPULATE_READ);
    view.m_data = static_cast<uint8_t*>(p);
    view.m_size = static_cast<size_t>(total);
    return view;
}

MappedView MappedView::Map(MappingHandle mapping, uint64_t offset, size_t length, bool writable)
{
    MappedView view;
    const uint64_t total = GetMappingSize(mapping);
    // Example: with a 200000-byte mapping, offset 131072 passes, 100000 fails the granularity
    // check, and 262144 lies past the end; a length of 0 at 131072 then views 68928 bytes.
    if (total == 0 || offset % kAllocationGranularity != 0 || offset >= total)
        return view;
    const uint64_t want = length == 0 ? total - offset : length;
    if (!checked::InRange(offset, want, total) || want > std::numeric_limits<size_t>::max())
        return view;
    const int protection = writable ? PROT_READ | PROT_WRITE : PROT_READ;
    // MAP_SHARED sends writes to the memory file and to every other shared view of it.
    void* p = ::mmap(nullptr, static_cast<size_t>(want), protection, MAP_SHARED, mapping,
                     static_cast<off_t>(offset));
    if (p == MAP_FAILED)
        return view;
    view.m_data = static_cast<uint8_t*>(p);
    view.m_size = static_cast<size_t>(want);
    view.m_offset = offset;
    return view;
}
