/*
 * Wraps libjpeg for the importer. ReadInfo opens the file, reads only the header, checks the size
 * and colour kind, and fills JpegInfo. Decode opens the file again and checks that the header
 * still matches what ReadInfo reported. It then writes rows bottom-up into the caller's buffer,
 * sending CMYK and YCCK rows through a scratch row and plugincmyk::CmykRowToBgr. Each call owns a
 * Reader, whose destructor frees the libjpeg state and closes the file when that call returns.
 */
#include "plugins/jpeg_gim/JpegGimDecoder.h"

#include "media/jpeg/JpegCodec.h"
#include "plugins/CmykRow.h"

#include <sys/stat.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <jpeglib.h>

namespace jpeggim {
namespace {

// libjpeg's fatal errors jump back to the call that entered the library; nothing with a
// destructor lives between the setjmp and the library calls.
struct ErrorJump {
    jpeg_error_mgr mgr;
    jmp_buf jump;
};

// Replaces libjpeg's exit on fatal errors with a jump back to the setjmp in ReadInfo or Decode,
// which then return their error status.
void OnError(j_common_ptr cinfo)
{
    longjmp(reinterpret_cast<ErrorJump*>(cinfo->err)->jump, 1);
}

// Warnings are dropped, not printed.
void NoMessage(j_common_ptr) {}

struct Reader {
    jpeg_decompress_struct cinfo{};
    ErrorJump error{};
    FILE* file = nullptr;
    uint64_t size = 0; // of the file, for the plausibility of the header's picture size

    ~Reader()
    {
        jpeg_destroy_decompress(&cinfo);
        if (file)
            std::fclose(file);
    }
};

bool Open(Reader& r, const char* path)
{
    r.file = path ? std::fopen(path, "rb") : nullptr;
    if (!r.file)
        return false;
    struct stat st{};
    // Zero when fstat fails or the file is empty.
    r.size = ::fstat(::fileno(r.file), &st) == 0 && st.st_size > 0 ? uint64_t(st.st_size) : 0;
    r.cinfo.err = jpeg_std_error(&r.error.mgr);
    r.error.mgr.error_exit = OnError;
    r.error.mgr.output_message = NoMessage;
    jpeg_create_decompress(&r.cinfo);
    jpeg_stdio_src(&r.cinfo, r.file);
    return true;
}

bool IsGrey(const jpeg_decompress_struct& cinfo)
{
    return cinfo.jpeg_color_space == JCS_GRAYSCALE;
}

bool IsCmyk(const jpeg_decompress_struct& cinfo)
{
    // YCCK counts as CMYK: once out_color_space is JCS_CMYK, libjpeg hands out YCCK rows as CMYK.
    return cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
}

void FillInfo(const jpeg_decompress_struct& cinfo, JpegInfo* out)
{
    out->width = static_cast<int32_t>(cinfo.image_width);
    out->height = static_cast<int32_t>(cinfo.image_height);
    out->grey = IsGrey(cinfo);
    if (cinfo.saw_JFIF_marker && cinfo.X_density && cinfo.Y_density) {
        // JFIF unit 1 is dots per inch and unit 2 is dots per centimetre, so 118 per cm gives
        // 299.72 dpi. Unit 0 is only an aspect ratio and keeps the 72 dpi defaults.
        const float scale = cinfo.density_unit == 1 ? 1.0f : cinfo.density_unit == 2 ? 2.54f : 0.0f;
        if (scale > 0) {
            out->dpiX = cinfo.X_density * scale;
            out->dpiY = cinfo.Y_density * scale;
        }
    }
}

} // namespace

ImageStatus ReadInfo(const char* path, JpegInfo* out)
{
    Reader r;
    if (!Open(r, path))
        return kImageErrOpen;
    if (setjmp(r.error.jump))
        return kImageErrData;
    jpeg_read_header(&r.cinfo, TRUE);
    // A side of zero or above 65535, or more pixels than the file's bytes can plausibly hold, is
    // refused before anything is allocated for the picture.
    if (r.cinfo.image_width == 0 || r.cinfo.image_height == 0 || r.cinfo.image_width > 65535 ||
        r.cinfo.image_height > 65535 || !jpegcodec::IsPlausibleSize(r.cinfo.image_width, r.cinfo.image_height, r.size))
        return kImageErrData;
    // Colour must have three components, as the B, G, R output of Decode assumes.
    if (!IsGrey(r.cinfo) && !IsCmyk(r.cinfo) && r.cinfo.num_components != 3)
        return kImageErrData;
    FillInfo(r.cinfo, out);
    return kImageOk;
}

ImageStatus Decode(const char* path, const JpegInfo& expected, uint8_t* pixels, int64_t stride,
                   ImageProgressProc progress, intptr_t user)
{
    const int64_t rowBytes = static_cast<int64_t>(expected.width) * (expected.grey ? 1 : 3);
    // Checked before opening: a null buffer or a stride shorter than one row writes nothing.
    if (!pixels || stride < rowBytes)
        return kImageErrData;
    std::vector<uint8_t> cmykRow(static_cast<size_t>(expected.width) * 4);
    Reader r;
    if (!Open(r, path))
        return kImageErrOpen;
    if (setjmp(r.error.jump))
        return kImageErrRead;
    jpeg_read_header(&r.cinfo, TRUE);
    JpegInfo now;
    FillInfo(r.cinfo, &now);
    // The host's buffer was sized from expected, so a file that now reports another size or kind
    // must not be decoded into it.
    if (now.width != expected.width || now.height != expected.height || now.grey != expected.grey ||
        !jpegcodec::IsPlausibleSize(r.cinfo.image_width, r.cinfo.image_height, r.size))
        return kImageErrData;
    const bool cmyk = IsCmyk(r.cinfo);
    r.cinfo.out_color_space = now.grey ? JCS_GRAYSCALE : cmyk ? JCS_CMYK : JCS_EXT_BGR;
    jpeg_start_decompress(&r.cinfo);
    // Adobe's marker means the samples store 255 for no ink.
    const bool inverted = r.cinfo.saw_Adobe_marker;
    const int32_t height = expected.height;
    while (r.cinfo.output_scanline < r.cinfo.output_height) {
        const int32_t y = static_cast<int32_t>(r.cinfo.output_scanline);
        // Bottom-up: scanline 0 of a 61-row picture goes to row 60.
        uint8_t* row = pixels + static_cast<int64_t>(height - 1 - y) * stride;
        JSAMPROW target = cmyk ? cmykRow.data() : row;
        jpeg_read_scanlines(&r.cinfo, &target, 1);
        if (cmyk)
            plugincmyk::CmykRowToBgr(cmykRow.data(), row, expected.width, inverted);
        if (progress && progress(y + 1, height, user) != 0) {
            // Stops libjpeg without reading the rest; the Reader's destructor then frees it.
            jpeg_abort_decompress(&r.cinfo);
            return kImageCancelled;
        }
    }
    jpeg_finish_decompress(&r.cinfo);
    return kImageOk;
}

} // namespace jpeggim
