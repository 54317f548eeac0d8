// ID_PVX as the outside host uses it: documents written by the authoring code (and the old
// layout, built here field by field), scrambled and plain, decoded through the exports and
// compared with the main image the document code itself reads back.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "core/format/APhotoContent.h"
#include "core/format/PvxFormat.h"
#include "hostplugins/tests/HostStandIn.h"
#include "media/image/ImageBuffer.h"
#include "media/jpeg/JpegService.h"
#include "platform/system/GlobalMemory.h"
#include "platform/system/WinTypes.h"

namespace {

// Compared with a message's text to tell that a decode reported a damaged document; a message
// matches only if its text is exactly these bytes.
const char kDamaged[] = "ファイルが壊れています";

// Paints a BGR gradient over a new 24-bit heap picture and returns it for chaining: blue grows
// with x, green with y, and red is (x XOR y) * 16 cut to a byte; in a 20 x 10 picture, pixel (10,
// 5) gets blue 127, green 127 and red 240.
CImageBuffer& FillPicture(CImageBuffer& image, int width, int height)
{
    // EXPECT, not ASSERT, because gtest's fatal assertions can only be used in functions that
    // return void.
    EXPECT_TRUE(image.Create(kStorageHeap, SIZE{width, height}, kImageTypeBgr24, 1));
    for (int y = 0; y < height; ++y) {
        uint8_t* row = image.GetRowPointer(y);
        for (int x = 0; x < width; ++x) {
            row[3 * x] = uint8_t(x * 255 / width);
            row[3 * x + 1] = uint8_t(y * 255 / height);
            row[3 * x + 2] = uint8_t((x ^ y) * 16);
        }
    }
    return image;
}

// Builds a document as the authoring code writes it, with a FillPicture main image and the given
// identifier and picture name; the tests treat these bytes as the scrambled form and pass them
// through Plain before patching fields.
std::vector<uint8_t> AuthoredDocument(int width, int height, const std::string& identifier = "id",
                                      const std::string& pictureName = "picture")
{
    CAPhotoContent content(90);
    FillPicture(content.GetMainImage(), width, height);
    content.SetIdentifier(identifier);
    content.SetMainPictureName(pictureName);
    return content.BuildFileBytes();
}

// The vector is taken by value, so the caller's bytes are left as they were and the converted copy
// is returned.
std::vector<uint8_t> Plain(std::vector<uint8_t> scrambled)
{
    pvx::ApplyTable(pvx::kDecodeTable, scrambled);
    return scrambled;
}

// The opposite direction of Plain, used to make the scrambled form of a plain document built or
// patched here.
std::vector<uint8_t> Scrambled(std::vector<uint8_t> plain)
{
    pvx::ApplyTable(pvx::kEncodeTable, plain);
    return plain;
}

// Archive forms, for documents of the old layout and for patching.
void PutString(std::vector<uint8_t>& out, const std::string& s)
{
    // Lengths up to 254 take one byte; 255 or more take three 0xFF bytes and then the length in
    // four little-endian bytes, so 300 becomes FF FF FF 2C 01 00 00 ahead of the text.
    if (s.size() < 0xFF) {
        out.push_back(uint8_t(s.size()));
    } else {
        out.push_back(0xFF);
        out.push_back(0xFF);
        out.push_back(0xFF);
        for (int i = 0; i < 4; ++i)
            out.push_back(uint8_t(s.size() >> (8 * i)));
    }
    out.insert(out.end(), s.begin(), s.end());
}
void PutI32(std::vector<uint8_t>& out, int32_t v)
{
    // Little-endian two's complement: 24 gives 18 00 00 00 and -1 gives FF FF FF FF.
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(uint32_t(v) >> (8 * i)));
}
void SetI32(std::vector<uint8_t>& doc, size_t at, int32_t v)
{
    // Overwrites a 32-bit field in place; at() throws std::out_of_range rather than writing past
    // the end when the offset is too close to it.
    for (int i = 0; i < 4; ++i)
        doc.at(at + i) = uint8_t(uint32_t(v) >> (8 * i));
}

