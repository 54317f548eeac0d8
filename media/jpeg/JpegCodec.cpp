/*
 * Bridges libjpeg to callers that hand over bytes, rows and output through function pointers,
 * turning every library failure into an integer code. Each public entry point installs an ErrorMgr
 * whose error_exit longjmps back to a setjmp in that entry point, or later in DecodeFromSource,
 * where the library object is destroyed and the message code returned. Decoding pulls input
 * through StreamReader from a StreamSource (BytesStream for memory), checks the header with
 * IsPlausibleSize, lets a StartDecode callback choose the DecodeTarget, then reads scanlines into
 * its rows. Encoding pulls rows from EncodeParams::fetch and pushes output through ChunkDest to
 * EncodeParams::write.
 */
#include "media/jpeg/JpegCodec.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>

// Everything between setjmp and a possible longjmp below is plain C data: no object with a
// destructor lives in these frames, so jumping over them is well defined.

namespace jpegcodec {
namespace {

// pub must stay the first member: the library holds only a jpeg_error_mgr pointer, and ErrorExit
// casts it back to the whole ErrorMgr to reach jump.
struct ErrorMgr {
    jpeg_error_mgr pub;
    jmp_buf jump;
};

// Never returns. It jumps to the setjmp that last armed err->jump, and msg_code, set by ERREXIT,
// is still there for ErrorCode to read.
void ErrorExit(j_common_ptr cinfo)
{
    ErrorMgr* err = reinterpret_cast<ErrorMgr*>(cinfo->err);
    longjmp(err->jump, 1);
}

// Negative levels are warnings, such as the JWRN_JPEG_EOF raised by SourceFill; they are only
// counted, and DecodeFromSource reports the count. Trace messages are dropped.
void EmitMessage(j_common_ptr cinfo, int level)
{
    if (level < 0)
        cinfo->err->num_warnings++;
}

void OutputMessage(j_common_ptr) {}
// No text is ever produced; the buffer still gets a terminated empty string for any caller that
// reads it.
void FormatMessage(j_common_ptr, char* buffer) { buffer[0] = '\0'; }

// msg_code must go back to 0 here, because ErrorCode treats 0 as "no code recorded".
void ResetErrorMgr(j_common_ptr cinfo)
{
    cinfo->err->num_warnings = 0;
    cinfo->err->msg_code = 0;
}

// Must run before jpeg_create_*, which already reports through cinfo->err. jpeg_std_error fills
// the defaults, then every reporting hook is replaced and the message tables emptied, since no
// message is ever formatted.
void InitErrorMgr(ErrorMgr* err)
{
    jpeg_std_error(&err->pub);
    err->pub.error_exit = ErrorExit;
    err->pub.emit_message = EmitMessage;
    err->pub.output_message = OutputMessage;
    err->pub.format_message = FormatMessage;
    err->pub.reset_error_mgr = ResetErrorMgr;
    err->pub.trace_level = 0;
    err->pub.jpeg_message_table = nullptr;
    err->pub.last_jpeg_message = 0;
    err->pub.addon_message_table = nullptr;
    err->pub.first_addon_message = 0;
    err->pub.last_addon_message = 0;
}

// A fatal exit with no message number recorded still yields JERR_BAD_STATE rather than 0, so a
// failure can never be read as kOk.
int ErrorCode(const ErrorMgr* err)
{
    return err->pub.msg_code > 0 ? err->pub.msg_code : JERR_BAD_STATE;
}

// Source: hands the library the pieces of a stream as they come, without copying; an end of
// data after the start is a warning and an end-of-image marker.
struct StreamReader {
    jpeg_source_mgr pub;
    // Borrowed; the StreamSource must outlive the decoding.
    const StreamSource* stream;
    // Separates an empty stream, which is fatal, from one that ends early, which only warns.
    bool startOfFile;
};

// Two bytes that form an end-of-image marker. They are fed whenever the stream runs dry, so the
// library ends the image and makes up the missing rows.
const JOCTET kEoi[2] = {0xFF, JPEG_EOI};

// Runs before the first fill, so a reused reader still treats its first empty piece as empty
// input.
void SourceInit(j_decompress_ptr cinfo)
{
    reinterpret_cast<StreamReader*>(cinfo->src)->startOfFile = true;
}

// The library calls this only when bytes_in_buffer is used up, so the previous piece is no longer
// needed and the stream may replace it. A BytesStream of 70000 bytes yields 32768, 32768, 4464,
// then 0, and the 0 becomes the two-byte end-of-image marker.
boolean SourceFill(j_decompress_ptr cinfo)
{
    StreamReader* src = reinterpret_cast<StreamReader*>(cinfo->src);
    const uint8_t* piece = nullptr;
    const size_t n = src->stream->next(src->stream->ctx, &piece);
    if (n == 0) {
        if (src->startOfFile)
            ERREXIT(cinfo, JERR_INPUT_EMPTY);
        WARNMS(cinfo, JWRN_JPEG_EOF);
        src->pub.next_input_byte = kEoi;
        src->pub.bytes_in_buffer = 2;
    } else {
        src->pub.next_input_byte = piece;
        src->pub.bytes_in_buffer = n;
    }
    // Cleared after every fill, so only the very first call can raise JERR_INPUT_EMPTY.
    src->startOfFile = false;
    return TRUE;
}

// Skips marker data the library does not want, refilling until the rest fits in the current piece.
// With 1000 bytes buffered and n = 40000: 1000 is taken and n becomes 39000; a 32768 piece is
// taken and n becomes 6232; the next piece covers it, and the pointer advances by 6232.
void SourceSkip(j_decompress_ptr cinfo, long n)
{
    if (n <= 0)
        return;
    jpeg_source_mgr* src = cinfo->src;
    while (n > static_cast<long>(src->bytes_in_buffer)) {
        n -= static_cast<long>(src->bytes_in_buffer);
        SourceFill(cinfo);
    }
    src->next_input_byte += n;
    src->bytes_in_buffer -= static_cast<size_t>(n);
}

// Nothing to release: the pieces belong to the stream.
void SourceTerm(j_decompress_ptr) {}

// Zeroing sets bytes_in_buffer to 0, so the first read calls SourceFill. It must follow
// jpeg_create_decompress, and src and stream must outlive the decoding.
void InstallSource(j_decompress_ptr cinfo, StreamReader* src, const StreamSource* stream)
{
    std::memset(src, 0, sizeof(*src));
    src->stream = stream;
    src->pub.init_source = SourceInit;
    src->pub.fill_input_buffer = SourceFill;
    src->pub.skip_input_data = SourceSkip;
    src->pub.resync_to_restart = jpeg_resync_to_restart;
    src->pub.term_source = SourceTerm;
    cinfo->src = &src->pub;
}

// Output: a working buffer of kOutputChunk bytes from the image pool, handed to the writer
// whole when full and in part at the end.
struct ChunkDest {
    jpeg_destination_mgr pub;
    JOCTET* buffer;
    // Borrowed for write and writeCtx.
    const EncodeParams* params;
    // Bytes the writer accepted; Encode reports this count on every return path, failures
    // included.
    uint64_t written;
};

// Called from jpeg_start_compress. The buffer lives in JPOOL_IMAGE, so the library frees it at
// finish or destroy.
void DestInit(j_compress_ptr cinfo)
{
    ChunkDest* dest = reinterpret_cast<ChunkDest*>(cinfo->dest);
    dest->buffer = static_cast<JOCTET*>(
        (*cinfo->mem->alloc_large)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE, kOutputChunk));
    dest->pub.next_output_byte = dest->buffer;
    dest->pub.free_in_buffer = kOutputChunk;
}

// The library calls this only when the buffer is completely full, so the whole kOutputChunk is
// written. A refused write becomes JERR_FILE_WRITE and longjmps out of Encode.
boolean DestEmpty(j_compress_ptr cinfo)
{
    ChunkDest* dest = reinterpret_cast<ChunkDest*>(cinfo->dest);
    if (!dest->params->write(dest->params->writeCtx, dest->buffer, kOutputChunk))
        ERREXIT(cinfo, JERR_FILE_WRITE);
    dest->written += kOutputChunk;
    dest->pub.next_output_byte = dest->buffer;
    dest->pub.free_in_buffer = kOutputChunk;
    return TRUE;
}

// Called from jpeg_finish_compress to flush the partial tail. For 2621440 bytes of output,
// DestEmpty writes two 1048576-byte chunks and this writes 524288, leaving written at 2621440.
void DestTerm(j_compress_ptr cinfo)
{
    ChunkDest* dest = reinterpret_cast<ChunkDest*>(cinfo->dest);
    const size_t n = kOutputChunk - dest->pub.free_in_buffer;
    if (n == 0)
        return;
    if (!dest->params->write(dest->params->writeCtx, dest->buffer, n))
        ERREXIT(cinfo, JERR_FILE_WRITE);
    dest->written += n;
}

// Reads output_* fields, so it must follow jpeg_calc_output_dimensions; the values reflect
// whatever output settings are in force at that moment.
void FillHeader(const jpeg_decompress_struct& cinfo, HeaderInfo* out)
{
    out->width = static_cast<int>(cinfo.output_width);
    out->height = static_cast<int>(cinfo.output_height);
    out->components = cinfo.out_color_components;
    out->jpegColorSpace = cinfo.jpeg_color_space;
    out->outColorSpace = cinfo.out_color_space;
    out->quantized = cinfo.quantize_colors != 0;
}

// Keeps the library object and its error and source managers in one frame, which stays alive as
// long as any setjmp that can jump back to it.
struct DecodeState {
    jpeg_decompress_struct cinfo;
    ErrorMgr err;
    StreamReader src;
};

struct EncodeState {
    jpeg_compress_struct cinfo;
    ErrorMgr err;
    ChunkDest dest;
};

} // namespace

