// The document with real files: pictures of the types the installed importers deliver, opened,
// saved as documents and opened again; hostile files; documents reached through links.
#include "core/app/APhotoDoc.h"

#include "core/AppSettings.h"
#include "core/app/APhotoDocView.h"
#include "media/plugins/ImporterHost.h"
#include "media/util/ProfileSettings.h"
#include "platform/archive/File.h"
#include "platform/gui/FrameworkStrings.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/Resources.h"
#include "platform/system/Registry.h"
#include "platform/system/tests/LongFileNames.h"
#include "platform/system/tests/NamedPipeWatch.h"
#include "platform/system/tests/OtherUser.h"
#include "platform/system/tests/ScratchFolder.h"
#include "platform/system/testsupport/RunCommand.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A view that loads pictures as the annotation view does: through the importers the program
// finds in its plug-in folder.
class ImporterView : public IAPhotoDocView {
public:
    bool LoadMainPicture(const std::string& path, int32_t) override { return Import(path, picture); }
    bool LoadPicture(const std::string& path, int32_t, CImageBuffer& out) override { return Import(path, out); }
    bool LoadParentImage(const std::string&) override { return false; }
    void SetMainPictureName(const std::string& n) override { name = n; }
    void TakeContent(CAPhotoContent& content) override
    {
        picture.Attach(content.GetMainImage());
        name = content.GetMainPictureName();
    }
    void FillContent(CAPhotoContent& content) override
    {
        CImageBuffer& to = content.GetMainImage();
        to.Free();
        if (picture.IsValid())
            to.CreateFromRect(picture, RECT{0, 0, picture.GetWidth(), picture.GetHeight()});
        if (to.GetPaletteData())
            picture.GetPalette(to.GetPaletteData(), to.GetPaletteSize());
        content.SetMainPictureName(name);
    }
    void AppendTopLevelItem(const CAnoItem&) override {}
    void SetReadOnlyDisplay(int32_t) override {}
    void ClearContent() override { picture.Free(); }
    bool CanCloseView() override { return true; }
    std::string GetViewTitle() const override { return name; }

    CImageBuffer picture;
    std::string name;

private:
    static bool Import(const std::string& path, CImageBuffer& out)
    {
        CImporterHost host(MakeImporterPattern().c_str());
        return host.LoadRawImageNoThrow(path, out, nullptr, nullptr, INFINITE) != FALSE;
    }
};

// Top-down R, G, B bytes of a B, G, R picture.
std::string RgbOf(const CImageBuffer& image)
{
    std::string rgb;
    for (int y = 0; y < image.GetHeight(); ++y) {
        const uint8_t* row = image.GetRowPointer(y);
        for (int x = 0; x < image.GetWidth(); ++x)
            rgb += {char(row[3 * x + 2]), char(row[3 * x + 1]), char(row[3 * x])};
    }
    return rgb;
}

// The largest difference of one sample inside the 16 x 16 tiles of a picture `width` wide; the
// tiles' edges are left out, where a JPEG decoder blends the halved colour planes of neighbours.
int MaxDifferenceInTiles(const std::string& a, const std::string& b, int width)
{
    if (a.size() != b.size())
        return -1;
    int most = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        const size_t pixel = i / 3;
        const int x = int(pixel % width) % 16, y = int(pixel / width) % 16;
        if (x >= 2 && x < 14 && y >= 2 && y < 14)
            most = std::max(most, std::abs(int(uint8_t(a[i])) - int(uint8_t(b[i]))));
    }
    return most;
}

// Writes the pictures with Pillow (the 4-bit BMP by hand: Pillow writes palettes at 8 bits)
// and, beside each, Pillow's own reading of it as top-down R, G, B bytes. Flat 16 x 16 tiles
// keep the JPEG steps of the document from blurring colours.
constexpr char kMakePictures[] = R"(
import struct, sys
from PIL import Image
out = sys.argv[1]
colours = [(200, 30, 90), (20, 160, 240), (250, 250, 40), (0, 0, 0), (255, 255, 255), (90, 200, 120)]
indexed = Image.new('P', (48, 32))
indexed.putpalette([v for c in colours for v in c] + [0] * 3 * (256 - len(colours)))
for i in range(len(colours)):
    x, y = i % 3 * 16, i // 3 * 16
    indexed.paste(i, (x, y, x + 16, y + 16))
