// The annotation view inside the program's application, with the installed importers and the
// real panes: pictures opened with their EXIF data, annotations added where the outline says,
// the commands offered to the panes first, a second picture beside the first and its undo,
// turns, paste, drops, the splitter's rule, documents saved and opened again, colour matching and
// documents whose picture is damaged.
#include "ui/view/tests/ViewTestSupport.h"

#include "core/AppSettings.h"
#include "core/app/APhotoDoc.h"
#include "core/format/APhotoContent.h"
#include "media/color/ColorSettings.h"
#include "media/color/tests/DeviceMatchingSettings.h"
#include "media/image/Dib.h"
#include "media/util/ProfileSettings.h"
#include "platform/gui/Clipboard.h"
#include "platform/gui/CommandIds.h"
#include "platform/gui/FileDialog.h"
#include "platform/gui/FontDialog.h"
#include "platform/gui/FrameWnd.h"
#include "platform/gui/Printing.h"
#include "platform/gui/Resources.h"
#include "controls/imagectrl/ImageCtrl.h"
#include "platform/system/testsupport/RunCommand.h"
#include "ui/color/ColorMatchDlog.h"
#include "ui/color/ColorMatchingLayer.h"
#include "ui/editors/AnoEditor.h"
#include "ui/editors/TextAnoEditor.h"
#include "ui/panes/APhotoCommentPane.h"
#include "ui/panes/APhotoImgPane.h"
#include "ui/panes/APhotoTree.h"
#include "ui/panes/DroppedFiles.h"
#include "ui/panes/PaneCommands.h"
#include "ui/print/APhotoPrintDlog.h"
#include "ui/view/APhotoView.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// The authoring program's colour matching, installed as VelostraPI installs it.
const ColorMatchingScope g_colorMatching;

constexpr const char* kUnsupportedSize = "サポート範囲外の画像サイズです";

class APhotoViewTest : public ViewTest {
protected:
    // Adds a text annotation through the text editor and the add command; the area is drawn
    // first when given.
    void AddText(const std::string& text, const RECT* area = nullptr)
    {
        ImgPane().SelectEditor(APhotoImgPane::kTextTab);
        if (area)
            ImgPane().SetSingleArea(CAnoArea(*area, kAnoShapeRect));
        Type(text);
        ASSERT_TRUE(Run(ID_ADDANNOTATION)) << text;
    }
    // Types the text into the text editor.
    void Type(const std::string& text)
    {
        auto* editor = dynamic_cast<CTextAnoEditor*>(ImgPane().GetEditor(APhotoImgPane::kTextTab));
        ASSERT_NE(editor, nullptr);
        editor->GetEdit()->setPlainText(QString::fromStdString(text));
        Pump();
    }
    std::vector<CAnoArea> Areas()
    {
        std::vector<CAnoArea> areas;
        CommentPane().SaveAreas(areas);
        return areas;
    }
    // Drops the files as a file manager does (file URLs, in that order).
    void Drop(const std::vector<std::string>& paths)
    {
        QMimeData data;
        QList<QUrl> urls;
        for (const std::string& path : paths)
            urls.push_back(QUrl::fromLocalFile(QString::fromStdString(path)));
        data.setUrls(urls);
        View().OpenDroppedFiles(CountDroppedFiles(&data));
    }
    const CAnoEntry& EntryAt(int index) { return CommentPane().GetTree()->GetItem(index).entry; }
    // Drags a top-level row onto another with the mouse, as a user reorders the outline.
    void DragRow(int from, int onto)
    {
        Frame().show();
        Pump();
        CAPhotoTree* tree = CommentPane().GetTree();
        auto centre = [tree](int row) {
            const RECT r = tree->GetTextRect(row);
            return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        };
        QTest::mousePress(tree->viewport(), Qt::LeftButton, {}, centre(from));
        QTest::mouseMove(tree->viewport(), centre(onto));
        QTest::mouseRelease(tree->viewport(), Qt::LeftButton, {}, centre(onto));
        Pump();
    }
    SIZE PictureSize() { return View().GetMainImage().GetSize(); }
    // Puts a picture of one colour on the clipboard, as another program copies one.
    static void CopyPicture(int width, int height, const QColor& color)
    {
        QImage picture(width, height, QImage::Format_RGB32);
        picture.fill(color);
        auto* data = new QMimeData;
        data->setImageData(picture);
        QApplication::clipboard()->setMimeData(data);
    }
};