// Header only. The plausibility bound uses the full input size: 1000 bytes allow 1000 × 1024 +
// 1048576 = 2072576 pixels, so a 2000 × 2000 header (4000000) yields kErrImplausibleSize, though
// *out is filled either way.
int ReadHeader(const uint8_t* data, size_t size, HeaderInfo* out)
{
    BytesStream bytes(data, size);
    const StreamSource source = bytes.Source();
    DecodeState st;
    DecodeState* s = &st;
    InitErrorMgr(&s->err);
    s->cinfo.err = &s->err.pub;
    // Non-zero only when ErrorExit jumps here; jpeg_create_decompress and jpeg_read_header below
    // are both covered.
    if (setjmp(s->err.jump)) {
        const int code = ErrorCode(&s->err);
        jpeg_destroy_decompress(&s->cinfo);
        return code;
    }
    jpeg_create_decompress(&s->cinfo);
    InstallSource(&s->cinfo, &s->src, &source);
    jpeg_read_header(&s->cinfo, TRUE);
    jpeg_calc_output_dimensions(&s->cinfo);
    FillHeader(s->cinfo, out);
    // image_width and image_height are the sizes in the header, not the output sizes.
    const bool plausible = IsPlausibleSize(s->cinfo.image_width, s->cinfo.image_height, size);
    jpeg_destroy_decompress(&s->cinfo);
    return plausible ? kOk : kErrImplausibleSize;
}