std::vector<uint8_t> Jpeg(int width, int height)
{
    CImageBuffer image;
    FillPicture(image, width, height);
    // A zero-size movable block; the encoder reports the byte count through n, and only those
    // first n bytes are copied out before the block is freed.
    HGLOBAL out = GlobalAlloc(GHND, 0);
    DWORD n = 0;
    EncodeImageToJpeg(image, 90, 96, 96, TRUE, nullptr, 0, nullptr, 0, out, &n, nullptr);
    auto* p = static_cast<uint8_t*>(GlobalLock(out));
    std::vector<uint8_t> bytes(p, p + n);
    GlobalUnlock(out);
    GlobalFree(out);
    return bytes;
}

// A version 1.0 document (plain): no description; name and image follow the header.
std::vector<uint8_t> OldLayoutDocument(const std::vector<uint8_t>& jpeg, const std::string& name = "old")
{
    // Fields go in order: old signature, version, identifier, a fixed timestamp string, the name,
    // the JPEG's length and bytes, then three zero 32-bit fields. The result is plain, and the
    // tests scramble it themselves when they need that form.
    std::vector<uint8_t> d;
    PutString(d, pvx::kSignatureOld);
    PutString(d, "1.0");
    PutString(d, "identifier");
    PutString(d, "2001/02/03/04/05/06");
    PutString(d, name);
    PutI32(d, int32_t(jpeg.size()));
    d.insert(d.end(), jpeg.begin(), jpeg.end());
    PutI32(d, 0); // no entries
    PutI32(d, 0); // no profile
    PutI32(d, 0); // read-only flag
    return d;
}

// Offsets in a plain authored document with a short identifier and picture name.
struct Layout {
    // Offset of the 32-byte description; the accessors give its width, height, channels and bits
    // fields, each a 32-bit value, at +8, +12, +24 and +28.
    size_t description;
    size_t width() const { return description + 8; }
    size_t height() const { return description + 12; }
    size_t channels() const { return description + 24; }
    size_t bits() const { return description + 28; }
    // Offset of the 32-bit JPEG byte count that follows the string after the description; the JPEG
    // bytes start 4 bytes later.
    size_t count;
    size_t jpeg() const { return count + 4; }
};
Layout LayoutOf(const std::vector<uint8_t>& plain)
{
    // Reads every length as one byte, which holds only while the strings are shorter than 255
    // bytes: each of the four leading strings is skipped by 1 plus its length byte, so a length of
    // 5 advances 6.
    size_t at = 0;
    for (int i = 0; i < 4; ++i)
        at += 1 + plain.at(at);
    Layout l{};
    l.description = at;
    // Skips the description, then the one-byte-length string that follows it.
    at += 32;
    at += 1 + plain.at(at);
    l.count = at;
    return l;
}
int32_t JpegCount(const std::vector<uint8_t>& plain, const Layout& l)
{
    int32_t v;
    // memcpy avoids an unaligned read; the value comes out in host byte order, which matches the
    // little-endian field on a little-endian host.
    std::memcpy(&v, plain.data() + l.count, 4);
    return v;
}

class IdPvxTest : public ::testing::Test {
protected:
    // The constructor only looks the exports up; a failed load leaves them null and SetUp reports
    // it, since a fatal assertion in a constructor would only return from the constructor.
    IdPvxTest() : host(BuiltPluginPath("ID_PVX.so"))
    {
        if (!host.Loaded())
            return;
        open = host.Export<IDP_OpenImageProc>("IDP_OpenImage");
        imageInfo = host.Export<IDP_GetImageInfoProc>("IDP_GetImageInfo");
        pageInfo = host.Export<IDP_GetPageInfoProc>("IDP_GetPageInfo");
        decode = host.Export<IDP_PageDecodeProc>("IDP_PageDecode");
        close = host.Export<IDP_CloseImageProc>("IDP_CloseImage");
    }
    void SetUp() override
    {
        // LoadError carries the loader's message into the failure output.
        ASSERT_TRUE(host.Loaded()) << host.LoadError();
        ASSERT_TRUE(open && imageInfo && pageInfo && decode && close);
    }

    IDP_InputInfo Input(const std::vector<uint8_t>& doc, const char* name = "photo.pvx")
    {
        // The record points at doc's bytes rather than copying them, so doc must stay alive and
        // unchanged while the record is in use; the other fields are 0.
        return IDP_InputInfo{0, name, doc.data(), uint32_t(doc.size()), 0, 0};
    }