TEST_F(APhotoViewTest, APictureOpensWithItsExifDataReadyToAnnotate)
{
    const std::string photo = MakeJpeg(m_scratch / "photo.jpg", 640, 480, "VX-100");
    ASSERT_TRUE(Open(photo));
    const CAPhotoContent& content = Doc().GetContent();
    EXPECT_EQ(content.GetMainImage().GetImageType(), kImageTypeBgr24);
    EXPECT_EQ(content.GetMainImage().GetStorageMode(), kStorageMapping);
    EXPECT_EQ(PictureSize().cx, 640);
    EXPECT_EQ(PictureSize().cy, 480);
    EXPECT_EQ(content.GetModelText(), "VX-100");
    EXPECT_EQ(content.GetFileType(), 0);
    EXPECT_GT(content.GetExifData().CountEntries(), 0u);
    EXPECT_EQ(View().GetTitleText(), "photo");
    EXPECT_EQ(Doc().GetImageState(), 1);
    EXPECT_TRUE(Doc().IsModified());
    EXPECT_EQ(ImgPane().GetImage(), &View().GetScreenBitmap());
    EXPECT_TRUE(CommentPane().IsContentLoaded());
    CCmdUI size(32790);
    size.DoUpdate(&Frame(), false);
    EXPECT_EQ(size.m_text, "640 x 480");
    // Ready: the tools, the add command once there is text, save.
    EXPECT_TRUE(Enabled(ID_FILE_SAVE));
    EXPECT_TRUE(Enabled(258));
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(APhotoViewTest, AnnotationsGoBelowTheCheckedEntry)
{
    ASSERT_TRUE(Open(MakeJpeg(m_scratch / "p.jpg", 320, 240)));
    const RECT top{0, 0, 320, 240};
    AddText("top", &top);
    ASSERT_EQ(CommentPane().GetItemCount(), 1);
    EXPECT_EQ(EntryAt(1).GetItem().GetArea().GetRect(), top);
    EXPECT_EQ(EntryAt(1).GetItem().GetText(), "top");
    EXPECT_EQ(EntryAt(1).GetLevel(), 0);
    EXPECT_TRUE(Doc().IsModified());

    // With the first entry checked the next one is its child.
    CommentPane().GetTree()->SetCheckState(1, 1, false);
    const RECT area{10, 20, 110, 90};
    AddText("child", &area);
    ASSERT_EQ(CommentPane().GetItemCount(), 2);
    EXPECT_EQ(EntryAt(2).GetLevel(), 1);
    EXPECT_EQ(EntryAt(2).GetItem().GetArea().GetRect(), area);
    // The editor starts empty again; nothing was asked.
    auto* editor = dynamic_cast<CTextAnoEditor*>(ImgPane().GetEditor(APhotoImgPane::kTextTab));
    EXPECT_TRUE(editor->GetEdit()->toPlainText().isEmpty());
    EXPECT_TRUE(m_messages.empty());

    // Only annotations of the three kinds enter the outline.
    CAnoItem unknown(7, "me", CAnoItem::GetLocalTime(), CAnoArea(area, kAnoShapeRect));
    View().InsertAnnotation(unknown);
    EXPECT_EQ(CommentPane().GetItemCount(), 2);
}

TEST_F(APhotoViewTest, EditCommandsAreOfferedToTheCommentPaneFirst)
{
    ASSERT_TRUE(Open(MakeJpeg(m_scratch / "p.jpg", 200, 150)));
    Frame().show();
    QApplication::setActiveWindow(&Frame());
    QApplication::clipboard()->clear();
    // The focus in the title edit with a selection: copy is the edit's.
    auto* title = CommentPane().findChild<QLineEdit*>();
    ASSERT_NE(title, nullptr);
    title->setFocus();
    title->selectAll();
    Pump();
    ASSERT_TRUE(Run(ID_EDIT_COPY));
    EXPECT_EQ(QApplication::clipboard()->text(), "p");
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_DIB));

    // Elsewhere the view copies the picture, cut to the drawn area.
    Frame().setFocus();
    Pump();
    ImgPane().SetSingleArea(CAnoArea(RECT{20, 30, 70, 60}, kAnoShapeRect));
    ASSERT_TRUE(Run(ID_EDIT_COPY));
    const QImage copied = GetMimeImage(GetClipboardMimeData());
    EXPECT_EQ(copied.size(), QSize(50, 30));
    ImgPane().SetSingleArea(CAnoArea());
    ASSERT_TRUE(Run(ID_EDIT_COPY));
    EXPECT_EQ(GetMimeImage(GetClipboardMimeData()).size(), QSize(200, 150));
}

TEST_F(APhotoViewTest, ASecondPictureSitsBesideTheFirstAndUndoTogglesBetweenThem)
{
    ASSERT_TRUE(Open(MakeJpeg(m_scratch / "first.jpg", 2000, 1500)));
    const RECT area{100, 100, 300, 200};
    AddText("a", &area);
    const std::string second = MakeJpeg(m_scratch / "second.jpg", 2000, 1000);
    ASSERT_TRUE(Template().AddParentImageFile(second));
    Pump();
    EXPECT_EQ(Doc().GetImageState(), 2);
    // a = 2000, T = 4200 > 3840: both shrink by 3840 / 4200.
    EXPECT_EQ(PictureSize().cx, 2 * 1828 + 182);
    EXPECT_EQ(PictureSize().cy, 1371);
    EXPECT_EQ(Areas()[0].GetRect(), (RECT{91, 91, 273, 182}));
    EXPECT_TRUE(View().HasUndoImage());
    EXPECT_TRUE(Enabled(ID_EDIT_UNDO));

    // Each undo after a save changes the document again: the exit and a close ask about it.
    Doc().SetModifiedFlag(false);
    ASSERT_TRUE(Run(ID_EDIT_UNDO));
    EXPECT_EQ(Doc().GetImageState(), 1);
    EXPECT_EQ(PictureSize().cx, 2000);
    EXPECT_EQ(Areas()[0].GetRect(), area);
    EXPECT_TRUE(Doc().IsModified());
    Doc().SetModifiedFlag(false);
    ASSERT_TRUE(Run(ID_EDIT_UNDO));
    EXPECT_EQ(Doc().GetImageState(), 2);
    EXPECT_EQ(PictureSize().cx, 3838);
    EXPECT_EQ(Areas()[0].GetRect(), (RECT{91, 91, 273, 182}));
    EXPECT_TRUE(Doc().IsModified());
}