namespace {

// The decoding after the source is installed: the header goes to `start`, which names the
// target; a target that cannot take the stream refuses it.
int DecodeFromSource(DecodeState* s, uint64_t streamBytes, StartDecode start, void* startCtx, long* warnings)
{
    // Re-arms the jump into this live frame, so every later library error lands here; the caller's
    // setjmp only covered creation. The caller must already have created cinfo and installed a
    // source.
    if (setjmp(s->err.jump)) {
        const int code = ErrorCode(&s->err);
        jpeg_destroy_decompress(&s->cinfo);
        return code;
    }
    jpeg_read_header(&s->cinfo, TRUE);
    // Checked before the target callback runs, so a damaged header is refused before anything
    // sized by it is allocated.
    if (!IsPlausibleSize(s->cinfo.image_width, s->cinfo.image_height, streamBytes)) {
        jpeg_destroy_decompress(&s->cinfo);
        return kErrImplausibleSize;
    }
    jpeg_calc_output_dimensions(&s->cinfo);
    HeaderInfo header;
    FillHeader(s->cinfo, &header);
    DecodeTarget chosen;
    // The callback sees the default output settings; whatever it names must then match the real
    // output exactly.
    if (!start(startCtx, header, &chosen)) {
        jpeg_destroy_decompress(&s->cinfo);
        return kErrRefused;
    }
    const DecodeTarget* target = &chosen;
    const J_COLOR_SPACE in = s->cinfo.jpeg_color_space;
    // Only these stream colour spaces convert to RGB or grey, so other spaces, such as CMYK, are
    // refused. With JCS_EXTENSIONS the library writes B, G, R itself; otherwise it writes RGB and
    // each row is swapped below.
    const bool colourCapable = in == JCS_YCbCr || in == JCS_RGB || in == JCS_GRAYSCALE;
    if (target->components == 3 && colourCapable) {
#ifdef JCS_EXTENSIONS
        s->cinfo.out_color_space = JCS_EXT_BGR;
#else
        s->cinfo.out_color_space = JCS_RGB;
#endif
    } else if (target->components == 1 && colourCapable) {
        s->cinfo.out_color_space = JCS_GRAYSCALE;
    } else {
        jpeg_destroy_decompress(&s->cinfo);
        return kErrRefused;
    }
    // Without quantisation the output is full samples, not palette indices, so the component
    // counts compare directly.
    s->cinfo.quantize_colors = FALSE;
    // Recomputed after the colour change so output_components reflects it. For a 640 × 480 YCbCr
    // stream and a 640 × 480 × 3 target every field matches; a 320 × 240 target is refused, since
    // no scaling is set.
    jpeg_calc_output_dimensions(&s->cinfo);
    if (static_cast<int>(s->cinfo.output_width) != target->width ||
        static_cast<int>(s->cinfo.output_height) != target->height ||
        s->cinfo.output_components != target->components) {
        jpeg_destroy_decompress(&s->cinfo);
        return kErrRefused;
    }
    jpeg_start_decompress(&s->cinfo);
    // Rows nobody wants still have to be read; they land in a row of the image pool.
    JSAMPARRAY scratch = (*s->cinfo.mem->alloc_sarray)(
        reinterpret_cast<j_common_ptr>(&s->cinfo), JPOOL_IMAGE,
        s->cinfo.output_width * s->cinfo.output_components, 1);
    while (s->cinfo.output_scanline < s->cinfo.output_height) {
        const int y = static_cast<int>(s->cinfo.output_scanline);
        // Scanlines come strictly in order, so a row the target skips with null still has to be
        // decoded, and it goes into scratch.
        uint8_t* row = target->row(target->ctx, y);
        JSAMPROW rows[1] = {row ? row : scratch[0]};
        jpeg_read_scanlines(&s->cinfo, rows, 1);
#ifndef JCS_EXTENSIONS
        // Turns the library's R, G, B into the B, G, R order targets expect, in place.
        if (row && target->components == 3)
            for (int x = 0; x < target->width; ++x) {
                uint8_t t = row[3 * x];
                row[3 * x] = row[3 * x + 2];
                row[3 * x + 2] = t;
            }
#endif
    }
    // Reads through to the end-of-image marker, including the one SourceFill supplies; warnings
    // are counted only after it.
    jpeg_finish_decompress(&s->cinfo);
    if (warnings)
        *warnings = s->err.pub.num_warnings;
    jpeg_destroy_decompress(&s->cinfo);
    return kOk;
}

// Adapts a fixed target to StartDecode: ctx points at the caller's DecodeTarget, which is copied,
// and the header is ignored.
bool GivenTarget(void* ctx, const HeaderInfo&, DecodeTarget* target)
{
    *target = *static_cast<const DecodeTarget*>(ctx);
    return true;
}

} // namespace