    // Opens and decodes; the result of the first failing call, or 0 with *dib set.
    int32_t OpenAndDecode(const std::vector<uint8_t>& doc, HGLOBAL* dib, bool topDown = false)
    {
        *dib = nullptr;
        const IDP_InputInfo input = Input(doc);
        IDP_Handle image = nullptr;
        int32_t rc = open(&input, &image);
        // A failed open leaves nothing to close, so its code is returned at once.
        if (rc != 0)
            return rc;
        // The fields are the top-down flag, the picture out-slot and a status preset to -1, so a
        // decode that returns 0 without setting the status fails the check below.
        IDP_DecodeRequest request{topDown ? 1 : 0, nullptr, -1};
        rc = decode(image, 0, &request);
        // The handle is closed whatever the decode gave; the DIB left in the request is freed by
        // the caller with GlobalFree.
        close(image);
        if (rc == 0) {
            EXPECT_NE(request.picture, nullptr);
            EXPECT_EQ(request.status, 0);
            *dib = request.picture;
        }
        return rc;
    }

    // The DIB holds exactly the main image the document code reads from the same bytes.
    void ExpectSamePicture(HGLOBAL dib, const std::vector<uint8_t>& doc, bool topDown = false)
    {
        // The reference is what the document code decodes from these same bytes, not FillPicture's
        // pixels, which JPEG compression does not keep exactly.
        CAPhotoContent reference;
        reference.LoadFromBytes(doc);
        const CImageBuffer& expected = reference.GetMainImage();
        ASSERT_TRUE(expected.IsValid());
        const int w = expected.GetWidth();
        const int h = expected.GetHeight();
        // 24-bit DIB rows are padded to a multiple of 4 bytes: width 33 gives 99 bytes, rounded up
        // to 100.
        const size_t stride = (size_t(w) * 3 + 3) / 4 * 4;
        // The block must be exactly a 40-byte header, with no palette, followed by the padded
        // rows.
        ASSERT_EQ(GlobalSize(dib), 40 + stride * h);
        auto* p = static_cast<const uint8_t*>(GlobalLock(dib));
        BITMAPINFOHEADER bih;
        std::memcpy(&bih, p, sizeof bih);
        EXPECT_EQ(bih.biSize, 40u);
        EXPECT_EQ(bih.biWidth, w);
        // A negative height marks a top-down DIB.
        EXPECT_EQ(bih.biHeight, topDown ? -h : h);
        EXPECT_EQ(bih.biPlanes, 1);
        EXPECT_EQ(bih.biBitCount, 24);
        EXPECT_EQ(bih.biCompression, 0u);
        for (int y = 0; y < h; ++y) {
            // A bottom-up DIB stores the last image row first, so image row y is DIB row h - 1 -
            // y; with h = 17, row 0 is read from DIB row 16.
            const uint8_t* row = p + 40 + stride * size_t(topDown ? y : h - 1 - y);
            ASSERT_EQ(std::memcmp(row, expected.GetRowPointer(y), size_t(w) * 3), 0) << "row " << y;
        }
        GlobalUnlock(dib);
    }

    HostStandIn host;
    IDP_OpenImageProc open = nullptr;
    IDP_GetImageInfoProc imageInfo = nullptr;
    IDP_GetPageInfoProc pageInfo = nullptr;
    IDP_PageDecodeProc decode = nullptr;
    IDP_CloseImageProc close = nullptr;
};