// The title's undo, which the comment pane takes, changes a saved document too; a read-only
// document is never marked changed, whatever its undo gives back.
TEST_F(APhotoViewTest, UndosAfterASaveMarkTheDocumentChangedUnlessItIsReadOnly)
{
    ASSERT_TRUE(Open(MakeJpeg(m_scratch / "p.jpg", 400, 300)));
    Frame().show();
    QApplication::setActiveWindow(&Frame());
    auto* title = CommentPane().findChild<QLineEdit*>();
    ASSERT_NE(title, nullptr);
    title->setFocus();
    title->end(false);
    QTest::keyClicks(title, "x");
    Pump();
    Doc().SetModifiedFlag(false);
    ASSERT_TRUE(Run(ID_EDIT_UNDO));
    EXPECT_EQ(title->text(), "p");
    EXPECT_TRUE(Doc().IsModified());

    ASSERT_TRUE(Template().AddParentImageFile(MakeJpeg(m_scratch / "q.jpg", 300, 300)));
    Pump();
    ASSERT_TRUE(View().HasUndoImage());
    Doc().SetModifiedFlag(false);
    Doc().SetReadOnly(true);
    Frame().setFocus();
    Pump();
    Run(ID_EDIT_UNDO);
    EXPECT_FALSE(Doc().IsModified());
    Doc().SetReadOnly(false);
}

// Every change of the outline or the picture ends the undo of a picture step: an undo would
// give the entries areas by position that are no longer theirs, or unturned ones.
TEST_F(APhotoViewTest, OutlineChangesTurnsAndPastesEndTheUndo)
{
    const std::string first = MakeJpeg(m_scratch / "first.jpg", 400, 300);
    const std::string second = MakeJpeg(m_scratch / "second.jpg", 300, 300);
    const RECT a{10, 10, 50, 50}, b{60, 60, 90, 90};
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"add", [&] { AddText("c", &a); }},
        {"delete",
         [&] {
             CommentPane().GetTree()->SetCheckState(1, 1, false);
             Run(ID_DELETEANNOTATION);
         }},
        {"reorder",
         [&] {
             DragRow(2, 1);
             ASSERT_EQ(EntryAt(1).GetItem().GetText(), "b");
         }},
        {"turn", [&] { Run(252); }},
        {"area drawn",
         [&] {
             CommentPane().GetTree()->SetCurrent(1, true);
             ImgPane().SetSingleArea(CAnoArea(RECT{5, 5, 25, 25}, kAnoShapeRect));
             NMIMAGECTRL notice;
             notice.hdr.idFrom = CAPhotoView::kImageCtrlId;
             notice.hdr.code = ICN_AREACHANGED;
             View().SendMessage(WM_NOTIFY, notice.hdr.idFrom, reinterpret_cast<LPARAM>(&notice.hdr));
         }},
        // The pasted picture starts a new document: an undo would bring back the old one's picture.
        {"paste",
         [&] {
             CopyPicture(120, 90, QColor(10, 200, 30));
             Frame().setFocus();
             m_answer = IDNO; // the changes are not saved
             Run(ID_EDIT_PASTE);
             m_answer = IDOK;
             ASSERT_EQ(PictureSize().cx, 120);
         }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(Open(first));
        AddText("a", &a);
        AddText("b", &b);
        ASSERT_TRUE(Template().AddParentImageFile(second));
        Pump();
        ASSERT_TRUE(View().HasUndoImage());
        change();
        Pump();
        EXPECT_FALSE(View().HasUndoImage());
        EXPECT_FALSE(Enabled(ID_EDIT_UNDO));
        Doc().SetModifiedFlag(false);
    }
    // A text edited in place leaves the areas as the undo knows them.
    ASSERT_TRUE(Open(first));
    AddText("a", &a);
    ASSERT_TRUE(Template().AddParentImageFile(second));
    Pump();
    ASSERT_TRUE(View().HasUndoImage());
    View().SendMessage(WM_COMMAND, ID_COMMENTCHANGED, 0);
    EXPECT_TRUE(View().HasUndoImage());
}

TEST_F(APhotoViewTest, TurningMarksTheDocumentChangedAndTurnsPictureAndAreas)
{
    ASSERT_TRUE(Open(MakeJpeg(m_scratch / "p.jpg", 400, 300)));
    const RECT area{10, 20, 110, 70};
    AddText("a", &area);
    Doc().SetModifiedFlag(false);
    ASSERT_TRUE(Run(252));
    EXPECT_TRUE(Doc().IsModified());
    EXPECT_EQ(View().GetRotation(), 90);
    EXPECT_EQ(PictureSize().cx, 300);
    EXPECT_EQ(PictureSize().cy, 400);
    EXPECT_EQ(View().GetScreenBitmap().GetSize().cx, 300);
    // Turned right about the picture's centre and moved into the turned picture.
    EXPECT_EQ(Areas()[0].GetRect(), (RECT{230, 10, 280, 110}));
    ASSERT_TRUE(Run(253));
    EXPECT_EQ(View().GetRotation(), 0);
    EXPECT_EQ(Areas()[0].GetRect(), area);
}

