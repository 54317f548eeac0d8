/*
 * Exercises the JPEG service end to end. Synthetic DIB pictures are encoded through the `Encode`
 * helper, and the streams are then checked three ways: against the command-line tools djpeg and
 * exiv2 run through RunCommand, against the service's own decoders, and across the three row
 * sources. Small helpers move bytes in and out of global blocks and rewrite the size in a stream's
 * frame header, so the decoders can be fed refused, damaged or implausible streams. Each test
 * builds its own pictures and scratch files, so the tests do not depend on each other's order.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "media/image/Dib.h"
#include "media/image/ImageBuffer.h"
#include "media/jpeg/JpegCodec.h"
#include "media/jpeg/JpegService.h"
#include "media/testsupport/MediaTestSupport.h"
#include "platform/archive/Exceptions.h"
#include "platform/system/FileMapping.h"
#include "platform/system/GlobalMemory.h"
#include "platform/system/testsupport/RunCommand.h"

namespace {


// The length exiv2 -pS lists for the first segment of that name, or -1.
int SegmentLength(const std::string& listing, const std::string& name)
{
    // Each line is read as five whitespace-separated words and then an integer; a line that does
    // not parse that way is skipped. For example, a line whose fourth word is APP2 and whose sixth
    // is 302 yields 302 for the name APP2.
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream in(line);
        std::string address, bar, marker, seg, bar2;
        int length = -1;
        if (in >> address >> bar >> marker >> seg >> bar2 >> length && seg == name)
            return length;
    }
    return -1;
}

// A smooth colour picture with some detail, rows bottom-up and DWORD-aligned.
std::vector<uint8_t> MakeDib(int w, int h, int components)
{
    // Rounds the row up to a multiple of 4 bytes: 77 colour pixels are 231 bytes, stored in rows
    // of 234.
    const int stride = (w * components + 3) / 4 * 4;
    // Zero-filled, so any row padding stays 0.
    std::vector<uint8_t> bits(static_cast<size_t>(stride) * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < components; ++c)
                bits[static_cast<size_t>(y) * stride + x * components + c] =
                    static_cast<uint8_t>((x * (c + 1) * 5 + y * 3 + ((x / 8 + y / 8) % 2) * 60) & 0xFF);
    return bits;
}

std::vector<uint8_t> Bytes(HGLOBAL h)
{
    // Copies the whole block as GlobalSize reports it, so the result includes any bytes that were
    // in the block before an encoder appended to it.
    auto* p = static_cast<uint8_t*>(GlobalLock(h));
    std::vector<uint8_t> v(p, p + GlobalSize(h));
    GlobalUnlock(h);
    return v;
}

HGLOBAL FromBytes(const std::vector<uint8_t>& v)
{
    // An empty vector still gets a zero-size block. The caller owns the block and must free it.
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, v.size());
    if (!v.empty()) {
        std::memcpy(GlobalLock(h), v.data(), v.size());
        GlobalUnlock(h);
    }
    return h;
}

struct GlobalOwner {
    // Starts as an empty moveable block, because the encoders append to whatever the block already
    // holds. The block is freed when the owner leaves scope.
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 0);
    ~GlobalOwner() { GlobalFree(h); }
};

std::vector<uint8_t> Encode(const std::vector<uint8_t>& dib, ImageType type, int w, int h,
                            BOOL jfif = TRUE, const std::vector<uint8_t>* app1 = nullptr,
                            const std::vector<uint8_t>* app2 = nullptr)
{
    GlobalOwner out;
    DWORD n = 0;
    // Asks for bottom-up rows, quality 90, a density of 96 x 96 and no progress callback. A low 16
    // bits of 0 means success.
    int rc = EncodeDibToJpegNoMarkers(dib.data(), type, 1, w, h, 90, 96, 96, jfif,
                                      app1 ? app1->data() : nullptr, app1 ? UINT(app1->size()) : 0,
                                      app2 ? app2->data() : nullptr, app2 ? UINT(app2->size()) : 0,
                                      out.h, &n, nullptr);
    EXPECT_EQ(rc & 0xFFFF, 0);
    std::vector<uint8_t> bytes = Bytes(out.h);
    // The count the encoder reports must equal the block's whole size, because the block started
    // empty.
    EXPECT_EQ(n, bytes.size());
    return bytes;
}

// The stream with the picture size its frame header claims replaced.
std::vector<uint8_t> ClaimSize(std::vector<uint8_t> jpeg, int width, int height)
{
    // Starts past the two-byte start marker and stops at the first FF C0 frame header. Height is
    // stored big-endian at +5 and +6 and width at +7 and +8, so a width of 1000 becomes 0x03,
    // 0xE8.
    for (size_t i = 2; i + 9 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
            jpeg[i + 5] = uint8_t(height >> 8), jpeg[i + 6] = uint8_t(height);
            jpeg[i + 7] = uint8_t(width >> 8), jpeg[i + 8] = uint8_t(width);
            return jpeg;
        }
    }
    // Only the C0 frame header is searched for, so a stream without one fails the test here
    // instead of being returned unchanged without notice.
    ADD_FAILURE() << "no frame header";
    return jpeg;
}

// Decoded pixels of our service must equal djpeg's for the same file, for colour and grey.
TEST(JpegService, RoundTripMatchesDjpeg)
{
    mediatest::ScratchDir dir;
    struct Case { ImageType type; int components; int bits; const char* ext; };
    for (Case c : {Case{kImageTypeBgr24, 3, 24, "ppm"}, Case{kImageTypeGrey8, 1, 8, "pgm"}}) {
        // A width of 77 leaves padding in both row forms (231 bytes rounded to 234, and 77 rounded
        // to 80), so the padding check below runs for colour and for grey.
        const int w = 77, h = 41;
        const std::vector<uint8_t> dib = MakeDib(w, h, c.components);
        const std::vector<uint8_t> jpeg = Encode(dib, c.type, w, h);
        const std::string jpgPath = dir.File(std::string("t.") + c.ext + ".jpg");
        mediatest::WriteFileBytes(jpgPath, jpeg.data(), jpeg.size());
        const std::string pnmPath = dir.File(std::string("t.") + c.ext);
        // djpeg writes top-down samples in R, G, B order (or one grey sample), which the loop
        // below compares with the DIB rows.
        ASSERT_EQ(RunCommand({"djpeg", "-pnm", "-outfile", pnmPath, jpgPath}).status, 0);
        mediatest::Pnm pnm;
        ASSERT_TRUE(mediatest::ReadPnm(pnmPath, pnm));
        ASSERT_EQ(pnm.width, w);
        ASSERT_EQ(pnm.channels, c.components);

        BITMAPINFOHEADER bih;
        HGLOBAL handle = FromBytes(jpeg);
        ASSERT_TRUE(ReadJpegHeader(handle, bih));
        EXPECT_EQ(bih.biWidth, w);
        EXPECT_EQ(bih.biHeight, h);
        EXPECT_EQ(bih.biBitCount, c.bits);
        EXPECT_EQ(bih.biXPelsPerMeter, 5668);
        const int stride = (w * c.bits / 8 + 3) / 4 * 4;
        // Filled with 0xEE so that any write into the row padding would show.
        std::vector<uint8_t> decoded(static_cast<size_t>(stride) * h, 0xEE);
        ASSERT_TRUE(DecodeJpegToDib(handle, decoded.data(), w, h, stride, c.bits));
        GlobalFree(handle);
        for (int y = 0; y < h; ++y) { // bottom-up, B, G, R
            // Row h-1-y holds picture row y because the DIB is bottom-up. Index components-1-k
            // turns B, G, R into R, G, B; for grey both indices are 0.
            const uint8_t* row = &decoded[static_cast<size_t>(h - 1 - y) * stride];
            for (int x = 0; x < w; ++x)
                for (int k = 0; k < c.components; ++k)
                    ASSERT_EQ(row[x * c.components + (c.components - 1 - k)],
                              pnm.samples[(static_cast<size_t>(y) * w + x) * c.components + k])
                        << x << "," << y;
            if (stride > w * c.components) {
                EXPECT_EQ(row[stride - 1], 0xEE); // padding left alone
            }
        }
        // The same as a DIB: grey streams get a grey-ramp table.
        CDib asDib;
        ASSERT_TRUE(JpegToDib(jpeg, asDib));
        EXPECT_EQ(asDib.GetBitCount(), c.bits);
        EXPECT_EQ(asDib.GetColorTableSize(), c.components == 1 ? 256 : 0);
        // Compares only the first stored row, which is the bottom row of the picture.
        EXPECT_EQ(std::memcmp(asDib.GetBits(), decoded.data(), static_cast<size_t>(w) * c.components), 0);
        if (c.components == 1) {
            // In a grey-ramp table entry i holds grey level i, so entry 77 has a green value of
            // 77.
            EXPECT_EQ(asDib.GetColorTable()[77].rgbGreen, 77);
        }
        // The same through the image buffer, in the file-mapping mode.
        CImageBuffer im;
        ASSERT_TRUE(DecodeJpegToImage(jpeg, im, kStorageMapping));
        EXPECT_EQ(im.GetImageType(), c.components == 3 ? kImageTypeBgr24 : kImageTypeGrey8);
        // The buffer's row y is expected to equal the DIB's stored row h-1-y.
        for (int y = 0; y < h; ++y)
            ASSERT_EQ(std::memcmp(im.GetRowPointer(y), &decoded[static_cast<size_t>(h - 1 - y) * stride],
                                  static_cast<size_t>(w) * c.components), 0);
    }
}

TEST(JpegService, ExifAndIccSegmentsAreWrittenAsGiven)
{
    mediatest::ScratchDir dir;
    // JFIF is turned off for this stream, so any APP0 in the listing would have to come from
    // somewhere other than the given blocks.
    std::vector<uint8_t> app1 = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    std::vector<uint8_t> app2 = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0, 1, 1};
    // Pads the ICC block to 300 bytes, so exiv2 must list a length of 302.
    app2.resize(300, 0x42);
    const std::vector<uint8_t> dib = MakeDib(16, 16, 3);
    const std::vector<uint8_t> jpeg = Encode(dib, kImageTypeBgr24, 16, 16, FALSE, &app1, &app2);
    const std::string path = dir.File("m.jpg");
    mediatest::WriteFileBytes(path, jpeg.data(), jpeg.size());
    std::string out = RunCommand({"exiv2", "-pS", path}, ErrorOutput::Merged).output;
    // exiv2 lists each segment with its length (the two length bytes included).
    EXPECT_EQ(SegmentLength(out, "APP1"), int(app1.size()) + 2) << out;
    EXPECT_EQ(SegmentLength(out, "APP2"), int(app2.size()) + 2) << out;
    EXPECT_NE(out.find("ICC_PROFILE"), std::string::npos) << out;
    EXPECT_EQ(out.find("APP0"), std::string::npos) << out;

    // No JFIF and no blocks: no application segment at all.
    const std::vector<uint8_t> bare = Encode(dib, kImageTypeBgr24, 16, 16, FALSE);
    mediatest::WriteFileBytes(path, bare.data(), bare.size());
    out = RunCommand({"exiv2", "-pS", path}, ErrorOutput::Merged).output;
    // Searching for the bare text APP catches any application segment, whatever its number.
    EXPECT_EQ(out.find("APP"), std::string::npos) << out;
    const std::vector<uint8_t> jfif = Encode(dib, kImageTypeBgr24, 16, 16, TRUE);
    mediatest::WriteFileBytes(path, jfif.data(), jfif.size());
    out = RunCommand({"exiv2", "-pS", path}, ErrorOutput::Merged).output;
    EXPECT_NE(out.find("APP0"), std::string::npos) << out;
}

int CancelAt(int done, int total, intptr_t user)
{
    (void)total;
    // Cancels from the call on which the count of done rows first reaches `user`, so a value of 0
    // cancels on the very first call.
    return done >= static_cast<int>(user) ? 1 : 0;
}

TEST(JpegService, ProgressCanCancel)
{
    const std::vector<uint8_t> dib = MakeDib(40, 30, 3);
    for (int at : {0, 10}) {
        GlobalOwner out;
        // Starts at a non-zero value to show that a cancelled encoding resets the count to 0.
        DWORD n = 99;
        const int rc = EncodeDibToJpegNoMarkers(dib.data(), kImageTypeBgr24, 1, 40, 30, 90, 96, 96,
                                                TRUE, nullptr, 0, nullptr, 0, out.h, &n, CancelAt, at);
        // The low 16 bits must equal kJpegCancelled.
        EXPECT_EQ(rc & 0xFFFF, 0xFFFF);
        EXPECT_EQ(n, 0u); // still inside the first working buffer: nothing appended
        EXPECT_EQ(GlobalSize(out.h), 0u);
    }
}

TEST(JpegService, ThreeSourcesGiveTheSameStream)
{
    mediatest::ScratchDir dir;
    const int w = 300, h = 200;
    const std::vector<uint8_t> dib = MakeDib(w, h, 3);
    const std::vector<uint8_t> fromMemory = Encode(dib, kImageTypeBgr24, w, h);

    // The mapping is sized exactly to the DIB. The view lives only inside the braces, so it is
    // released before the encoder reads from the mapping.
    MappingHandle mapping = CreatePageFileMapping(dib.size());
    ASSERT_NE(mapping, kNoMapping);
    {
        MappedView v = MappedView::Map(mapping, 0, 0);
        std::memcpy(v.Data(), dib.data(), dib.size());
    }
    GlobalOwner out1;
    DWORD n1 = 0;
    // Pixels null and descriptor -1 select the mapping. The stream must match the memory-source
    // stream byte for byte.
    EncodeDibToJpeg(nullptr, mapping, -1, dib.size(), kImageTypeBgr24, 1, w, h, 90, 96, 96, TRUE,
                    nullptr, 0, nullptr, 0, out1.h, &n1, nullptr);
    EXPECT_EQ(Bytes(out1.h), fromMemory);

    // A source that is too small for the picture must fail, not deliver stale rows.
    GlobalOwner out2;
    DWORD n2 = 0;
    // Declaring 100 bytes fewer than the picture needs leaves the last rows undeliverable. The
    // encoder must throw and leave the output block at size 0.
    EXPECT_THROW(EncodeDibToJpeg(nullptr, mapping, -1, dib.size() - 100, kImageTypeBgr24, 1, w, h,
                                 90, 96, 96, TRUE, nullptr, 0, nullptr, 0, out2.h, &n2, nullptr),
                 CUserException);
    EXPECT_EQ(GlobalSize(out2.h), 0u);
    CloseMapping(mapping);

    CImageBuffer im;
    ASSERT_TRUE(im.Create(kStorageTempFile, SIZE{w, h}, kImageTypeBgr24, 1, dib.data()));
    // The descriptor is taken only after a flush, so the file holds every row the encoder will
    // read.
    const int fd = im.GetTempFileBlock().FlushAndGetHandle();
    ASSERT_GE(fd, 0);
    GlobalOwner out3;
    DWORD n3 = 0;
    EncodeDibToJpeg(nullptr, kNoMapping, fd, dib.size(), kImageTypeBgr24, 1, w, h, 90, 96, 96,
                    TRUE, nullptr, 0, nullptr, 0, out3.h, &n3, nullptr);
    EXPECT_EQ(Bytes(out3.h), fromMemory);

    GlobalOwner out4;
    DWORD n4 = 0;
    // Encoding the image buffer itself must also give the memory-source stream.
    EncodeImageToJpeg(im, 90, 96, 96, TRUE, nullptr, 0, nullptr, 0, out4.h, &n4, nullptr);
    EXPECT_EQ(Bytes(out4.h), fromMemory);
}

TEST(JpegService, DestinationMustSuitTheStream)
{
    const int w = 33, h = 17;
    const std::vector<uint8_t> grey = Encode(MakeDib(w, h, 1), kImageTypeGrey8, w, h);
    const std::vector<uint8_t> colour = Encode(MakeDib(w, h, 3), kImageTypeBgr24, w, h);
    const std::vector<uint8_t> cmyk = Encode(MakeDib(w, h, 4), kImageTypeCmyk32, w, h);
    // For a width of 33: 99 bytes rounded up to 100 for colour and 33 rounded up to 36 for grey.
    const int stride24 = (w * 3 + 3) / 4 * 4, stride8 = (w + 3) / 4 * 4;
    std::vector<uint8_t> out(static_cast<size_t>(stride24) * h);

    // A grey stream into a 24-bit buffer: every pixel grey, in the right place.
    ASSERT_TRUE(DecodeJpegToDib(grey, out.data(), w, h, stride24, 24));
    std::vector<uint8_t> g(static_cast<size_t>(stride8) * h);
    ASSERT_TRUE(DecodeJpegToDib(grey, g.data(), w, h, stride8, 8));
    // Checks only the green byte of each 24-bit pixel against the grey decoding.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            ASSERT_EQ(out[y * stride24 + 3 * x + 1], g[y * stride8 + x]);
    // A colour stream into an 8-bit buffer becomes grey.
    EXPECT_TRUE(DecodeJpegToDib(colour, g.data(), w, h, stride8, 8));

    // Each of these five decodes is refused for a different reason: width 34, height 16, a stride
    // of 98 that is shorter than 99 bytes of pixels, a bit count of 32, and a CMYK stream.
    EXPECT_FALSE(DecodeJpegToDib(colour, out.data(), w + 1, h, stride24 + 4, 24));
    EXPECT_FALSE(DecodeJpegToDib(colour, out.data(), w, h - 1, stride24, 24));
    EXPECT_FALSE(DecodeJpegToDib(colour, out.data(), w, h, w * 3 - 1, 24));
    EXPECT_FALSE(DecodeJpegToDib(colour, out.data(), w, h, stride24, 32));
    EXPECT_FALSE(DecodeJpegToDib(cmyk, out.data(), w, h, stride24, 24));
    BITMAPINFOHEADER bih;
    EXPECT_FALSE(ReadJpegHeader(cmyk, bih));
    CImageBuffer im;
    EXPECT_FALSE(DecodeJpegToImage(cmyk, im, kStorageHeap));
    CDib dib;
    EXPECT_FALSE(JpegToDib(cmyk, dib));
    // Forty bytes of 0xFF give FALSE from JpegToDib, where DecodeJpegToDib would throw.
    EXPECT_FALSE(JpegToDib(std::vector<uint8_t>(40, 0xFF), dib));
}

TEST(JpegService, DamagedAndTruncatedStreams)
{
    const int w = 64, h = 64;
    const std::vector<uint8_t> jpeg = Encode(MakeDib(w, h, 3), kImageTypeBgr24, w, h);
    const int stride = w * 3;
    std::vector<uint8_t> out(static_cast<size_t>(stride) * h);
    // Cut short after the header: decodes with the missing rows made up, no error.
    std::vector<uint8_t> cut(jpeg.begin(), jpeg.begin() + jpeg.size() / 2);
    // Half of the stream is enough to decode: the rows past the cut are made up.
    EXPECT_TRUE(DecodeJpegToDib(cut, out.data(), w, h, stride, 24));

    HGLOBAL empty = GlobalAlloc(GMEM_MOVEABLE, 0);
    // A zero-size block throws from DecodeJpegToDib, while ReadJpegHeader answers junk with FALSE.
    EXPECT_THROW(DecodeJpegToDib(empty, out.data(), w, h, stride, 24), CUserException);
    GlobalFree(empty);
    std::vector<uint8_t> junk(500, 0x11);
    EXPECT_THROW(DecodeJpegToDib(junk, out.data(), w, h, stride, 24), CUserException);
    BITMAPINFOHEADER bih;
    EXPECT_FALSE(ReadJpegHeader(junk, bih));
}

// A few hundred bytes cannot hold a picture of 8000 x 8000 pixels: every decoder refuses the
// stream as damaged before allocating the picture. A claim the bytes can plausibly hold still
// decodes, the rows the data does not reach made up, as for any stream cut short.
TEST(JpegService, HeadersClaimingMorePixelsThanTheBytesHoldAreDamaged)
{
    const std::vector<uint8_t> small = Encode(MakeDib(16, 16, 3), kImageTypeBgr24, 16, 16);
    // The claims below depend on the real stream being this small.
    ASSERT_LT(small.size(), 1000u);
    const std::vector<uint8_t> huge = ClaimSize(small, 8000, 8000);
    BITMAPINFOHEADER bih;
    EXPECT_FALSE(ReadJpegHeader(huge, bih));
    CDib dib;
    EXPECT_FALSE(JpegToDib(huge, dib));
    CImageBuffer image;
    EXPECT_FALSE(DecodeJpegToImage(huge, image, kStorageHeap));
    EXPECT_FALSE(image.IsValid());
    // Feeds the same bytes in pieces to the streaming overload, which must refuse the stream
    // before allocating.
    jpegcodec::BytesStream pieces(huge.data(), huge.size());
    EXPECT_FALSE(DecodeJpegToImage(pieces.Source(), huge.size(), image, kStorageHeap));
    // A caller's block sized by the claim is not written either.
    std::vector<uint8_t> rows(size_t(300) * 20000, 0x5A);
    EXPECT_THROW(DecodeJpegToDib(ClaimSize(small, 100, 20000), rows.data(), 100, 20000, 300, 24), CUserException);
    EXPECT_EQ(rows.front(), 0x5A);
    EXPECT_EQ(rows.back(), 0x5A);

    // The bytes can plausibly hold 1000 x 1000, so the rows the data does not reach are made up.
    const std::vector<uint8_t> plausible = ClaimSize(small, 1000, 1000);
    ASSERT_TRUE(ReadJpegHeader(plausible, bih));
    EXPECT_EQ(bih.biWidth, 1000);
    ASSERT_TRUE(JpegToDib(plausible, dib));
    EXPECT_EQ(dib.GetSize(), (SIZE{1000, 1000}));
    ASSERT_TRUE(DecodeJpegToImage(plausible, image, kStorageHeap));
    EXPECT_EQ(image.GetHeight(), 1000);
}

TEST(JpegService, OutputLargerThanOneWorkingBuffer)
{
    // Noise compresses badly, so the stream passes the 1 MiB working buffer.
    const int w = 1024, h = 700;
    std::vector<uint8_t> dib(static_cast<size_t>(w) * 3 * h);
    uint32_t s = 12345;
    for (auto& b : dib) {
        // The top byte of this generator's state is used, so the picture is noise.
        s = s * 1103515245u + 12345u;
        b = static_cast<uint8_t>(s >> 24);
    }
    GlobalOwner out;
    HGLOBAL prefix = out.h;
    // Three zero bytes are placed ahead of the output to show that the encoder appends rather than
    // overwrites.
    GlobalReAlloc(prefix, 3, GMEM_MOVEABLE | GMEM_ZEROINIT); // output is appended after this
    DWORD n = 0;
    EncodeDibToJpegNoMarkers(dib.data(), kImageTypeBgr24, 1, w, h, 100, 96, 96, TRUE, nullptr, 0,
                             nullptr, 0, out.h, &n, nullptr);
    // More than 1 MiB means more than one working buffer had to be handed on.
    EXPECT_GT(n, 1u << 20);
    // The block must hold exactly the 3-byte prefix plus the appended stream.
    EXPECT_EQ(GlobalSize(out.h), n + 3u);
    std::vector<uint8_t> all = Bytes(out.h);
    std::vector<uint8_t> jpeg(all.begin() + 3, all.end());
    std::vector<uint8_t> back(dib.size());
    // Decodes the stream from after the prefix, so the pieces must have been joined in order.
    EXPECT_TRUE(DecodeJpegToDib(jpeg, back.data(), w, h, w * 3, 24));
}

} // namespace