// Pieces of at most kInputChunk bytes: for 40000 bytes, 32768, then 7232, then 0 on every later
// call. Null data gives m_size 0, so the first call returns 0 and decoding fails with
// JERR_INPUT_EMPTY.
size_t BytesStream::Next(void* ctx, const uint8_t** piece)
{
    auto* s = static_cast<BytesStream*>(ctx);
    const size_t remaining = s->m_size - s->m_consumed;
    const size_t n = remaining < kInputChunk ? remaining : kInputChunk;
    *piece = s->m_data + s->m_consumed;
    s->m_consumed += n;
    return n;
}

// bytes and source stay in this frame for the whole decoding, because StreamReader keeps a pointer
// to source and BytesStream keeps its position.
int Decode(const uint8_t* data, size_t size, const DecodeTarget* target, long* warnings)
{
    BytesStream bytes(data, size);
    const StreamSource source = bytes.Source();
    DecodeState st;
    DecodeState* s = &st;
    InitErrorMgr(&s->err);
    s->cinfo.err = &s->err.pub;
    if (setjmp(s->err.jump)) {
        const int code = ErrorCode(&s->err);
        jpeg_destroy_decompress(&s->cinfo);
        return code;
    }
    jpeg_create_decompress(&s->cinfo);
    InstallSource(&s->cinfo, &s->src, &source);
    return DecodeFromSource(s, size, &GivenTarget, const_cast<DecodeTarget*>(target), warnings);
}

// streamBytes only feeds the plausibility bound; the bytes themselves come piece by piece from
// source.
int DecodeStream(const StreamSource* source, uint64_t streamBytes, StartDecode start, void* startCtx,
                 long* warnings)
{
    DecodeState st;
    DecodeState* s = &st;
    InitErrorMgr(&s->err);
    s->cinfo.err = &s->err.pub;
    if (setjmp(s->err.jump)) {
        const int code = ErrorCode(&s->err);
        jpeg_destroy_decompress(&s->cinfo);
        return code;
    }
    jpeg_create_decompress(&s->cinfo);
    InstallSource(&s->cinfo, &s->src, source);
    return DecodeFromSource(s, streamBytes, start, startCtx, warnings);
}