TEST_F(APhotoViewTest, APastedPictureStartsANewDocument)
{
    ASSERT_TRUE(Open(MakeJpeg(m_scratch / "p.jpg", 100, 80)));
    const RECT area{1, 1, 20, 20};
    AddText("old", &area);
    Doc().SetModifiedFlag(false);
    m_messages.clear();
    CopyPicture(120, 90, QColor(10, 200, 30));
    Frame().setFocus();
    Pump();
    ASSERT_TRUE(Enabled(ID_EDIT_PASTE));
    ASSERT_TRUE(Run(ID_EDIT_PASTE));
    EXPECT_EQ(PictureSize().cx, 120);
    EXPECT_EQ(PictureSize().cy, 90);
    EXPECT_EQ(View().GetScreenBitmap().GetPixel(5, 5), RGB(10, 200, 30));
    EXPECT_EQ(CommentPane().GetItemCount(), 0);
    EXPECT_EQ(View().GetTitleText(), "ANO");
    EXPECT_EQ(Doc().GetTitle(), "ANO");
    EXPECT_EQ(Doc().GetImageState(), 1);
    EXPECT_TRUE(Doc().IsModified());
    EXPECT_TRUE(Doc().GetPathName().empty());
    EXPECT_TRUE(m_messages.empty());

    // A picture out of the size limits is refused with the size message.
    CopyPicture(4, 4, Qt::white);
    ASSERT_TRUE(Run(ID_EDIT_PASTE));
    EXPECT_EQ(m_messages, std::vector<std::string>{kUnsupportedSize});
    EXPECT_EQ(PictureSize().cx, 120);
}

TEST_F(APhotoViewTest, DropsOpenOnlyTheFilesThatCountInTheirOrder)
{
    const std::string a = MakeJpeg(m_scratch / "a.jpg", 300, 200);
    const std::string b = MakeJpeg(m_scratch / "b.jpg", 200, 200);
    const std::string notes = m_scratch / "notes.txt";
    ScratchFolder::WriteFile(notes, "text");
    const std::string broken = m_scratch / "broken.jpg";
    ScratchFolder::WriteFile(broken, "not a picture");
    // A document to drop.
    ASSERT_TRUE(Open(a));
    const std::string doc = m_scratch / "doc.pvx";
    ASSERT_TRUE(Doc().DoSave(doc));

    struct Case {
        const char* name;
        std::string start;      // opened first
        bool startComposed;     // b added beside it before the drop
        std::vector<std::string> drop;
        std::string openedPath; // the document's path afterwards ("" for a picture)
        int imageState;
        int width;
    };
    const Case cases[] = {
        {"a name that counts as nothing is passed over", a, false, {notes, doc}, doc, 1, 300},
        {"one picture on a composed picture opens", doc, true, {b}, "", 1, 200},
        {"one picture on a picture goes beside it", a, false, {b}, "", 2, 2 * 300 + 30},
        {"a document and a picture together do nothing", a, false, {doc, b}, "", 1, 300},
        {"three pictures do nothing", a, false, {a, b, a}, "", 1, 300},
        {"two pictures open side by side", doc, false, {b, a}, "", 2, 2 * 300 + 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Open(c.start));
        if (c.startComposed) {
            ASSERT_TRUE(Template().AddParentImageFile(b));
        }
        Doc().SetModifiedFlag(false);
        Drop(c.drop);
        Pump();
        Doc().SetModifiedFlag(false);
        EXPECT_EQ(Doc().GetPathName(), c.openedPath);
        EXPECT_EQ(Doc().GetImageState(), c.imageState);
        EXPECT_EQ(PictureSize().cx, c.width);
    }
    // When the first of two pictures does not open, the second is not added to anything.
    m_messages.clear();
    Drop({broken, b});
    Pump();
    EXPECT_EQ(m_messages.size(), 1u); // the failed open only
    EXPECT_FALSE(View().GetMainImage().IsValid());
    EXPECT_EQ(Doc().GetImageState(), 0);
}

TEST_F(APhotoViewTest, TheCommentPaneKeepsItsWidthAndTheImagePaneWidthIsKept)
{
    WriteSettingInt(7, CAPhotoView::kPaneWidthSetting, 520);
    // A view made now reads the width.
    CFrameWnd frame;
    auto* view = new CAPhotoView(&frame);
    frame.setCentralWidget(view);
    frame.resize(1000, 600);
    view->CreatePanes(false);
    frame.show();
    Pump();
    CSplitter* splitter = view->GetSplitter();
    EXPECT_EQ(splitter->GetIdealSize(0), 520);
    const int minimum = view->GetCommentPane()->GetMinimumSize().width();
    // Narrower than both need: the image pane gives way, down to its smallest.
    frame.resize(520 + minimum - 100, 600);
    Pump();
    EXPECT_EQ(splitter->GetIdealSize(0), std::max(160, splitter->width() - 2 * CSplitter::kBorder - CSplitter::kGap - minimum));
    int current = 0, min = 0;
    splitter->GetColumnInfo(1, current, min);
    EXPECT_GE(current, minimum);
    frame.resize(200, 600);
    Pump();
    EXPECT_EQ(splitter->GetIdealSize(0), 160);
    splitter->SetColumnInfo(0, 333, 0);
    frame.resize(1200, 600);
    Pump();
    delete view;
    EXPECT_EQ(ReadSettingInt(7, CAPhotoView::kPaneWidthSetting, 0), 333);
}