TEST_F(IdPvxTest, RecordsAndCodes)
{
    // Checks the information record the plug-in hands the host, then the codes of the calls that
    // need no document.
    ASSERT_EQ(host.Export<IDP_InitProc>("IDP_Init")(0), 0);
    PlugInInfo* info = nullptr;
    ASSERT_EQ(host.Export<IDP_GetPlugInInfoProc>("IDP_GetPlugInInfo")(&info), 0);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->interfaceVersion, 110);
    EXPECT_STREQ(info->name, "PVX画像インポートライブラリ");
    EXPECT_EQ(info->entryCount, 1);
    const auto* format = static_cast<const IDP_FormatInfo*>(info->entries);
    EXPECT_EQ(format->kind, 1);
    // 'P', 'V' and 'X' packed from the low byte up: 0x50 | 0x56 << 8 | 0x58 << 16 = 0x585650.
    EXPECT_EQ(format->formatCode, uint32_t('P' | 'V' << 8 | 'X' << 16));
    EXPECT_EQ(format->flags, 0x00FAD7B4);
    EXPECT_STREQ(format->extension, "PVX");
    EXPECT_STREQ(format->maker, "Pelora Velostra");
    EXPECT_STREQ(format->shortName, "PVX");
    // The metadata exports fail with -12 even for null arguments, while closing a null handle
    // returns 0.
    EXPECT_EQ(host.Export<IDP_GetMetadataProc>("IDP_GetMetadata")(nullptr, 0, nullptr), -12);
    EXPECT_EQ(host.Export<IDP_FreeMetadataProc>("IDP_FreeMetadata")(nullptr), -12);
    EXPECT_EQ(close(nullptr), 0);

    const std::vector<uint8_t> doc = AuthoredDocument(20, 10);
    struct Case {
        const char* name;
        int32_t rc;
    };
    // Names ending in the extension PVX in any letter case open, as does the bare name pvx;
    // another extension, the shorter vx and a null name fail with -6.
    for (const Case& c : {Case{"photo.pvx", 0}, Case{"PHOTO.PVX", 0}, Case{"a.PvX", 0}, Case{"pvx", 0},
                          Case{"photo.bak", -6}, Case{"vx", -6}, Case{nullptr, -6}}) {
        SCOPED_TRACE(c.name ? c.name : "(null)");
        const IDP_InputInfo input = Input(doc, c.name);
        IDP_Handle image = nullptr;
        ASSERT_EQ(open(&input, &image), c.rc);
        if (c.rc != 0)
            continue;
        IDP_ImageInfo ii{};
        EXPECT_EQ(imageInfo(image, &ii), 0);
        // Image and page info report the JPEG's 20 x 10, 8 bits and 3 channels, on a single page.
        EXPECT_EQ(ii.formatCode, HostFormatCode("PVX"));
        EXPECT_EQ(ii.width, 20);
        EXPECT_EQ(ii.height, 10);
        EXPECT_EQ(ii.bitsPerSample, 8);
        EXPECT_EQ(ii.channels, 3);
        EXPECT_EQ(ii.pageCount, 1);
        IDP_PageInfo pi{};
        EXPECT_EQ(pageInfo(image, 0, &pi), 0);
        EXPECT_EQ(pi.width, 20);
        EXPECT_EQ(pi.height, 10);
        // Only page 0 exists: page 1 gives -9 from both page info and decode.
        EXPECT_EQ(pageInfo(image, 1, &pi), -9);
        IDP_DecodeRequest request{};
        EXPECT_EQ(decode(image, 1, &request), -9);
        EXPECT_EQ(close(image), 0);
    }
    // No call in this test shows a message.
    EXPECT_TRUE(host.Messages().empty());
}

TEST_F(IdPvxTest, DecodesBothLayoutsScrambledAndPlain)
{
    // 300 is too long for a one-byte length and 70000 too long for 16 bits, so the cases named
    // after the length forms make the authoring code write each form.
    const std::string longText(300, 'n');
    const std::string veryLongText(70000, 'v');
    struct Case {
        const char* what;
        std::vector<uint8_t> plain;
    };
    // Each case holds the plain bytes; the loops below derive the scrambled form and try both row
    // orders, 28 decodes in all.
    const Case cases[] = {
        {"current", Plain(AuthoredDocument(33, 17))},
        {"the smallest picture", Plain(AuthoredDocument(8, 8))},
        {"16-bit string lengths", Plain(AuthoredDocument(40, 30, longText, longText))},
        {"32-bit string lengths", Plain(AuthoredDocument(8, 9, veryLongText, veryLongText))},
        {"UTF-16 strings", Plain(AuthoredDocument(12, 12, "\U0001F600 id", "\U0001F600 name"))},
        {"old layout", OldLayoutDocument(Jpeg(31, 19))},
        {"old layout, long name", OldLayoutDocument(Jpeg(16, 8), longText)},
    };
    for (const Case& c : cases) {
        for (bool scrambled : {true, false}) {
            for (bool topDown : {false, true}) {
                SCOPED_TRACE(std::string(c.what) + (scrambled ? ", scrambled" : ", plain") +
                             (topDown ? ", top-down" : ""));
                const std::vector<uint8_t> doc = scrambled ? Scrambled(c.plain) : c.plain;
                // Confirms the document is in the form the trace names, so both the scrambled and
                // the plain path are exercised.
                ASSERT_EQ(pvx::IsPlainBlock(doc), !scrambled);
                HGLOBAL dib = nullptr;
                ASSERT_EQ(OpenAndDecode(doc, &dib, topDown), 0);
                ExpectSamePicture(dib, doc, topDown);
                GlobalFree(dib);
            }
        }
    }
    EXPECT_TRUE(host.Messages().empty());
}