rgb = indexed.convert('RGB')
rgba = rgb.convert('RGBA')
rgba.putalpha(128)
rgba.save(out + '/rgba32.bmp')
rgba.save(out + '/rgba.tif')
rgb.convert('CMYK').save(out + '/cmyk.tif')
rgb.convert('1', dither=Image.Dither.NONE).save(out + '/mono.bmp')
rgb.convert('L').save(out + '/grey.jpg', quality=95)
w, h = indexed.size
stride = (w * 4 + 31) // 32 * 4
bits = b''
for y in range(h - 1, -1, -1):
    row = bytearray(stride)
    for x in range(w):
        row[x // 2] |= indexed.getpixel((x, y)) << (0 if x % 2 else 4)
    bits += bytes(row)
table = b''.join(bytes([c[2], c[1], c[0], 0]) for c in colours) + bytes(4 * (16 - len(colours)))
info = struct.pack('<IiiHHIIiiII', 40, w, h, 1, 4, 0, len(bits), 2835, 2835, 16, 0)
offset = 14 + len(info) + len(table)
with open(out + '/palette4.bmp', 'wb') as f:
    f.write(b'BM' + struct.pack('<IHHI', offset + len(bits), 0, 0, offset) + info + table + bits)
for name in ['rgba32.bmp', 'rgba.tif', 'cmyk.tif', 'mono.bmp', 'grey.jpg', 'palette4.bmp']:
    with open(out + '/' + name + '.rgb', 'wb') as f:
        f.write(Image.open(out + '/' + name).convert('RGB').tobytes())
)";

// A view that runs out of memory whenever the document hands it content, asks for it or has
// it add a picture.
class FailingView : public ImporterView {
public:
    void TakeContent(CAPhotoContent&) override { throw std::bad_alloc(); }
    void FillContent(CAPhotoContent&) override { throw std::bad_alloc(); }
    bool LoadParentImage(const std::string&) override { throw std::bad_alloc(); }
};

// A small document whose picture is named `name`.
std::string SmallDocument(const std::string& path, const std::string& name)
{
    CAPhotoContent content;
    content.GetMainImage().Create(kStorageHeap, SIZE{16, 8}, kImageTypeBgr24);
    content.SetMainPictureName(name);
    content.SaveToFile(path);
    return ScratchFolder::ReadFile(path);
}

// Opens the document at `path`, whose picture is named "before", names the picture "after",
// saves the document where it was opened and returns the picture name the file at `written`
// then holds.
std::string RenamePictureAndSave(const std::string& path, const std::string& written)
{
    ImporterView view;
    CAPhotoDoc doc;
    doc.SetPhotoView(&view);
    if (!doc.OpenFile(path) || view.name != "before")
        return "(not opened)";
    view.name = "after";
    doc.SetModifiedFlag(true);
    if (!doc.DoSave(doc.GetPathName()))
        return "(not saved)";
    CAPhotoContent saved;
    CFile file(written, CFile::modeRead);
    saved.Load(file);
    return saved.GetMainPictureName();
}

class APhotoDocFilesTest : public ::testing::Test {
protected:
    APhotoDocFilesTest()
        : m_user(registry::kUserDirVariable, m_scratch / "registry"),
          m_machine(registry::kMachineDirVariable, m_scratch / "machine")
    {
        SetSettingsRoot(HKEY_CURRENT_USER);
        SetSettingsPath("SOFTWARE\\Pelora\\PVPI");
        registry::WriteString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Pelora\\PVPI", "HomePath",
                              std::string(PVX_BINARY_DIR) + "/bin");
        CImporterHost::ResetExtensionCache();
        m_previous = SetMessageBoxService([this](const MessageBoxRequest& r) {
            m_messages.push_back(r.text);
            return IDOK;
        });
    }
    ~APhotoDocFilesTest() override { SetMessageBoxService(m_previous); }

    ScratchFolder m_scratch;
    ScopedEnv m_user;
    ScopedEnv m_machine;
    MessageBoxService m_previous;
    std::vector<std::string> m_messages;
};