TEST_F(APhotoViewTest, ADocumentSavedAndOpenedAgainKeepsTitleOutlineAndReadOnlyState)
{
    ASSERT_TRUE(Open(MakeJpeg(m_scratch / "p.jpg", 320, 240)));
    const RECT area{1, 2, 30, 40};
    AddText("first", &area);
    CommentPane().GetTree()->SetCheckState(1, 1, false);
    AddText("second", &area);
    View().SetTitleText("旅行");
    const std::string path = m_scratch / "saved.pvx";
    ASSERT_TRUE(Doc().DoSave(path));
    EXPECT_FALSE(Doc().IsModified());

    ASSERT_TRUE(Open(MakeJpeg(m_scratch / "other.jpg", 64, 64)));
    Doc().SetModifiedFlag(false);
    ASSERT_TRUE(Open(path));
    EXPECT_EQ(View().GetTitleText(), "旅行");
    ASSERT_EQ(CommentPane().GetItemCount(), 2);
    EXPECT_EQ(EntryAt(1).GetItem().GetText(), "first");
    EXPECT_EQ(EntryAt(2).GetLevel(), 1);
    EXPECT_EQ(PictureSize().cx, 320);
    EXPECT_FALSE(Doc().IsModified());
    EXPECT_TRUE(Enabled(ID_FILE_SAVE));

    // Stored read-only, it opens so: no saving, no new annotations, no export.
    Doc().GetContent().SetReadOnly(true);
    ASSERT_TRUE(Doc().OnSaveDocument(path));
    Doc().GetContent().SetReadOnly(false);
    ASSERT_TRUE(Open(path));
    EXPECT_TRUE(CommentPane().IsOpenReadOnly());
    EXPECT_FALSE(Enabled(ID_FILE_SAVE));
    Type("x");
    ImgPane().SetSingleArea(CAnoArea(area, kAnoShapeRect));
    EXPECT_FALSE(Enabled(ID_ADDANNOTATION));
    // A picture opened after it is the user's again.
    ASSERT_TRUE(Open(MakeJpeg(m_scratch / "new.jpg", 64, 64)));
    EXPECT_FALSE(CommentPane().IsOpenReadOnly());
    EXPECT_TRUE(Enabled(ID_FILE_SAVE));
}