// *written is zeroed and dest zeroed before the setjmp, so every exit, including a library error,
// reports a valid byte count. The progress callback first sees 0 rows done, before any library
// work starts.
int Encode(const EncodeParams* p, uint64_t* written)
{
    EncodeState st;
    EncodeState* s = &st;
    *written = 0;
    if (p->progress)
        p->progress(0, p->height, p->progressUser);
    InitErrorMgr(&s->err);
    s->cinfo.err = &s->err.pub;
    std::memset(&s->dest, 0, sizeof(s->dest));
    s->dest.params = p;
    if (setjmp(s->err.jump)) {
        const int code = ErrorCode(&s->err);
        *written = s->dest.written;
        jpeg_destroy_compress(&s->cinfo);
        return code;
    }
    jpeg_create_compress(&s->cinfo);
    // Rgb keeps these defaults. Without JCS_EXTENSIONS, Bgr is encoded as RGB, with each row
    // reversed into sample below.
    int components = 3;
    J_COLOR_SPACE space = JCS_RGB;
    bool swap = false;
    switch (p->layout) {
    case InputLayout::Grey: components = 1; space = JCS_GRAYSCALE; break;
    case InputLayout::Rgb: break;
    case InputLayout::Cmyk: components = 4; space = JCS_CMYK; break;
    case InputLayout::Bgr:
#ifdef JCS_EXTENSIONS
        space = JCS_EXT_BGR;
#else
        swap = true;
#endif
        break;
    }
    s->cinfo.image_width = static_cast<JDIMENSION>(p->width);
    s->cinfo.image_height = static_cast<JDIMENSION>(p->height);
    s->cinfo.input_components = components;
    s->cinfo.in_color_space = space;
    // jpeg_set_defaults derives the JPEG colour space from in_color_space, so that must be set
    // first; the JFIF, density and quality settings come after because the defaults would
    // overwrite them.
    jpeg_set_defaults(&s->cinfo);
    s->cinfo.write_JFIF_header = p->writeJfif ? TRUE : FALSE;
    // Unit 1 makes the densities dots per inch.
    s->cinfo.density_unit = 1;
    s->cinfo.X_density = static_cast<UINT16>(p->xDensity);
    s->cinfo.Y_density = static_cast<UINT16>(p->yDensity);
    jpeg_set_quality(&s->cinfo, p->quality, TRUE);
    s->dest.pub.init_destination = DestInit;
    s->dest.pub.empty_output_buffer = DestEmpty;
    s->dest.pub.term_destination = DestTerm;
    s->cinfo.dest = &s->dest.pub;
    // Markers must be written after jpeg_start_compress and before the first scanline, so they
    // follow any JFIF APP0 header.
    jpeg_start_compress(&s->cinfo, TRUE);
    if (p->app1)
        jpeg_write_marker(&s->cinfo, JPEG_APP0 + 1, p->app1, p->app1Length);
    if (p->app2)
        jpeg_write_marker(&s->cinfo, JPEG_APP0 + 2, p->app2, p->app2Length);
    JSAMPARRAY sample = nullptr;
    if (swap)
        sample = (*s->cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&s->cinfo), JPOOL_IMAGE,
                                               static_cast<JDIMENSION>(p->width) * 3, 1);
    // Progress is asked before each row. Cancellation and a missing row leave directly, without a
    // longjmp, still reporting the bytes already delivered.
    while (s->cinfo.next_scanline < s->cinfo.image_height) {
        const int y = static_cast<int>(s->cinfo.next_scanline);
        if (p->progress && p->progress(y, p->height, p->progressUser)) {
            *written = s->dest.written;
            jpeg_destroy_compress(&s->cinfo);
            return kCancelled;
        }
        const uint8_t* row = p->fetch(p->fetchCtx, y);
        if (!row) {
            *written = s->dest.written;
            jpeg_destroy_compress(&s->cinfo);
            return kErrRowMissing;
        }
        JSAMPROW rows[1] = {const_cast<JSAMPROW>(row)};
        // Reversed into a separate row from the image pool, so the caller's row is never changed.
        if (swap) {
            for (int x = 0; x < p->width; ++x) {
                sample[0][3 * x] = row[3 * x + 2];
                sample[0][3 * x + 1] = row[3 * x + 1];
                sample[0][3 * x + 2] = row[3 * x];
            }
            rows[0] = sample[0];
        }
        jpeg_write_scanlines(&s->cinfo, rows, 1);
    }
    // Flushes the tail through DestTerm, so written is only final after this call.
    jpeg_finish_compress(&s->cinfo);
    *written = s->dest.written;
    jpeg_destroy_compress(&s->cinfo);
    return kOk;
}

} // namespace jpegcodec