TEST_F(IdPvxTest, StoredDescriptionNeverSizesThePicture)
{
    const std::vector<uint8_t> good = Plain(AuthoredDocument(24, 16));
    const Layout l = LayoutOf(good);
    // The channels field of a 24-bit picture reads 3, which checks LayoutOf's offsets before
    // anything is patched through them.
    ASSERT_EQ(good.at(l.description + 24), 3); // channels, as a check of the offsets

    // 16 bits a sample: the picture is still the JPEG's 24-bit one.
    {
        std::vector<uint8_t> doc = good;
        // Claims 16 bits a sample; info still reports 8 bits and 3 channels, and the decode still
        // gives the same picture.
        SetI32(doc, l.bits(), 16);
        const IDP_InputInfo input = Input(doc);
        IDP_Handle image = nullptr;
        ASSERT_EQ(open(&input, &image), 0);
        IDP_ImageInfo ii{};
        ASSERT_EQ(imageInfo(image, &ii), 0);
        EXPECT_EQ(ii.bitsPerSample, 8);
        EXPECT_EQ(ii.channels, 3);
        // Closed before OpenAndDecode opens the same bytes again.
        close(image);
        HGLOBAL dib = nullptr;
        ASSERT_EQ(OpenAndDecode(doc, &dib), 0);
        ExpectSamePicture(dib, doc);
        GlobalFree(dib);
    }
}