// A document whose picture is cut short, stored but not decodable, or of a size outside the
// program's limits, opens without it and with what could be read behind it; the user is told
// once, after the open. Cut short, it is read-only and says the rest could not be read.
TEST_F(APhotoViewTest, ADocumentWhosePictureIsDamagedOpensWithoutItAndSaysSoOnce)
{
    const std::string fixtures = PVX_FIXTURES_DIR;
    const struct {
        const char* file;
        int annotations;
        bool cutShort;
    } cases[] = {{"/broken/pvx-cut-inside-main-jpeg.pvx", 0, true},
                 {"/broken/pvx-main-jpeg-undecodable.pvx", 1, false},
                 {"/broken/pvx-pictures-outside-limits.pvx", 2, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        m_messages.clear();
        const std::string path = fixtures + c.file;
        ASSERT_TRUE(Open(path));
        const std::string told = c.cutShort ? LoadStringResource(6298) : "ファイルを開けません";
        EXPECT_EQ(m_messages, std::vector<std::string>{told});
        EXPECT_EQ(Doc().GetPathName(), path);
        EXPECT_FALSE(View().GetMainImage().IsValid());
        EXPECT_EQ(CommentPane().GetItemCount(), c.annotations);
        EXPECT_EQ(CommentPane().IsOpenReadOnly(), c.cutShort);
        Pump();
        EXPECT_EQ(m_messages.size(), 1u);
    }
    // Replaced before the message could show: the next document is whole and says nothing.
    m_messages.clear();
    ASSERT_NE(Template().OpenDocumentFile(fixtures + "/broken/pvx-cut-inside-main-jpeg.pvx"), nullptr);
    ASSERT_TRUE(Open(fixtures + "/pvx/v1.51.pvx"));
    EXPECT_TRUE(m_messages.empty());
    EXPECT_TRUE(View().GetMainImage().IsValid());
}

TEST_F(APhotoViewTest, PrintAndSavePrintScreenRunThroughThePreviewOnTheViewsPages)
{
    ASSERT_TRUE(Open(MakeJpeg(m_scratch / "p.jpg", 400, 300)));
    const RECT area{20, 20, 200, 150};
    AddText("港の夕焼け", &area);
    View().SetTitleText("旅の写真");
    const std::string pdf = m_scratch / "printed.pdf";
    const PrinterFactory previous = SetPrinterFactory([&](bool) {
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(QString::fromStdString(pdf));
        printer->setResolution(150);
        return printer;
    });
    // The preview's action button ends it with OK; the print job follows as a posted command.
    auto pressAction = [] {
        QTimer::singleShot(0, [] {
            if (auto* dialog = dynamic_cast<CAPhotoPrintDlog*>(QApplication::activeModalWidget()))
                dialog->EndDialog(IDOK);
        });
    };
    ASSERT_TRUE(Enabled(ID_FILE_PRINT_PREVIEW));
    pressAction();
    ASSERT_TRUE(Run(ID_FILE_PRINT_PREVIEW));
    Pump();
    ASSERT_TRUE(fs::exists(pdf));
    const std::string text = RunCommand({"pdftotext", "-layout", pdf, "-"}).output;
    EXPECT_NE(text.find("旅の写真"), std::string::npos) << text;
    EXPECT_NE(text.find("港の夕焼け"), std::string::npos) << text;
    EXPECT_FALSE(View().GetDisplayImage().GetWidth() == 0);
    // The 150-dpi job's resolution does not stay in the style.
    EXPECT_EQ(View().GetTextStyle().m_size, CAnoTextStyle::kBaseSize);

    // Save mode: the page shown goes to the file the user names.
    const std::string saved = m_scratch / "page.pdf";
    const FileDialogService files = SetFileDialogService([&](const FileDialogRequest&) { return saved; });
    pressAction();
    ASSERT_TRUE(Run(ID_SAVEPRINTSCREEN));
    EXPECT_TRUE(fs::exists(saved));
    SetFileDialogService(files);
    SetPrinterFactory(previous);
}

TEST_F(APhotoViewTest, TheFontCommandGivesTheCurrentAnnotationTheChosenFont)
{
    ASSERT_TRUE(Open(MakeJpeg(m_scratch / "p.jpg", 200, 100)));
    const RECT area{1, 1, 50, 50};
    AddText("a", &area);
    EXPECT_FALSE(Enabled(202)); // no current entry
    EXPECT_EQ(View().GetCurrentAnnotation(), nullptr);
    CommentPane().GetTree()->SetCurrent(1, true);
    Pump();
    ASSERT_TRUE(Enabled(202));
    ASSERT_NE(View().GetCurrentAnnotation(), nullptr);
    EXPECT_EQ(View().GetCurrentAnnotation()->GetText(), "a");
    Doc().SetModifiedFlag(false);
    const COLORREF before = EntryAt(1).GetItem().GetColor();
    COLORREF offered = kNoColor;
    const FontDialogService previous = SetFontDialogService([&](const FontDialogRequest& r) {
        offered = r.color;
        FontDialogAnswer chosen{r.font, RGB(0, 128, 255)};
        chosen.font.lfHeight = -30;
        chosen.font.lfWeight = 700;
        return std::optional<FontDialogAnswer>(chosen);
    });
    ASSERT_TRUE(Run(202));
    SetFontDialogService(previous);
    // The question offers the annotation's colour, and both answers are stored.
    EXPECT_EQ(offered, before);
    EXPECT_EQ(EntryAt(1).GetItem().GetFont().lfHeight, -30);
    EXPECT_EQ(EntryAt(1).GetItem().GetFont().lfWeight, 700);
    EXPECT_EQ(EntryAt(1).GetItem().GetColor(), RGB(0, 128, 255));
    EXPECT_TRUE(Doc().IsModified());
}

TEST_F(APhotoViewTest, InputMatchingGivesTheScreenPictureAndTheColourCommandRemakesIt)
{
    // The sum of a row's bytes: enough to tell a matched picture from the stored one.
    auto rowSum = [](const CImageBuffer& picture, int y) {
        long sum = 0;
        const uint8_t* row = picture.GetRowPointer(y);
        for (int x = 0; x < 3 * picture.GetWidth(); ++x)
            sum += row[x];
        return sum;
    };
    struct Restore {
        ~Restore() { SetColorSettings(ColorSettings{}); }
    } restore;
    ColorSettings matching;
    matching.master = 1;
    matching.colorSpaceKind = 7; // into AdobeRGB: every saturated colour moves
    SetColorSettings(matching);
    ASSERT_TRUE(Open(MakeJpeg(m_scratch / "p.jpg", 200, 100)));
    const CImageBuffer& stored = Doc().GetContent().GetMainImage();
    ASSERT_TRUE(View().GetMainImage().IsValid());
    // Shown and copied is the matched copy; the document keeps the picture as read.
    EXPECT_NE(&View().GetMainImage(), &stored);
    EXPECT_NE(rowSum(View().GetMainImage(), 50), rowSum(stored, 50));

    // The colour settings change (as the colour dialog reports with 229): matching off, the
    // stored picture is shown again.
    SetColorSettings(ColorSettings{});
    ASSERT_TRUE(Run(229));
    EXPECT_EQ(&View().GetMainImage(), &stored);
    EXPECT_EQ(PictureSize().cx, 200);
}

TEST_F(APhotoViewTest, TheColourMatchingCommandStoresTheSettingsAndShowsThePictureMatchedOrNot)
{
    struct Restore {
        ~Restore() { SetColorSettings(ColorSettings{}); }
    } restore;
    SetColorSettings(ColorSettings{});
    ASSERT_TRUE(Open(MakeJpeg(m_scratch / "p.jpg", 200, 100)));
    const CImageBuffer& stored = Doc().GetContent().GetMainImage();
    auto shown = [this] {
        const CDib& bitmap = View().GetScreenBitmap();
        return std::vector<uint8_t>(bitmap.GetBits(), bitmap.GetBits() + bitmap.GetBitsSize());
    };
    const std::vector<uint8_t> unmatched = shown();
    // The user switches matching on or off, picks AdobeRGB and presses OK in the modal dialog.
    auto answer = [](bool master) {
        QTimer::singleShot(0, [master] {
            auto* dialog = dynamic_cast<CColorMatchDlog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            if (dialog->IsDlgButtonChecked(IDC_CM_MASTER) != master)
                QTest::mouseClick(dialog->GetDlgItem(IDC_CM_MASTER), Qt::LeftButton);
            if (master)
                qobject_cast<QComboBox*>(dialog->GetDlgItem(IDC_CM_SPACE))->setCurrentIndex(2);
            QTest::mouseClick(dialog->GetDlgItem(IDOK), Qt::LeftButton);
        });
    };
    ASSERT_TRUE(Enabled(352));
    answer(true);
    ASSERT_TRUE(Run(352));
    Pump();
    ColorSettings settings;
    GetColorSettings(settings);
    EXPECT_EQ(settings.master, 1);
    EXPECT_EQ(settings.colorSpaceKind, 7);
    EXPECT_NE(&View().GetMainImage(), &stored);
    EXPECT_EQ(ImgPane().GetImage(), &View().GetScreenBitmap());
    EXPECT_TRUE(shown() != unmatched);

    answer(false);
    ASSERT_TRUE(Run(352));
    Pump();
    GetColorSettings(settings);
    EXPECT_EQ(settings.master, 0);
    EXPECT_EQ(&View().GetMainImage(), &stored);
    EXPECT_TRUE(shown() == unmatched);
    EXPECT_TRUE(m_messages.empty());
}

// The pixels of a picture, row by row from the top, without the padding.
std::vector<uint8_t> PixelsOf(const CImageBuffer& picture)
{
    std::vector<uint8_t> pixels;
    for (int y = 0; y < picture.GetHeight(); ++y) {
        const uint8_t* row = picture.GetRowPointer(y);
        pixels.insert(pixels.end(), row, row + 3 * picture.GetWidth());
    }
    return pixels;
}

std::vector<uint8_t> PixelsOf(const CDib& bitmap)
{
    std::vector<uint8_t> pixels;
    for (int y = 0; y < bitmap.GetSize().cy; ++y)
        pixels.insert(pixels.end(), bitmap.GetRow(y), bitmap.GetRow(y) + 3 * bitmap.GetSize().cx);
    return pixels;
}

// The screen bitmap shows the picture through the picture's own pages. Display and input
// matching change only what is shown: a document saved with them on stores the same picture as
// one saved with them off, and a turn reaches the stored picture as the picture turned by 90
// degrees, matching on or off.
TEST_F(APhotoViewTest, MatchingNeverReachesASavedPictureWhileATurnDoes)
{
    const std::string photo = MakeJpeg(m_scratch / "p.jpg", 96, 64);
    struct Saved {
        std::string plain, turned;
    };
    auto openSaveTurnSave = [&](const std::string& name) {
        Saved saved{m_scratch / (name + ".pvx"), m_scratch / (name + "-turned.pvx")};
        Doc().SetModifiedFlag(false);
        EXPECT_TRUE(Open(photo));
        const CImageBuffer& stored = Doc().GetContent().GetMainImage();
        CImageBuffer turned(stored);
        turned.Rotate(90);
        EXPECT_TRUE(Doc().DoSave(saved.plain));
        EXPECT_TRUE(Run(252));
        // In memory the picture is turned by the picture's own turn, nothing else.
        EXPECT_EQ(PixelsOf(Doc().GetContent().GetMainImage()), PixelsOf(turned));
        EXPECT_TRUE(Doc().DoSave(saved.turned));
        return saved;
    };
    auto storedPicture = [&](const std::string& path) {
        Doc().SetModifiedFlag(false);
        EXPECT_TRUE(Open(path));
        return PixelsOf(Doc().GetContent().GetMainImage());
    };

    SetColorSettings(ColorSettings{});
    ASSERT_TRUE(Open(photo));
    EXPECT_TRUE(View().GetScreenBitmap().IsMappingView());
    EXPECT_EQ(PixelsOf(View().GetScreenBitmap()), PixelsOf(Doc().GetContent().GetMainImage()));
    const Saved plain = openSaveTurnSave("plain");
    const std::vector<uint8_t> plainStored = storedPicture(plain.plain);
    const std::vector<uint8_t> plainTurned = storedPicture(plain.turned);

    ScopedDeviceMatching matching;
    Doc().SetModifiedFlag(false);
    ASSERT_TRUE(Open(photo));
    // Shown matched for the screen, the document's picture as read.
    EXPECT_NE(PixelsOf(View().GetScreenBitmap()), PixelsOf(Doc().GetContent().GetMainImage()));
    const Saved matched = openSaveTurnSave("matched");
    EXPECT_NE(PixelsOf(View().GetScreenBitmap()), PixelsOf(Doc().GetContent().GetMainImage()));
    EXPECT_EQ(View().GetScreenBitmap().GetSize(), (SIZE{64, 96}));
    EXPECT_EQ(storedPicture(matched.plain), plainStored);
    EXPECT_EQ(storedPicture(matched.turned), plainTurned);
    EXPECT_NE(plainStored, plainTurned);
    EXPECT_TRUE(m_messages.empty());
}

// The bitmap the image pane paints keeps the pixels it shows after the picture it shares them
// with is gone: taken by the document's loader, replaced by another picture, closed, turned.
TEST_F(APhotoViewTest, TheShownBitmapStaysWholeWhenItsPictureGoes)
{
    Frame().show();
    CImageCtrl& control = *ImgPane().GetImageCtrl();
    auto paint = [&control] { return control.grab().toImage(); };
    ASSERT_TRUE(Open(MakeJpeg(m_scratch / "p.jpg", 300, 200)));
    const CDib& bitmap = View().GetScreenBitmap();
    ASSERT_TRUE(bitmap.IsMappingView());
    const std::vector<uint8_t> shown = PixelsOf(bitmap);
    const QImage painted = paint();

    // The loader of a document frees the old picture before the view hears of the new one.
    Doc().GetContent().GetMainImage().Free();
    EXPECT_EQ(PixelsOf(bitmap), shown);
    EXPECT_EQ(paint(), painted);

    Doc().SetModifiedFlag(false);
    ASSERT_TRUE(Open(MakeJpeg(m_scratch / "q.jpg", 120, 180)));
    EXPECT_EQ(ImgPane().GetImage(), &bitmap);
    EXPECT_EQ(bitmap.GetSize(), (SIZE{120, 180}));
    paint();
    ASSERT_TRUE(Run(252));
    EXPECT_EQ(bitmap.GetSize(), (SIZE{180, 120}));
    EXPECT_EQ(PixelsOf(bitmap), PixelsOf(Doc().GetContent().GetMainImage()));
    paint();
    Doc().DeleteContents();
    EXPECT_FALSE(bitmap.IsValid());
    paint();
}

// Input and display matching fail apart: a picture whose own profile cannot be used (a display
// profile header with no tags) is still display-matched from the working colour space, and a
// monitor profile that cannot be used still leaves the picture input-matched. A failed matching
// says so once for each picture: opening it, adding a second picture beside it and undoing that
// are each a new picture on which both matchings run again.
TEST_F(APhotoViewTest, EachMatchingFailsOnItsOwnAndIsTriedAgainForEachNewPicture)
{
    struct Restore {
        ~Restore() { SetColorSettings(ColorSettings{}); }
    } restore;
    std::string emptyProfile(132, '\0');
    emptyProfile[3] = char(132);
    emptyProfile.replace(12, 12, "mntrRGB XYZ ");
    emptyProfile.replace(36, 4, "acsp");
    const std::string profileFile = m_scratch / "no-tags.icc";
    std::ofstream(profileFile, std::ios::binary) << emptyProfile;
    const std::string badPhoto = MakeJpeg(m_scratch / "bad-profile.jpg", 200, 100);
    ASSERT_EQ(RunCommand({"exiftool", "-q", "-q", "-overwrite_original", "-ICC_Profile<=" + profileFile, badPhoto}).status, 0);
    const std::string goodPhoto = MakeJpeg(m_scratch / "good.jpg", 200, 100);
    const std::string second = MakeJpeg(m_scratch / "second.jpg", 120, 100);
    const std::string badMonitor = m_scratch / "monitor.icc";
    std::ofstream(badMonitor, std::ios::binary) << std::string(300, '\x11');

    struct Case {
        const char* what;
        std::string photo, monitor;
        bool inputMatched, displayMatched;
    };
    for (const Case& c : {Case{"the picture's own profile is unusable", badPhoto,
                               "/usr/share/color/icc/colord/AppleRGB.icc", false, true},
                          Case{"the monitor profile is unusable", goodPhoto, badMonitor, true, false}}) {
        SCOPED_TRACE(c.what);
        ColorSettings s;
        s.master = s.display = 1;
        s.colorSpaceKind = 7;
        s.displayProfilePath = c.monitor;
        SetColorSettings(s);
        m_messages.clear();
        Doc().SetModifiedFlag(false);
        auto check = [&](const char* step, size_t reports) {
            SCOPED_TRACE(step);
            const CImageBuffer& shown = View().GetMainImage();
            EXPECT_EQ(&shown != &Doc().GetContent().GetMainImage(), c.inputMatched);
            EXPECT_EQ(PixelsOf(View().GetScreenBitmap()) != PixelsOf(shown), c.displayMatched);
            EXPECT_EQ(m_messages, std::vector<std::string>(reports, "カラーマッチング処理に失敗しました"));
        };
        ASSERT_TRUE(Open(c.photo));
        check("opened", 1);
        ASSERT_TRUE(Template().AddParentImageFile(second));
        Pump();
        ASSERT_EQ(Doc().GetImageState(), 2);
        check("second picture added", 2);
        ASSERT_TRUE(Run(ID_EDIT_UNDO));
        ASSERT_EQ(Doc().GetImageState(), 1);
        check("undone", 3);
    }
}

} // namespace
