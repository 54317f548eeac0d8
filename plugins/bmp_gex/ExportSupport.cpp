/*
 * Holds the export plumbing the exporters share: a buffered output file that deletes itself unless
 * committed, a reader that hands out picture rows from a pointer, a file mapping or a temporary
 * file, and two small lookups for type and palette. A writer calls TargetFile::Create, then Write
 * as often as needed, then Commit; a failed write stays failed, and the destructor removes the
 * partial file. RowSource turns a top-down row number into a stored row and checks the byte range
 * against the known size. The mapped window and the read buffer are reused, so a pointer from Row
 * holds only until the next Row call.
 */
#include "plugins/bmp_gex/ExportSupport.h"

#include "platform/system/CheckedRead.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace exportsupport {

namespace {
constexpr size_t kWriteBuffer = 1u << 20;
} // namespace

int32_t TypeFromLayout(int32_t channels, int32_t bitsPerSample)
{
    struct Row { int32_t channels, bits, type; };
    // Each row maps a (channels, bits per sample) pair to an ImageType; for example, 3 channels of
    // 8 bits give 11, and any pair not listed gives 0.
    static constexpr Row kRows[] = {{1, 1, 1}, {1, 4, 4}, {1, 8, 8},  {1, 16, 10},
                                    {3, 5, 9}, {3, 8, 11}, {3, 16, 18}, {4, 8, 12}};
    for (const Row& r : kRows) {
        if (r.channels == channels && r.bits == bitsPerSample)
            return r.type;
    }
    return 0;
}

// Reads 4 × entries bytes and looks only at the first three bytes of each entry; an entries value
// of 0 always gives null.
const uint8_t* UsablePalette(const void* palette, int entries)
{
    const auto* p = static_cast<const uint8_t*>(palette);
    if (!p)
        return nullptr;
    for (int i = 0; i < entries; ++i) {
        if (p[4 * i] || p[4 * i + 1] || p[4 * i + 2])
            return p;
    }
    return nullptr;
}

TargetFile::~TargetFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
    if (!m_committed && !m_path.empty())
        ::unlink(m_path.c_str());
}

bool TargetFile::Create(const char* path)
{
    if (!path || !*path)
        return false;
    // Created exclusively and never through a link: in a folder others can write, a link
    // planted under the name after the old file went must not redirect the picture into a
    // file of someone else's choosing. Such a name fails the export instead.
    ::unlink(path);
    m_fd = ::open(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (m_fd < 0)
        return false;
    m_path = path;
    m_buffer.reserve(kWriteBuffer);
    return true;
}

bool TargetFile::Flush()
{
    size_t done = 0;
    // A short write continues from where it stopped; a zero or negative return sets m_failed,
    // which then stays set for later calls.
    while (done < m_buffer.size() && !m_failed) {
        const ssize_t n = ::write(m_fd, m_buffer.data() + done, m_buffer.size() - done);
        if (n <= 0)
            m_failed = true;
        else
            done += static_cast<size_t>(n);
    }
    m_buffer.clear();
    return !m_failed;
}

bool TargetFile::Write(const void* bytes, size_t n)
{
    if (m_fd < 0 || m_failed)
        return false;
    const auto* p = static_cast<const uint8_t*>(bytes);
    while (n > 0) {
        const size_t take = std::min(n, kWriteBuffer - m_buffer.size());
        m_buffer.insert(m_buffer.end(), p, p + take);
        p += take;
        n -= take;
        if (m_buffer.size() == kWriteBuffer && !Flush())
            return false;
    }
    return true;
}

bool TargetFile::Commit()
{
    if (m_fd < 0)
        return false;
    bool ok = Flush();
    // close runs even when the flush failed, and m_fd is reset so the destructor does not close it
    // again; only a fully successful commit stops the destructor from unlinking.
    ok = ::close(m_fd) == 0 && ok;
    m_fd = -1;
    m_committed = ok;
    return ok;
}

RowSource::RowSource(const void* pixels, MappingHandle mapping, int tempFile, uint64_t size,
                     int64_t stride, int32_t height, int32_t bottomUp)
    : m_pixels(static_cast<const uint8_t*>(pixels)), m_mapping(mapping), m_file(tempFile),
      m_size(size), m_stride(stride), m_height(height), m_bottomUp(bottomUp)
{
    // When only a mapping is given and no size, the size is taken from the mapping so that every
    // row can be bounds-checked.
    if (!m_pixels && m_mapping != kNoMapping && m_size == 0)
        m_size = GetMappingSize(m_mapping);
}

bool RowSource::Valid() const
{
    return m_pixels || m_mapping != kNoMapping || m_file >= 0;
}

const uint8_t* RowSource::Row(int32_t y, uint64_t length)
{
    if (y < 0 || y >= m_height || m_stride <= 0 || length > static_cast<uint64_t>(m_stride))
        return nullptr;
    // Picture row 0 is the top. With bottom-up storage it is the last stored row: y = 0 of a
    // 100-row picture reads stored row 99.
    const int64_t stored = m_bottomUp == 1 ? m_height - 1 - y : y;
    const uint64_t offset = static_cast<uint64_t>(stored) * static_cast<uint64_t>(m_stride);
    if (m_pixels) // the caller vouches for a block it hands over without a size
        return (m_size == 0 || checked::InRange(offset, length, m_size)) ? m_pixels + offset : nullptr;
    if (!checked::InRange(offset, length, m_size))
        return nullptr;
    if (m_mapping != kNoMapping) {
        constexpr uint64_t unit = 256ull * kAllocationGranularity;
        // Maps a window of whole units around the row and keeps it while later rows fall inside
        // it. With unit U, a row at 1.5U shorter than 0.5U maps [U, 2U), cut at the end of the
        // data.
        const uint64_t start = offset / unit * unit;
        const uint64_t end = std::min(m_size, (offset + length + unit - 1) / unit * unit);
        if (!m_view || m_view.Offset() != start || m_view.Size() != end - start) {
            m_view = MappedView::Map(m_mapping, start, static_cast<size_t>(end - start), false);
            if (!m_view)
                return nullptr;
        }
        return m_view.Data() + (offset - start);
    }
    m_buffer.resize(static_cast<size_t>(length));
    size_t done = 0;
    while (done < length) {
        const ssize_t n = ::pread(m_file, m_buffer.data() + done, length - done,
                                  static_cast<off_t>(offset + done));
        if (n <= 0)
            return nullptr;
        done += static_cast<size_t>(n);
    }
    return m_buffer.data();
}

} // namespace exportsupport
