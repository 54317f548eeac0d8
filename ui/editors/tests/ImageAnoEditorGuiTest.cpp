// The image editor with pictures made by Pillow and exiftool: the preview takes the ".THM"
// sidecar of a TIFF, the EXIF thumbnail of a JPEG (never its sidecar), the picture itself
// through the installed importers, or the file's icon; add refuses pictures the program cannot
// take (message 6260); building an annotation loads the picture under the progress dialog, and
// a load that fails or is cancelled adds nothing.
#include "ui/editors/ImageAnoEditor.h"

#include "core/format/AnoItem.h"
#include "platform/system/testsupport/RunCommand.h"
#include "ui/dialogs/ImportProgressDlog.h"
#include "ui/editors/FileListCtrl.h"
#include "ui/editors/FilePreview.h"
#include "ui/editors/tests/EditorTestSupport.h"

#include <QPushButton>
#include <gtest/gtest.h>

using namespace editortest;

namespace {

// Red pictures with a blue EXIF thumbnail and green sidecars, so every preview source shows
// its own colour.
const char* const kMakePictures = R"(
import sys
from PIL import Image
d = sys.argv[1]
red = Image.new('RGB', (320, 240), (220, 20, 20))
green = Image.new('RGB', (160, 120), (20, 200, 20))
red.save(d + '/photo.jpg', quality=95)
Image.new('RGB', (160, 120), (20, 20, 220)).save(d + '/thumb.jpg')
green.save(d + '/photo.THM', format='JPEG')
red.save(d + '/scan.tif')
green.save(d + '/scan.THM', format='JPEG')
red.save(d + '/plain.tif')
red.save(d + '/plain.jpg', quality=95)
Image.new('RGB', (4000, 8), (220, 20, 20)).save(d + '/wide.bmp')
Image.new('RGB', (64, 48), (220, 20, 20)).save(d + '/small.bmp')
whole = open(d + '/plain.tif', 'rb').read()
open(d + '/cut.tif', 'wb').write(whole[:len(whole) // 2])
open(d + '/notes.jpg', 'wb').write(b'not a picture at all')
)";

enum class Colour { Red, Green, Blue, Other };

Colour CentreColour(const CDib& dib)
{
    const SIZE s = dib.GetSize();
    const COLORREF c = dib.GetPixel(s.cx / 2, s.cy / 2);
    const int r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
    if (r > 150 && g < 90 && b < 90)
        return Colour::Red;
    if (g > 150 && r < 90 && b < 90)
        return Colour::Green;
    if (b > 150 && r < 90 && g < 90)
        return Colour::Blue;
    return Colour::Other;
}

class ImageEditorTest : public ::testing::Test {
protected:
    ImageEditorTest()
    {
        folder = env.Folder("pictures");
        EXPECT_EQ(RunPythonOracle(kMakePictures, {folder}).status, 0);
        // A camera's layout: the EXIF segment right after the start of the stream.
        EXPECT_EQ(RunCommand({"exiftool", "-q", "-overwrite_original", "-JFIF:all=", "-ThumbnailImage<=" + folder + "/thumb.jpg",
                              "-DateTimeOriginal=2024:05:06 07:08:09", folder + "/photo.jpg"})
                      .status,
                  0);
        std::filesystem::remove(folder + "/thumb.jpg");
    }

    void Open()
    {
        editor = owner.Host(new CImageAnoEditor(&owner));
        editor->SetCurrentFolder(folder);
        list = editor->GetFileList();
    }
    void Select(const std::string& name) { ClickItem(list, name); }
    QPushButton* Button(UINT id) { return qobject_cast<QPushButton*>(editor->GetDlgItem(id)); }

    EditorEnvironment env;
    MessageCatcher messages;
    TestOwner owner;
    std::string folder;
    CImageAnoEditor* editor = nullptr;
    CFileListCtrl* list = nullptr;
};

TEST_F(ImageEditorTest, PreviewTakesTheFirstSourceThatWorks)
{
    const struct {
        const char* file;
        PreviewSource source;
        Colour colour;
    } cases[] = {
        {"scan.tif", PreviewSource::Sidecar, Colour::Green},
        {"photo.jpg", PreviewSource::ExifThumbnail, Colour::Blue}, // its sidecar is ignored
        {"plain.tif", PreviewSource::Importer, Colour::Red},
        {"plain.jpg", PreviewSource::Importer, Colour::Red},
        {"notes.jpg", PreviewSource::Icon, Colour::Other},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        CDib preview;
        EXPECT_EQ(MakeFilePreview(folder + "/" + c.file, preview), c.source);
        ASSERT_TRUE(preview.IsValid());
        EXPECT_EQ(CentreColour(preview), c.colour);
        const SIZE s = preview.GetSize();
        EXPECT_LE(s.cx, 160);
        EXPECT_LE(s.cy, 120);
    }
    // The importer's picture is fitted with its shape kept.
    CDib fitted;
    ASSERT_EQ(MakeFilePreview(folder + "/plain.tif", fitted, SIZE{100, 100}), PreviewSource::Importer);
    EXPECT_EQ(fitted.GetSize().cx, 100);
    EXPECT_EQ(fitted.GetSize().cy, 75);
}

TEST_F(ImageEditorTest, SelectingAFileShowsItsPreviewAndAFolderNone)
{
    Open();
    std::filesystem::create_directories(folder + "/sub");
    editor->SetCurrentFolder(folder);
    Select("scan.tif");
    ASSERT_TRUE(editor->GetPreview().IsValid());
    EXPECT_EQ(CentreColour(editor->GetPreview()), Colour::Green);
    // The preview is drawn inside the frame at the editor's bottom right.
    const QImage shot = editor->grab().toImage();
    const QRect frame = editor->GetPreviewRect();
    const QColor centre(shot.pixel(frame.center()));
    EXPECT_NEAR(centre.red(), 20, 4);
    EXPECT_NEAR(centre.green(), 200, 4) << "sidecar drawn in the frame";
    EXPECT_NEAR(centre.blue(), 20, 4);
    EXPECT_EQ(QColor(shot.pixel(frame.topLeft())), QColor(Qt::black));
    EXPECT_EQ(QColor(shot.pixel(frame.bottomRight())), QColor(Qt::white));
    Select("sub");
    EXPECT_FALSE(editor->GetPreview().IsValid());
    EXPECT_FALSE(Button(IDC_ANO_ADD)->isEnabled());
    Select("photo.jpg");
    EXPECT_EQ(CentreColour(editor->GetPreview()), Colour::Blue);
    // Up empties the preview; clear deselects and tells the owner.
    QTest::mouseClick(Button(IDC_ANO_UP), Qt::LeftButton);
    EXPECT_FALSE(editor->GetPreview().IsValid());
    editor->SetCurrentFolder(folder);
    Select("photo.jpg");
    QTest::mouseClick(Button(IDC_ANO_CLEAR), Qt::LeftButton);
    EXPECT_FALSE(editor->GetPreview().IsValid());
    EXPECT_EQ(list->GetSelectedItem(), -1);
    EXPECT_EQ(owner.Take(), std::vector<UINT>{ID_CLEARANOTATION});
}

TEST_F(ImageEditorTest, AddPostsOnlyForPicturesTheProgramCanTake)
{
    Open();
    const struct {
        const char* file;
        bool posted;
    } cases[] = {
        {"plain.jpg", true},
        {"small.bmp", true},
        {"cut.tif", true}, // its description reads; the pixels fail only when loaded
        {"wide.bmp", false}, // 4000 pixels wide: beyond the 3840 the program takes
        {"notes.jpg", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        messages.texts.clear();
        Select(c.file);
        ASSERT_TRUE(Button(IDC_ANO_ADD)->isEnabled());
        QTest::mouseClick(Button(IDC_ANO_ADD), Qt::LeftButton);
        EXPECT_EQ(owner.Take(), c.posted ? std::vector<UINT>{ID_ADDANOTATION} : std::vector<UINT>{});
        if (c.posted)
            EXPECT_TRUE(messages.texts.empty());
        else
            EXPECT_TRUE(messages.Showed(CImageAnoEditor::kUnsupportedImageMessage));
    }
}

TEST_F(ImageEditorTest, AnnotationGetsThePictureOrNothingWithMessage6260)
{
    Open();
    const struct {
        const char* file;
        bool filled;
    } cases[] = {
        {"plain.jpg", true},
        {"small.bmp", true},
        {"cut.tif", false},   // half the pixels are missing: the load fails
        {"wide.bmp", false},  // reached through the menu's add, which skips the button's check
        {"notes.jpg", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        messages.texts.clear();
        Select(c.file);
        CAnoItem item;
        EXPECT_EQ(editor->FillAnnotation(item), c.filled);
        if (c.filled) {
            EXPECT_EQ(item.GetKind(), kAnoKindImage);
            std::string title = c.file;
            EXPECT_EQ(item.GetText(), title.substr(0, title.find('.')));
            CImageBuffer picture;
            ASSERT_TRUE(item.GetImage(picture));
            EXPECT_GT(picture.GetWidth(), 0);
            EXPECT_TRUE(messages.texts.empty());
        } else {
            EXPECT_TRUE(messages.Showed(CImageAnoEditor::kUnsupportedImageMessage));
            EXPECT_EQ(messages.texts.size(), 1u);
        }
    }
}

TEST_F(ImageEditorTest, LoadRunsUnderTheProgressDialogAndACancelAddsNothing)
{
    Open();
    Select("plain.tif");
    // Escape pressed as soon as the progress dialog shows (its Cancel button waits for the
    // importer's first report, which a small picture may never give); the importer is let go
    // only then, so the small picture cannot load before the cancel.
    int dialogs = 0;
    auto hold = std::make_unique<PictureLoadHold>();
    EveryFewMs([&] {
        auto* progress = ModalDialog<CImportProgressDlog>();
        if (!progress)
            return false;
        ++dialogs;
        QTest::keyClick(progress, Qt::Key_Escape);
        hold->Release();
        return true;
    });
    CAnoItem item;
    EXPECT_FALSE(editor->FillAnnotation(item));
    EXPECT_EQ(dialogs, 1);
    EXPECT_TRUE(messages.texts.empty()) << "a cancel is no failure to report";
    EXPECT_FALSE(item.HasContent());
    EXPECT_TRUE(item.GetAttachment().empty());

    // Without a cancel the same picture loads under the dialog.
    hold.reset();
    hold = std::make_unique<PictureLoadHold>();
    bool shown = false;
    EveryFewMs([&] {
        shown = ModalDialog<CImportProgressDlog>() != nullptr;
        if (shown)
            hold->Release();
        return shown;
    }, 10000);
    ASSERT_TRUE(editor->FillAnnotation(item));
    EXPECT_TRUE(shown);
    EXPECT_EQ(item.GetKind(), kAnoKindImage);
}

TEST_F(ImageEditorTest, LayoutPutsThePreviewSquareAtTheBottomRight)
{
    Open();
    for (const QSize size : {QSize(600, 260), QSize(420, 160)}) {
        SCOPED_TRACE(size.width());
        editor->resize(size);
        const QRect preview = editor->GetPreviewRect();
        const QRect add = Button(IDC_ANO_ADD)->geometry();
        const QRect up = Button(IDC_ANO_UP)->geometry();
        const int side = std::max(2 * std::min(size.width() - 10, size.height() - 10) / 5, add.width());
        EXPECT_EQ(preview, QRect(size.width() - 5 - side, size.height() - 5 - side, side, side));
        EXPECT_EQ(up.right(), preview.left() - 6);
        EXPECT_EQ(up.top(), 5);
        EXPECT_EQ(list->geometry(), QRect(5, up.bottom() + 6, up.right() - 4, size.height() - 5 - up.bottom() - 6));
        EXPECT_EQ(add.topLeft(), QPoint(preview.left(), up.bottom() + 6));
        EXPECT_EQ(Button(IDC_ANO_CLEAR)->geometry().topLeft(), QPoint(preview.left(), add.bottom() + 6));
    }
    EXPECT_EQ(editor->GetMinHeight(), Button(IDC_ANO_ADD)->width() + Button(IDC_ANO_ADD)->height() +
                                          Button(IDC_ANO_UP)->height() + 20);
}

} // namespace