TEST_F(APhotoDocFilesTest, PicturesOfEveryImporterTypeAreSavedAndReopened)
{
    const std::string pictures = m_scratch / "pictures";
    fs::create_directories(pictures);
    ASSERT_EQ(RunPythonOracle(kMakePictures, {pictures}).status, 0);

    struct Case {
        const char* file;
        ImageType delivered; // what the importer hands the program
    } cases[] = {
        {"rgba32.bmp", kImageTypeInvBgr32}, {"rgba.tif", kImageTypeInvRgb32}, {"cmyk.tif", kImageTypeInvRgb32},
        {"mono.bmp", kImageType1Bit},       {"palette4.bmp", kImageType4Bit}, {"grey.jpg", kImageTypeGrey8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string picture = pictures + "/" + c.file;
        ImporterView view;
        CAPhotoDoc doc;
        doc.SetPhotoView(&view);
        ASSERT_TRUE(doc.OpenFile(picture));
        EXPECT_EQ(view.picture.GetImageType(), c.delivered);

        const std::string document = m_scratch / (std::string(c.file) + ".pvx");
        doc.SetSaveAsChooser([&](const std::string&, const std::string&) {
            return std::optional<CAPhotoDoc::SaveChoice>(CAPhotoDoc::SaveChoice{document, false});
        });
        ASSERT_TRUE(doc.DoSave(std::string()));
        EXPECT_FALSE(doc.IsModified());

        ImporterView reopenedView;
        CAPhotoDoc reopened;
        reopened.SetPhotoView(&reopenedView);
        ASSERT_TRUE(reopened.OnOpenDocument(document));
        ASSERT_TRUE(reopenedView.picture.IsValid());
        EXPECT_EQ(reopenedView.picture.GetSize(), (SIZE{48, 32}));
        EXPECT_LE(MaxDifferenceInTiles(RgbOf(reopenedView.picture), ScratchFolder::ReadFile(picture + ".rgb"), 48), 6);
    }
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(APhotoDocFilesTest, HostileFilesFailToOpenWithoutWaitingOrEndingTheProgram)
{
    ImporterView view;
    CAPhotoDoc doc;
    doc.SetPhotoView(&view);

    // Named pipes, as a document and as a picture: refused at once.
    for (const char* name : {"pipe.pvx", "pipe.jpg"}) {
        SCOPED_TRACE(name);
        NamedPipeWatch pipe(m_scratch / name);
        ASSERT_TRUE(pipe.Made());
        EXPECT_FALSE(doc.OnOpenDocument(m_scratch / name));
        EXPECT_FALSE(doc.OpenFile(m_scratch / name));
        EXPECT_FALSE(pipe.Finish());
    }

    // Files larger than any document, sparse: 100 GB, and 4 GiB beyond a whole document at
    // the start (which a 32-bit size would take for that document alone).
    const std::string path = m_scratch / "huge.pvx";
    const std::string small = SmallDocument(path, "small");
    for (const uint64_t length : {uint64_t{100} << 30, (uint64_t{1} << 32) + small.size()}) {
        SCOPED_TRACE(length);
        ScratchFolder::WriteFile(path, small);
        if (::truncate(path.c_str(), static_cast<off_t>(length)) != 0)
            GTEST_SKIP() << "no sparse files here";
        EXPECT_FALSE(doc.OnOpenDocument(path));
    }
    ::truncate(path.c_str(), static_cast<off_t>(small.size()));
    ASSERT_TRUE(doc.OnOpenDocument(path));
    EXPECT_EQ(view.name, "small");

    // Nothing the view throws leaves the open, the save or adding a picture: each fails and is
    // reported.
    FailingView failing;
    CAPhotoDoc failed;
    failed.SetPhotoView(&failing);
    EXPECT_FALSE(failed.OnOpenDocument(path));
    m_messages.clear();
    EXPECT_FALSE(failed.DoSave(m_scratch / "new.pvx"));
    EXPECT_EQ(m_messages.size(), 1u);
    EXPECT_FALSE(fs::exists(m_scratch / "new.pvx"));
    m_messages.clear();
    EXPECT_FALSE(failed.AddParentImage(path));
    EXPECT_EQ(m_messages.size(), 1u);
    EXPECT_FALSE(failed.IsModified());
    EXPECT_NE(failed.GetImageState(), 2);
}

// A document opened through a symbolic link is saved into the file the link leads to; the
// link stays.
TEST_F(APhotoDocFilesTest, DocumentOpenedThroughALinkIsSavedIntoItsTarget)
{
    fs::create_directories(m_scratch / "real");
    fs::create_directories(m_scratch / "links");
    const std::string target = m_scratch / "real/trip.pvx";
    const std::string link = m_scratch / "links/trip.pvx";
    SmallDocument(target, "before");
    fs::create_symlink("../real/trip.pvx", link);

    EXPECT_EQ(RenamePictureAndSave(link, target), "after");
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(std::distance(fs::directory_iterator(m_scratch / "real"), {}), 1);
}

// Save as takes every name Linux takes, Japanese ones too (a path of 260 characters is far more
// than 260 bytes), and a chosen name without the document's extension is cut to make room for
// it; the program's own loader reads each document back.
TEST_F(APhotoDocFilesTest, NamesUpToTheLongestAreSavedAsAndReopened)
{
    for (const ChosenName& c : ChosenNames(".pvx")) {
        SCOPED_TRACE(c.chosen);
        const std::string folder = m_scratch / "saved";
        fs::remove_all(folder);
        fs::create_directories(folder);
        ImporterView view;
        view.picture.Create(kStorageHeap, SIZE{24, 16}, kImageTypeBgr24);
        view.name = "写真";
        CAPhotoDoc doc;
        doc.SetPhotoView(&view);
        doc.SetSaveAsChooser([&](const std::string&, const std::string&) {
            return std::optional<CAPhotoDoc::SaveChoice>(CAPhotoDoc::SaveChoice{folder + "/" + c.chosen, false});
        });
        ASSERT_TRUE(doc.DoSave(std::string()));
        EXPECT_TRUE(m_messages.empty());
        ASSERT_EQ(std::distance(fs::directory_iterator(folder), {}), 1);
        const std::string saved = fs::directory_iterator(folder)->path().filename().string();
        EXPECT_TRUE(IsSavedNameOf(saved, c, ".pvx")) << saved;
        EXPECT_EQ(doc.GetPathName(), folder + "/" + saved);

        ImporterView reopenedView;
        CAPhotoDoc reopened;
        reopened.SetPhotoView(&reopenedView);
        ASSERT_TRUE(reopened.OnOpenDocument(folder + "/" + saved));
        EXPECT_EQ(reopenedView.picture.GetSize(), (SIZE{24, 16}));
        EXPECT_EQ(reopenedView.name, "写真");
    }
}

// A document at a path near the longest the system takes, which other programs write and the
// program opens, is saved there too (its temporary's path would be longer than any path).
TEST_F(APhotoDocFilesTest, ADocumentAtAPathNearTheLongestIsSaved)
{
    const std::string deep = MakeDeepFolder(m_scratch.Path(), 4083 - 1 - 8);
    ASSERT_FALSE(deep.empty());
    const std::string path = deep + "/trip.pvx";
    ASSERT_EQ(path.size(), 4083u);
    ScratchFolder::WriteFile(path, SmallDocument(m_scratch / "written-elsewhere.pvx", "before"));

    EXPECT_EQ(RenamePictureAndSave(path, path), "after");
    EXPECT_TRUE(m_messages.empty());
    EXPECT_EQ(std::distance(fs::directory_iterator(deep), {}), 1);
}

// A photo of 48 x 32 written by Pillow at `path`.
void MakePhoto(const std::string& path)
{
    PythonOracleOutput("import sys\nfrom PIL import Image\nImage.new('RGB', (48, 32), (200, 30, 90)).save(sys.argv[1])\n",
                       {path});
}

mode_t ModeOf(const std::string& path)
{
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// The user opens a photo in /tmp and saves it under the name the save proposes beside it, where
// another local user had planted a link into the user's home: to a document of the user's, or to
// a name not yet there. The save is refused with its failure message; nothing is written at the
// link's target, and the link stays.
TEST_F(APhotoDocFilesTest, ALinkAnotherUserPlantedInTmpIsNotSavedThrough)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "playing another user needs root";
    ASSERT_EQ(::chmod(m_scratch.Path().c_str(), 0711), 0);
    const std::string tmp = m_scratch / "tmp";
    const std::string home = m_scratch / "home";
    ASSERT_TRUE(MakeSharedFolder(tmp));
    ASSERT_EQ(::mkdir(home.c_str(), 0700), 0);
    const std::string mine = SmallDocument(home + "/photo.pvx", "user's");

    for (const std::string name : {"photo", "trip"}) {
        SCOPED_TRACE(name);
        const std::string target = home + "/" + name + ".pvx";
        MakePhoto(tmp + "/" + name + ".jpg");
        ASSERT_TRUE(PlantLinkAs(kNobody, target, tmp + "/" + name + ".pvx"));

        ImporterView view;
        CAPhotoDoc doc;
        doc.SetPhotoView(&view);
        ASSERT_TRUE(doc.OpenFile(tmp + "/" + name + ".jpg"));
        std::string proposed;
        doc.SetSaveAsChooser([&](const std::string&, const std::string& path) {
            proposed = path;
            return std::optional<CAPhotoDoc::SaveChoice>(CAPhotoDoc::SaveChoice{path, false});
        });
        m_messages.clear();
        EXPECT_FALSE(doc.DoSave(std::string()));
        EXPECT_EQ(proposed, tmp + "/" + name + ".pvx");
        EXPECT_EQ(m_messages, std::vector<std::string>{LoadStringResource(AFX_IDP_FAILED_TO_SAVE_DOC)});
        EXPECT_TRUE(doc.IsModified());
        EXPECT_TRUE(fs::is_symlink(tmp + "/" + name + ".pvx"));
    }
    EXPECT_EQ(ScratchFolder::ReadFile(home + "/photo.pvx"), mine);
    EXPECT_FALSE(fs::exists(home + "/trip.pvx"));
    EXPECT_EQ(std::distance(fs::directory_iterator(home), {}), 1);
    EXPECT_EQ(std::distance(fs::directory_iterator(tmp), {}), 4) << "a temporary was left";
}

// A new document gets the mode a new file gets under the user's umask; a document saved over
// keeps the mode it had.
TEST_F(APhotoDocFilesTest, ANewDocumentFollowsTheUmaskAndASavedOverOneKeepsItsMode)
{
    const std::string existing = m_scratch / "existing.pvx";
    SmallDocument(existing, "before");
    ASSERT_EQ(::chmod(existing.c_str(), 0604), 0);
    const struct {
        mode_t umask;
        mode_t newMode;
    } cases[] = {{077, 0600}, {022, 0644}, {027, 0640}, {002, 0664}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.umask);
        const std::string created = m_scratch / ("new-" + std::to_string(c.umask) + ".pvx");
        ImporterView view;
        CAPhotoDoc doc;
        doc.SetPhotoView(&view);
        ASSERT_TRUE(doc.OpenFile(existing));
        doc.SetModifiedFlag(true);
        const mode_t before = ::umask(c.umask);
        const bool savedNew = doc.DoSave(created);
        const bool savedOver = doc.DoSave(existing);
        ::umask(before);
        ASSERT_TRUE(savedNew && savedOver);
        EXPECT_EQ(ModeOf(created), c.newMode);
        EXPECT_EQ(ModeOf(existing), 0604u);
    }
}

} // namespace