// A host sizes its buffers from what the open reports, so the open refuses, as a bad document
// and before any size is handed out, a negative side, a side beyond the largest picture, and
// channels and bits of no pixel type for any size but the empty main image's 0 x 0. Every
// other description opens as stored; a picture that does not come of it is the decode's
// damage to report.
TEST_F(IdPvxTest, TheOpenRefusesOnlyDescriptionsNoHostCanSizeFrom)
{
    const std::vector<uint8_t> good = Plain(AuthoredDocument(24, 16));
    const Layout l = LayoutOf(good);

    // Runs a description in both forms and expects either a silent refusal or an open that reports
    // the stored size, then a decode that fails with one damage message; every description that
    // opens here differs from the 24 x 16 JPEG or has no JPEG, so each of those decodes fails.
    const auto expectOutcome = [&](const std::vector<uint8_t>& plain, int32_t width, int32_t height, bool opens) {
        for (bool scrambled : {true, false}) {
            SCOPED_TRACE(scrambled ? "scrambled" : "plain");
            const std::vector<uint8_t> doc = scrambled ? Scrambled(plain) : plain;
            // Cleared for each form, so each message count covers one pass only.
            host.ClearMessages();
            const IDP_InputInfo input = Input(doc);
            // Preset to the host's address so a refused open can be seen to leave the
            // out-parameter untouched.
            IDP_Handle image = reinterpret_cast<IDP_Handle>(&host);
            if (!opens) {
                EXPECT_EQ(open(&input, &image), -1);
                EXPECT_EQ(image, reinterpret_cast<IDP_Handle>(&host)) << "a handle was stored";
                EXPECT_TRUE(host.Messages().empty());
                continue;
            }
            ASSERT_EQ(open(&input, &image), 0);
            IDP_ImageInfo ii{};
            EXPECT_EQ(imageInfo(image, &ii), 0);
            EXPECT_EQ(ii.width, width);
            EXPECT_EQ(ii.height, height);
            IDP_PageInfo pi{};
            EXPECT_EQ(pageInfo(image, 0, &pi), 0);
            EXPECT_EQ(pi.width, width);
            EXPECT_EQ(pi.height, height);
            EXPECT_TRUE(host.Messages().empty());
            IDP_DecodeRequest request{0, nullptr, -1};
            // The request starts with status -1 and no picture; a failed decode must leave the
            // picture slot empty.
            EXPECT_EQ(decode(image, 0, &request), -1);
            EXPECT_EQ(request.picture, nullptr);
            EXPECT_EQ(close(image), 0);
            ASSERT_EQ(host.Messages().size(), 1u);
            EXPECT_EQ(host.Messages()[0].text, kDamaged);
            EXPECT_EQ(host.Messages()[0].caption, "Pelora Velostra");
            EXPECT_EQ(host.Messages()[0].type, 0x30u);
        }
    };

    // The writer's document without a picture: description 0 x 0, no channels, no bits, and
    // no JPEG bytes.
    {
        SCOPED_TRACE("no picture, as the writer stores it");
        // A content with no picture set; the checks below confirm that all four description fields
        // and the JPEG count are zero before it is tried.
        const std::vector<uint8_t> empty = Plain(CAPhotoContent(90).BuildFileBytes());
        const Layout e = LayoutOf(empty);
        for (size_t at : {e.width(), e.height(), e.channels(), e.bits()})
            ASSERT_EQ(empty.at(at) | empty.at(at + 1) | empty.at(at + 2) | empty.at(at + 3), 0);
        ASSERT_EQ(JpegCount(empty, e), 0);
        expectOutcome(empty, 0, 0, true);
    }

    struct Case {
        const char* what;
        int32_t width, height, channels, bits;
        bool opens;
    };
    // 3840 opens and 3841 does not, so 3840 is the largest side, and any negative side is refused.
    // A side of 0 opens with valid channels and bits, but 0 x 16 without them is refused: only 0 x
    // 0 excuses channels and bits of no pixel type.
    const Case cases[] = {
        {"0 x 0 over a picture", 0, 0, 0, 0, true},
        {"0 x 0 with channels and bits", 0, 0, 3, 8, true},
        {"0 x 0 with channels and bits of no pixel type", 0, 0, 2, 7, true},
        {"width understated", 23, 16, 3, 8, true}, // rows sized from it would be overrun
        {"width overstated", 25, 16, 3, 8, true},
        {"height understated", 24, 1, 3, 8, true},
        {"one side 0", 24, 0, 3, 8, true},
        {"the largest picture", 3840, 3840, 3, 8, true},
        {"as seen in a damaged document", -16777208, 16777215, 3, 8, false},
        {"negative width", -24, 16, 3, 8, false},
        {"negative height", 24, -1, 3, 8, false},
        {"one beyond the largest width", 3841, 16, 3, 8, false},
        {"largest height", 24, 0x7FFFFFFF, 3, 8, false},
        {"beyond the limits on both sides", 4000, 4000, 3, 8, false},
        {"no channels nor bits", 24, 16, 0, 0, false},
        {"one side 0, no channels nor bits", 0, 16, 0, 0, false},
        {"no channels", 24, 16, 0, 8, false},
        {"huge channels", 24, 16, 0x7FFFFFFF, 8, false},
        {"negative bits", 24, 16, 3, -8, false},
        {"bits of no pixel type", 24, 16, 3, 7, false},
        {"channels of no pixel type", 24, 16, 2, 8, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> doc = good;
        // All four fields are patched over the good document, so only its description differs from
        // the 24 x 16 JPEG.
        SetI32(doc, l.width(), c.width);
        SetI32(doc, l.height(), c.height);
        SetI32(doc, l.channels(), c.channels);
        SetI32(doc, l.bits(), c.bits);
        expectOutcome(doc, c.width, c.height, c.opens);
    }
    // Every pixel type's channels and bits open: the size is what counts, and the picture is
    // the JPEG's 24-bit one whatever the description says.
    for (const auto& [channels, bits] : {std::pair{1, 1}, std::pair{1, 4}, std::pair{1, 8}, std::pair{1, 16},
                                         std::pair{3, 5}, std::pair{3, 16}, std::pair{4, 8}}) {
        SCOPED_TRACE(std::to_string(channels) + " x " + std::to_string(bits));
        // Only channels and bits change here, so the stored size still matches the JPEG and the
        // decode succeeds.
        std::vector<uint8_t> doc = good;
        SetI32(doc, l.channels(), channels);
        SetI32(doc, l.bits(), bits);
        HGLOBAL dib = nullptr;
        ASSERT_EQ(OpenAndDecode(Scrambled(doc), &dib), 0);
        GlobalFree(dib);
    }
}

TEST_F(IdPvxTest, BrokenDocumentsGiveErrors)
{
    const std::vector<uint8_t> good = Plain(AuthoredDocument(24, 16));
    const Layout l = LayoutOf(good);
    const int32_t count = JpegCount(good, l);
    // Offset just past the last JPEG byte, where the document's remaining fields start.
    const size_t jpegEnd = l.jpeg() + size_t(count);

    using Patch = std::function<void(std::vector<uint8_t>&)>;
    struct Case {
        const char* what;
        Patch patch;
        bool opens; // else the open fails and nothing is shown
    };
    // The first five cases leave the strings readable, so the open succeeds and the decode reports
    // damage once; "past the end" claims one byte more than remains, so with 1000 bytes and the
    // JPEG at 100 it stores 901. The other cases break the signature or a string length, so the
    // open fails and nothing is shown.
    const Case cases[] = {
        {"JPEG count past the end", [&](auto& d) { SetI32(d, l.count, int32_t(d.size() - l.jpeg() + 1)); }, true},
        {"JPEG count largest", [&](auto& d) { SetI32(d, l.count, 0x7FFFFFFF); }, true},
        {"JPEG count 0", [&](auto& d) { SetI32(d, l.count, 0); }, true},
        {"JPEG count negative", [&](auto& d) { SetI32(d, l.count, -1); }, true},
        {"JPEG bytes damaged", [&](auto& d) { std::fill(d.begin() + l.jpeg(), d.begin() + jpegEnd, 0x5A); }, true},
        {"unknown signature", [&](auto& d) { d[5] = '2'; }, false},
        {"signature's length", [&](auto& d) { d[0] = 6; }, false},
        {"16-bit string length past the end",
         [&](auto& d) {
             // Replaces the one-byte length at offset 11 with the longer length form the case
             // names, holding a length beyond the bytes that remain.
             const uint8_t length[] = {0xFF, 0xFD, 0xFF};
             d.erase(d.begin() + 11);
             d.insert(d.begin() + 11, std::begin(length), std::end(length));
         },
         false},
        {"32-bit string length past the end",
         [&](auto& d) {
             // The same at offset 11, with the form the case names and a length that runs far past
             // the end.
             const uint8_t huge[] = {0xFF, 0xFF, 0xFF, 0xF0, 0xFF, 0xFF, 0x7F};
             d.erase(d.begin() + 11);
             d.insert(d.begin() + 11, std::begin(huge), std::end(huge));
         },
         false},
        {"UTF-16 string past the end",
         [&](auto& d) {
             // The same at offset 11, with the UTF-16 form the case names and a length that runs
             // past the end.
             const uint8_t wide[] = {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
             d.erase(d.begin() + 11);
             d.insert(d.begin() + 11, std::begin(wide), std::end(wide));
         },
         false},
    };
    for (const Case& c : cases) {
        for (bool scrambled : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (scrambled ? ", scrambled" : ", plain"));
            std::vector<uint8_t> doc = good;
            c.patch(doc);
            if (scrambled)
                doc = Scrambled(doc);
            host.ClearMessages();
            HGLOBAL dib = nullptr;
            // Both kinds of failure return -1 with no picture; only whether a message was shown
            // tells a failed open from a failed decode.
            EXPECT_EQ(OpenAndDecode(doc, &dib), -1);
            EXPECT_EQ(dib, nullptr);
            if (c.opens) {
                ASSERT_EQ(host.Messages().size(), 1u);
                EXPECT_EQ(host.Messages()[0].text, kDamaged);
            } else {
                EXPECT_TRUE(host.Messages().empty());
            }
        }
    }

    // Cut anywhere before the end of the main image: an error, from the open or the decode.
    // Cut after it (in the outline or tail, which the decoder never reads): the picture.
    const std::vector<uint8_t> scrambled = Scrambled(good);
    // Steps one byte at a time through the header, the first 64 JPEG bytes and everything from 64
    // bytes before jpegEnd on, and by 37 elsewhere to keep the run short; a cut succeeds exactly
    // when it keeps the whole JPEG.
    for (size_t n = 0; n < scrambled.size(); n += (n < l.jpeg() + 64 || n + 64 > jpegEnd) ? 1 : 37) {
        SCOPED_TRACE(n);
        const std::vector<uint8_t> cut(scrambled.begin(), scrambled.begin() + n);
        HGLOBAL dib = nullptr;
        const int32_t rc = OpenAndDecode(cut, &dib);
        EXPECT_EQ(rc == 0, n >= jpegEnd);
        GlobalFree(dib);
    }
    // The old layout takes its size from the JPEG, so a cut JPEG header fails the open.
    const std::vector<uint8_t> old = OldLayoutDocument(Jpeg(8, 8));
    // Each cut length from 0 to 59 must give -1.
    for (size_t n = 0; n < 60; ++n) {
        const std::vector<uint8_t> cut(old.begin(), old.begin() + n);
        HGLOBAL dib = nullptr;
        EXPECT_EQ(OpenAndDecode(cut, &dib), -1) << n;
    }
}

// A stream can make a picture far beyond the programs' limits plausible in a few hundred
// kilobytes, or one just beyond them in a few hundred bytes: such a document is damaged and
// no picture of that size is made. A size beyond the largest picture is refused by the open,
// before the host sizes anything from it; one below the smallest opens, and its decode fails.
TEST_F(IdPvxTest, APictureOutsideTheLimitsIsADamagedDocument)
{
    // Binary mode reads the fixture's bytes unchanged.
    std::ifstream in(PVX_FIXTURES_DIR "/broken/pvx-pictures-outside-limits.pvx", std::ios::binary);
    const std::vector<uint8_t> claimed{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // An empty vector means the fixture was not read, and an empty input would fail the open for
    // another reason, so the test stops here.
    ASSERT_FALSE(claimed.empty());
    struct Case {
        const char* what;
        std::vector<uint8_t> doc;
        bool opens;
    };
    // 3841 is one past the 3840 side limit, so it is refused at the open; 1 x 1 is below the
    // smallest picture, so it opens and its decode fails. The old layout takes its size from the
    // JPEG, so its 8 x 3841 is also refused at the open.
    const Case cases[] = {
        {"4000 x 256 claimed by a stream of 343 bytes", claimed, false},
        {"one pixel", AuthoredDocument(1, 1), true},
        {"one pixel too wide", AuthoredDocument(3841, 8), false},
        {"old layout, one pixel, sized by its JPEG", OldLayoutDocument(Jpeg(1, 1)), true},
        {"old layout, one pixel too high, sized by its JPEG", OldLayoutDocument(Jpeg(8, 3841)), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host.ClearMessages();
        const IDP_InputInfo input = Input(c.doc);
        IDP_Handle image = nullptr;
        if (!c.opens) {
            EXPECT_EQ(open(&input, &image), -1);
            // A refused open leaves the handle null and shows nothing.
            EXPECT_EQ(image, nullptr);
            EXPECT_TRUE(host.Messages().empty());
            continue;
        }
        HGLOBAL dib = nullptr;
        // The open inside OpenAndDecode succeeds, so the -1 and the single kDamaged message come
        // from the decode.
        EXPECT_EQ(OpenAndDecode(c.doc, &dib), -1);
        EXPECT_EQ(dib, nullptr);
        ASSERT_EQ(host.Messages().size(), 1u);
        EXPECT_EQ(host.Messages()[0].text, kDamaged);
    }
}

TEST_F(IdPvxTest, HostWithoutSinkStillGetsTheCodes)
{
    // A host that installs no sink: messages go to stderr, the codes are the same.
    host.Export<HostSetMessageSinkProc>(kHostSetMessageSinkExport)(nullptr, nullptr);
    // Every JPEG byte is overwritten, so the open succeeds and the decode has damage to report.
    std::vector<uint8_t> doc = Plain(AuthoredDocument(8, 8));
    const Layout l = LayoutOf(doc);
    std::fill(doc.begin() + l.jpeg(), doc.begin() + l.jpeg() + JpegCount(doc, l), 0x5A);
    HGLOBAL dib = nullptr;
    // Capture starts before the call so that the message written by the plug-in is caught;
    // GetCapturedStderr ends the capture.
    testing::internal::CaptureStderr();
    EXPECT_EQ(OpenAndDecode(doc, &dib), -1);
    // The message text must appear in what was written to stderr, and the code is the same -1 a
    // host with a sink gets.
    EXPECT_NE(testing::internal::GetCapturedStderr().find(kDamaged), std::string::npos);
}

} // namespace
