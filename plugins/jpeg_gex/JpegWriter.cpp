/*
 * Encodes a B, G, R, R, G, B or grey picture to baseline JPEG. WriteJpeg checks the type and
 * sizes, then feeds rows from a RowSource to jpegcodec::Encode through the Source callback. The
 * whole encoded stream collects in a Sink in memory. InsertApp2 then adds the ICC chunks, and the
 * file is written and committed in one step.
 */
#include "plugins/jpeg_gex/JpegWriter.h"

#include "media/plugins/ExportBlocks.h"
#include "media/jpeg/JpegCodec.h"
#include "plugins/bmp_gex/ExportSupport.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace jpeggex {
namespace {

struct Sink {
    std::vector<uint8_t> bytes;
    // Appends each block the codec hands over; an allocation failure is caught and returned as
    // false, so it does not escape through the codec.
    static bool Write(void* ctx, const uint8_t* data, size_t n)
    {
        try {
            auto& v = static_cast<Sink*>(ctx)->bytes;
            v.insert(v.end(), data, data + n);
            return true;
        } catch (...) {
            return false;
        }
    }
};

struct Source {
    exportsupport::RowSource rows;
    uint64_t rowBytes;
    static const uint8_t* Fetch(void* ctx, int y)
    {
        auto* s = static_cast<Source*>(ctx);
        return s->rows.Row(y, s->rowBytes);
    }
};

} // namespace

int32_t Accepts(int32_t imageType)
{
    // 11 is B, G, R, 14 is grey and 16 is R, G, B; every other type is refused.
    return imageType == 11 || imageType == 14 || imageType == 16 ? 1 : 0;
}

std::vector<uint8_t> InsertApp2(const std::vector<uint8_t>& stream, const std::vector<uint8_t>& payloads)
{
    size_t pos = 2; // after SOI
    // Skips each APP0 or APP1 segment. Its big-endian length counts its own two bytes but not the
    // marker, so a JFIF APP0 of length 16 at offset 2 moves pos to 20.
    while (pos + 4 <= stream.size() && stream[pos] == 0xFF &&
           (stream[pos + 1] == 0xE0 || stream[pos + 1] == 0xE1))
        pos += 2 + (static_cast<size_t>(stream[pos + 2]) << 8 | stream[pos + 3]);
    // A length running past the end is clamped, so the segments go at the stream's end.
    pos = std::min(pos, stream.size());
    std::vector<uint8_t> out(stream.begin(), stream.begin() + static_cast<ptrdiff_t>(pos));
    // One APP2 segment per kMaxMarkerPayload bytes, the last one shorter: 100 bytes of payload
    // give one segment whose length field is 102, written 0x00 0x66.
    for (size_t at = 0; at < payloads.size(); at += kMaxMarkerPayload) {
        const size_t n = std::min<size_t>(kMaxMarkerPayload, payloads.size() - at);
        const size_t length = n + 2;
        out.insert(out.end(), {0xFF, 0xE2, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)});
        out.insert(out.end(), payloads.begin() + static_cast<ptrdiff_t>(at),
                   payloads.begin() + static_cast<ptrdiff_t>(at + n));
    }
    out.insert(out.end(), stream.begin() + static_cast<ptrdiff_t>(pos), stream.end());
    return out;
}

ImageStatus WriteJpeg(const ImageExportArgs& a)
{
    if (a.progress)
        a.progress(0, a.height, a.user);
    const int32_t type = a.imageType ? a.imageType : exportsupport::TypeFromLayout(a.channels, a.bitsPerSample);
    if (!Accepts(type)) {
        // An unsupported type removes whatever is at the path and reports a cancel.
        if (a.path)
            ::unlink(a.path);
        return kImageCancelled;
    }
    exportsupport::TargetFile file;
    if (!file.Create(a.path))
        return kImageErrWrite;
    // Only grey has one component: width 97 in colour gives 291 row bytes.
    const int components = type == 14 ? 1 : 3;
    const uint64_t rowBytes = static_cast<uint64_t>(std::max(a.width, 0)) * components;
    Source source{exportsupport::RowSource(a.pixels, a.mapping, a.tempFile, a.mappingSize, a.stride,
                                           a.height, a.bottomUp),
                  rowBytes};
    // Without pixels there is nothing to encode: that is a failure, not an empty file.
    if (!source.rows.Valid() || a.width <= 0 || a.height <= 0 || a.width > 65500 ||
        a.height > 65500 || static_cast<uint64_t>(a.stride) < rowBytes)
        return kImageErrData;

    jpegcodec::EncodeParams p;
    p.width = a.width;
    p.height = a.height;
    p.layout = type == 14 ? jpegcodec::InputLayout::Grey
               : type == 11 ? jpegcodec::InputLayout::Bgr
                            : jpegcodec::InputLayout::Rgb;
    // Quality 0 becomes 1 and 150 becomes 100; the densities are clamped to the 16-bit range of
    // the JFIF fields.
    p.quality = std::clamp(a.quality, 1, 100);
    p.xDensity = std::clamp(static_cast<int>(a.dpiX), 0, 65535);
    p.yDensity = std::clamp(static_cast<int>(a.dpiY), 0, 65535);
    p.writeJfif = a.jfif == 1;
    // EXIF goes in as APP1 only when there is both a block and a non-zero length.
    if (a.exif && a.exifLength) {
        p.app1 = static_cast<const uint8_t*>(a.exif);
        p.app1Length = a.exifLength;
    }
    p.fetch = &Source::Fetch;
    p.fetchCtx = &source;
    p.progress = a.progress;
    p.progressUser = a.user;
    Sink sink;
    p.write = &Sink::Write;
    p.writeCtx = &sink;
    uint64_t written = 0;
    if (jpegcodec::Encode(&p, &written) != jpegcodec::kOk)
        return kImageErrData;

    // Whatever form the caller's block has (chunks, one oversized chunk, a bare profile), the
    // file gets standard chunks that every reader finds.
    const std::vector<uint8_t> chunks = MakeIccApp2Chunks(
        BareIccProfile(std::span(static_cast<const uint8_t*>(a.icc), a.icc ? a.iccLength : 0)));
    // Without ICC chunks the encoded bytes become the stream as they are.
    const auto stream = chunks.empty() ? std::move(sink.bytes) : InsertApp2(sink.bytes, chunks);
    if (!file.Write(stream.data(), stream.size()) || !file.Commit())
        return kImageErrWrite;
    return kImageOk;
}

} // namespace jpeggex
