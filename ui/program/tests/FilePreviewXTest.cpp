// The image editor's preview in the authoring program on the X server with no icon theme:
// files that no importer takes (a text file, an empty file, a TIFF the importer refuses) are
// clicked in the editor's list with the pointer and their preview shows the file's icon, a
// generic file icon where the theme has none (screenshots test-output/screenshots/preview_*.png).
#include "ui/program/tests/ProgramSession.h"

#include "media/draw/ColorScheme.h"
#include "platform/gui/testmain/TestScreenshots.h"
#include "platform/system/tests/ScratchFolder.h"
#include "platform/system/testsupport/RunCommand.h"
#include "ui/editors/FileListCtrl.h"
#include "ui/editors/ImageAnoEditor.h"
#include "ui/frames/AnoMainFrame.h"
#include "ui/panes/APhotoImgPane.h"

#include <QIcon>
#include <QImage>
#include <QListWidget>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// Pixels of the preview frame's inside that are neither its background nor white: what the
// icon itself drew.
int InkInPreview(CImageAnoEditor* editor)
{
    const QImage shot = editor->grab().toImage();
    const QRect inside = editor->GetPreviewRect().adjusted(2, 2, -2, -2);
    const COLORREF bk = GetDialogBkColor();
    const QRgb background = qRgb(GetRValue(bk), GetGValue(bk), GetBValue(bk));
    int ink = 0;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QRgb p = shot.pixel(x, y) & 0xFFFFFF;
            ink += p != (background & 0xFFFFFF) && p != 0xFFFFFF;
        }
    return ink;
}

TEST(FilePreviewOnX, FilesNoImporterTakesShowTheirIcon)
{
    ScratchFolder scratch;
    // No icon theme anywhere: the theme has no picture for any type.
    const QStringList searchPaths = QIcon::themeSearchPaths();
    const QStringList fallbackPaths = QIcon::fallbackSearchPaths();
    fs::create_directories(scratch / "no-icons");
    QIcon::setThemeSearchPaths({QString::fromStdString(scratch / "no-icons")});
    QIcon::setFallbackSearchPaths({});
    ScopedEnv dataDirs("XDG_DATA_DIRS", scratch / "no-icons");

    const std::string photo = scratch / "photo.jpg";
    ASSERT_EQ(RunCommand({"convert", "-size", "320x240", "gradient:#208040-#d0d0ff", photo}).status, 0);
    const std::string files = scratch / "files";
    fs::create_directories(files);
    ScratchFolder::WriteFile(files + "/notes.jpg", "A text file with a picture's name.\n");
    ScratchFolder::WriteFile(files + "/empty.jpg", "");
    // A TIFF whose only strip lies past the end of the file.
    ScratchFolder::WriteFile(files + "/cut.tif", std::string("II*\0\x08\0\0\0", 8));

    ProgramSession session(scratch / "session");
    ASSERT_TRUE(session.Start());
    ASSERT_TRUE(session.OpenFile(photo));
    session.ClickEditorTab(APhotoImgPane::kImageTab);
    auto* editor = dynamic_cast<CImageAnoEditor*>(session.ImgPane().GetEditor(APhotoImgPane::kImageTab));
    ASSERT_NE(editor, nullptr);
    editor->SetCurrentFolder(files);
    ProgramSession::Pump(100);
    CFileListCtrl* list = editor->GetFileList();
    for (const char* name : {"notes.jpg", "empty.jpg", "cut.tif"}) {
        SCOPED_TRACE(name);
        const auto found = list->findItems(QString::fromUtf8(name), Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        const QPoint at = list->viewport()->mapToGlobal(list->visualItemRect(found[0]).center());
        ASSERT_NO_FATAL_FAILURE(ClickScreenAt(at));
        ASSERT_TRUE(WaitUntil([&] { return editor->GetSelectedFile() == files + "/" + name; }, 5000));
        ProgramSession::Pump(200);
        ASSERT_TRUE(editor->GetPreview().IsValid());
        SaveScreenScreenshot(&session.Frame(), std::string("preview_") + name);
        EXPECT_GT(InkInPreview(editor), 40);
    }
    EXPECT_TRUE(session.messages.empty());
    session.Quit();
    QIcon::setThemeSearchPaths(searchPaths);
    QIcon::setFallbackSearchPaths(fallbackPaths);
}

} // namespace
