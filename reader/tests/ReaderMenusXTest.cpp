// The reader's menus and keys on the X server, driven with real input: the recent files in its
// File menu (greyed text while there are none, an entry per document opened, an entry opening
// its document, a vanished file told once and dropped), and its image viewer answering only the
// keys of its own menu: none of the authoring viewer's keys saves, prints or asks for a file.
#include "controls/imagectrl/ImageCtrl.h"
#include "core/format/AnoItem.h"
#include "core/format/APhotoContent.h"
#include "core/app/APhotoDoc.h"
#include "media/image/ImageBuffer.h"
#include "media/image/ImageType.h"
#include "platform/gui/CommandIds.h"
#include "platform/gui/FileDialog.h"
#include "platform/gui/FrameworkStrings.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/Printing.h"
#include "platform/gui/Resources.h"
#include "platform/gui/SoundServerDevices.h"
#include "platform/gui/testmain/TestScreenshots.h"
#include "platform/system/Registry.h"
#include "platform/system/tests/ScratchFolder.h"
#include "reader/ReaderApp.h"
#include "resources/VelostraPI/VelostraPIModule.h"
#include "resources/VelostraReader/ResourceIds.h"
#include "ui/frames/AnoMainFrame.h"
#include "ui/panes/APhotoCommentPane.h"
#include "ui/panes/APhotoTree.h"
#include "ui/program/ProgramWindows.h"
#include "ui/view/APhotoView.h"
#include "ui/viewer/ViewerDoc.h"
#include "ui/viewer/ViewerDocTemplate.h"
#include "ui/viewer/ViewerView.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace fs = std::filesystem;

namespace {

// Every file below the folder with its size and time of change.
std::map<std::string, std::pair<uintmax_t, fs::file_time_type>> Listing(const std::string& folder)
{
    // The map is keyed by path, so comparing two listings with == catches any file that was added,
    // removed, resized or rewritten.
    std::map<std::string, std::pair<uintmax_t, fs::file_time_type>> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        // Only regular files are counted, so a folder created on its own leaves the listing
        // unchanged.
        if (entry.is_regular_file())
            files[entry.path().string()] = {entry.file_size(), entry.last_write_time()};
    }
    return files;
}

// Each test gets a scratch folder and environment variables that point the user and machine
// registries and the XDG folders into it. The message box and file dialog services are swapped for
// recorders, so no real dialog reaches the screen and the tests can assert on what was asked.
class ReaderOnX : public ::testing::Test {
protected:
    // m_scratch is declared before the ScopedEnv members, and members are built in declaration
    // order. That is why these initializers can already use the folder.
    ReaderOnX()
        : m_user(registry::kUserDirVariable, m_scratch / "user"),
          m_machine(registry::kMachineDirVariable, m_scratch / "machine"),
          m_runtime("XDG_RUNTIME_DIR", m_scratch.Path()), m_data("XDG_DATA_HOME", m_scratch / "data")
    {
        // Written to the scratch machine registry before any reader is created.
        registry::WriteString(HKEY_LOCAL_MACHINE, kReaderRegistryKey, "HomePath", std::string(PVX_BINARY_DIR) + "/bin");
        // Each box is recorded by its text and answered IDOK at once, so nothing blocks and tests
        // compare the texts afterwards.
        m_previousMessages = SetMessageBoxService([this](const MessageBoxRequest& r) {
            messages.push_back(r.text);
            return IDOK;
        });
        // Each question is counted and answered from fileAnswers, first in, first out. An empty
        // queue returns nullopt, the same as cancelling the dialog.
        m_previousFiles = SetFileDialogService([this](const FileDialogRequest&) -> std::optional<std::string> {
            ++fileQuestions;
            if (fileAnswers.empty())
                return std::nullopt;
            const std::string path = fileAnswers.front();
            fileAnswers.erase(fileAnswers.begin());
            return path;
        });
        SetProgramLook();
    }
    // Runs only if Start created a reader. The main window is closed first, and the always-false
    // wait pumps events for its full 100 ms before ExitInstance. The recording services are
    // restored only after that, so a box raised during shutdown still goes to the recorders.
    ~ReaderOnX() override
    {
        if (m_reader) {
            m_reader->GetMainWnd()->close();
            WaitUntil([] { return false; }, 100);
            m_reader->ExitInstance();
        }
        SetFileDialogService(m_previousFiles);
        SetMessageBoxService(m_previousMessages);
    }

    // A message document whose second annotation is a picture.
    std::string MakeDocument(const std::string& name)
    {
        // The main image is 320x240. Entry one is a text annotation and entry two is a 200x120
        // picture, so the picture's width alone tells it apart from the main image.
        CAPhotoContent content;
        content.GetMainImage().Create(0, SIZE{320, 240}, kImageTypeBgr24);
        content.GetEntries().emplace_back(0, CAnoItem(kAnoKindText, "a", CAnoItem::GetLocalTime(),
                                                      CAnoArea(RECT{10, 10, 60, 60}, 1)));
        content.GetEntries().back().GetItem().SetTextAnnotation("text");
        CImageBuffer picture;
        picture.Create(0, SIZE{200, 120}, kImageTypeBgr24);
        // Byte 0 of each pixel follows x and byte 1 follows 2*y, which goes up to 238 at y=119 and
        // still fits in a uint8_t. Byte 2 stays at 200, so the picture is never flat.
        for (int y = 0; y < 120; ++y) {
            uint8_t* row = picture.GetRowPointer(y);
            for (int x = 0; x < 200; ++x) {
                row[3 * x] = static_cast<uint8_t>(x);
                row[3 * x + 1] = static_cast<uint8_t>(2 * y);
                row[3 * x + 2] = 200;
            }
        }
        content.GetEntries().emplace_back(0, CAnoItem(kAnoKindImage, "a", CAnoItem::GetLocalTime(),
                                                      CAnoArea(RECT{80, 80, 160, 160}, 1)));
        // EXPECT rather than ASSERT, so a failed write is reported but the document is still saved
        // and returned.
        EXPECT_TRUE(content.GetEntries().back().GetItem().SetImage(m_scratch / "picture.bmp", picture));
        const std::string path = m_scratch / name;
        // The save result is not checked here. A bad file shows up later, when the tests wait for
        // it to open.
        content.SaveToFile(path);
        return path;
    }

    CAnoMainFrame& Start()
    {
        // An empty argument list, so the reader starts with no document open.
        m_reader = std::make_unique<CReaderApp>(VelostraReaderResources(), MakeProgramWindows(ProgramProfile::Reader),
                                                std::vector<std::string>{});
        EXPECT_TRUE(m_reader->InitInstance());
        auto* frame = dynamic_cast<CAnoMainFrame*>(m_reader->GetMainWnd());
        // A fixed place and size, so screenshots and pointer positions repeat from run to run.
        frame->setGeometry(40, 40, 900, 640);
        frame->activateWindow();
        EXPECT_TRUE(WaitUntilShown(frame));
        return *frame;
    }

    // Opens the File menu with the pointer; the popup that came up.
    QMenu* OpenFileMenu(CAnoMainFrame& frame)
    {
        CMenuBar* bar = frame.GetMenuBar();
        // Bar item 0 is the File menu. The centre of its rectangle is mapped to screen
        // coordinates, so a real X pointer click lands on it. For example, left 4 and right 40
        // give x 22.
        const RECT& item = bar->GetItem(0)->m_rect;
        ClickScreenAt(bar->mapToGlobal(QPoint((item.left + item.right) / 2, (item.top + item.bottom) / 2)));
        QMenu* popup = nullptr;
        // Polls until a QMenu is the active popup. If none comes up, popup stays null, and every
        // caller asserts against that.
        WaitUntil([&] { return (popup = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr; });
        // Waits a further 200 ms so the popup has laid out its actions before their geometry is
        // used.
        WaitUntil([] { return false; }, 200);
        return popup;
    }
    // Recent entries are found by the command id kept in each action's data, anywhere from
    // ID_FILE_MRU_FILE1 to ID_FILE_MRU_LAST inclusive. With an empty list, the greyed placeholder
    // is found this way too.
    static std::vector<QAction*> RecentItems(QMenu* menu)
    {
        std::vector<QAction*> items;
        for (QAction* a : menu->actions()) {
            const UINT id = a->data().toUInt();
            if (id >= ID_FILE_MRU_FILE1 && id <= ID_FILE_MRU_LAST)
                items.push_back(a);
        }
        return items;
    }
    static std::string Text(QAction* a) { return a->text().toStdString(); }
    std::string Stored(int n) const
    {
        // Reads the FileN value of the user's Recent File List key. "(none)" stands for a value
        // that is missing, which keeps it apart from one stored as an empty string.
        return registry::ReadString(HKEY_CURRENT_USER, std::string(kReaderRegistryKey) + "\\Recent File List",
                                    "File" + std::to_string(n))
            .value_or("(none)");
    }
    // Null until a document has been opened, which is why the waits test Document() before using
    // it.
    CAPhotoDoc* Document() const { return m_reader->GetPhotoTemplate()->GetPhotoDocument(); }

    ScratchFolder m_scratch;
    ScopedEnv m_user, m_machine, m_runtime, m_data;
    SoundServerDevicesScope m_sound;
    // Declared after m_scratch, so the reader is destroyed before its scratch folder.
    std::unique_ptr<CReaderApp> m_reader;
    std::vector<std::string> messages;
    std::vector<std::string> fileAnswers;
    int fileQuestions = 0;

private:
    MessageBoxService m_previousMessages;
    FileDialogService m_previousFiles;
};

TEST_F(ReaderOnX, RecentFilesFillTheFileMenuAndOpenTheirDocuments)
{
    // Names long enough to be shortened in the menu.
    fs::create_directories(m_scratch / "写真/旅行の記録");
    // The nested folder makes the path long enough for AbbreviatePath to put "/.../" into it. The
    // '&' in the name tests menu escaping.
    const std::string first = MakeDocument("写真/旅行の記録/first & best.pvx");
    const std::string second = MakeDocument("写真/second.pvx");
    CAnoMainFrame& frame = Start();

    // Nothing opened yet: the menu's own text, greyed.
    QMenu* menu = OpenFileMenu(frame);
    ASSERT_NE(menu, nullptr);
    auto items = RecentItems(menu);
    // With nothing opened, the single item found is the greyed placeholder.
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(Text(items[0]), "最近使ったファイル");
    EXPECT_FALSE(items[0]->isEnabled());
    SaveScreenScreenshot(&frame, "reader_recent_none");
    // Waiting for the popup to close makes sure the next key goes to the frame and not to the
    // menu.
    RunXdoTool({"key", "Escape"});
    ASSERT_TRUE(WaitUntil([] { return QApplication::activePopupWidget() == nullptr; }));

    // Two documents opened with Ctrl+O: the newest first, each shortened with its name kept.
    for (const std::string& path : {first, second}) {
        // The answer is queued before Ctrl+O, so the replaced dialog hands this path over.
        fileAnswers.push_back(path);
        RunXdoTool({"key", "ctrl+o"});
        ASSERT_TRUE(WaitUntil([&] { return Document() && Document()->GetPathName() == path; }, 10000)) << path;
    }
    menu = OpenFileMenu(frame);
    ASSERT_NE(menu, nullptr);
    items = RecentItems(menu);
    ASSERT_EQ(items.size(), 2u);
    // The expected texts come from the same AbbreviatePath call with the menu's limit, so the test
    // does not hard-code how paths are shortened.
    std::string shortFirst = CRecentFileList::AbbreviatePath(first, CRecentFileList::kMaxMenuChars);
    EXPECT_NE(shortFirst.find("/.../"), std::string::npos);
    EXPECT_TRUE(shortFirst.ends_with("/first & best.pvx"));
    // Newest first: second was opened last, so it takes "&1 ".
    EXPECT_EQ(Text(items[0]), "&1 " + CRecentFileList::AbbreviatePath(second, CRecentFileList::kMaxMenuChars));
    // The file name's '&' is doubled so the menu shows it as a literal character instead of a
    // mnemonic. replace changes shortFirst itself.
    EXPECT_EQ(Text(items[1]), "&2 " + shortFirst.replace(shortFirst.find('&'), 1, "&&"));
    EXPECT_TRUE(items[0]->isEnabled());
    EXPECT_TRUE(items[1]->isEnabled());
    // The entries stand where the menu resource has the placeholder: between the separators.
    const QList<QAction*> all = menu->actions();
    const auto at = all.indexOf(items[0]);
    ASSERT_GT(at, 0);
    EXPECT_TRUE(all[at - 1]->isSeparator());
    // at + 2, because the two entries take at and at + 1 and the separator follows them.
    EXPECT_TRUE(all[at + 2]->isSeparator());
    SaveScreenScreenshot(&frame, "reader_recent_two");

    // The second entry opens its document, which moves to the top.
    ClickScreenAt(menu->mapToGlobal(menu->actionGeometry(items[1]).center()));
    ASSERT_TRUE(WaitUntil([&] { return Document()->GetPathName() == first; }, 10000));
    // Opening first from entry 2 moves it to the front, giving {first, second}, and the registry
    // values File1 and File2 follow the same order.
    EXPECT_EQ(m_reader->GetRecentFiles(), (std::vector<std::string>{first, second}));
    EXPECT_EQ(Stored(1), first);
    EXPECT_EQ(Stored(2), second);
    EXPECT_TRUE(messages.empty());

    // A file that has gone: the framework's message once, and the entry leaves the list.
    fs::remove(second);
    menu = OpenFileMenu(frame);
    ASSERT_NE(menu, nullptr);
    items = RecentItems(menu);
    ASSERT_EQ(items.size(), 2u);
    ClickScreenAt(menu->mapToGlobal(menu->actionGeometry(items[1]).center()));
    ASSERT_TRUE(WaitUntil([&] { return !messages.empty(); }, 10000));
    // The extra 300 ms gives a second message time to arrive, so the equality below would also
    // catch a duplicate.
    WaitUntil([] { return false; }, 300);
    EXPECT_EQ(messages, std::vector<std::string>{LoadStringResource(AFX_IDP_FAILED_TO_OPEN_DOC)});
    EXPECT_EQ(m_reader->GetRecentFiles(), std::vector<std::string>{first});
    EXPECT_EQ(Stored(1), first);
    // The dropped entry leaves File2 stored as an empty string, not deleted, so Stored returns ""
    // and not "(none)".
    EXPECT_EQ(Stored(2), "");
    menu = OpenFileMenu(frame);
    ASSERT_NE(menu, nullptr);
    items = RecentItems(menu);
    ASSERT_EQ(items.size(), 1u);
    // rfind at position 0 returning 0 checks that the text starts with "&1 ".
    EXPECT_EQ(Text(items[0]).rfind("&1 ", 0), 0u);
    SaveScreenScreenshot(&frame, "reader_recent_one");
    RunXdoTool({"key", "Escape"});
    WaitUntil([] { return QApplication::activePopupWidget() == nullptr; });
}

TEST_F(ReaderOnX, TheViewerAnswersOnlyTheKeysOfItsOwnMenu)
{
    const std::string document = MakeDocument("message.pvx");
    int printers = 0;
    // Counts every printer request and returns no printer, so a print attempt shows up in printers
    // without any dialog.
    const PrinterFactory previousPrinters = SetPrinterFactory([&](bool) -> std::unique_ptr<QPrinter> {
        ++printers;
        return nullptr;
    });
    CAnoMainFrame& frame = Start();
    fileAnswers.push_back(document);
    RunXdoTool({"key", "ctrl+o"});
    ASSERT_TRUE(WaitUntil([&] { return Document() && Document()->GetPathName() == document; }, 10000));
    // Reset after the open, so only questions raised by the viewer's keys are counted.
    fileQuestions = 0;

    // The picture annotation shown in the viewer, as its menu command does.
    auto& view = *dynamic_cast<CAPhotoView*>(frame.GetView());
    view.GetCommentPane()->GetTree()->SetCurrent(2, true);
    // A short pause between selecting the tree entry and running the command.
    WaitUntil([] { return false; }, 100);
    frame.ExecuteCommand(32811);
    auto* viewer = dynamic_cast<CViewerDocTemplate*>(m_reader->GetPhotoTemplate()->GetViewerTemplate());
    ASSERT_TRUE(viewer && viewer->GetOpenFrame());
    CFrameWnd* viewerFrame = viewer->GetOpenFrame();
    viewerFrame->setGeometry(120, 80, 640, 480);
    viewerFrame->activateWindow();
    ASSERT_TRUE(WaitUntilShown(viewerFrame));
    ASSERT_TRUE(WaitUntil([&] { return viewerFrame->isActiveWindow(); }));
    auto* doc = dynamic_cast<CViewerDoc*>(viewerFrame->GetActiveDocument());
    ASSERT_NE(doc, nullptr);
    // A width of 200 shows the viewer holds the picture annotation, not the 320-wide main image.
    ASSERT_EQ(doc->GetMainImage().GetSize().cx, 200);

    // Every key of the authoring viewer's table: those of the reader's menu act, no other does.
    const AccelTableResource* authoring = nullptr;
    // If several tables had id 130, the last one would be used.
    for (const AccelTableResource& table : pvx_res_vpi::Accelerators())
        if (table.id == 130)
            authoring = &table;
    ASSERT_NE(authoring, nullptr);
    const MenuResource* readerMenu = FindMenuResource(130);
    ASSERT_NE(readerMenu, nullptr);
    auto inReaderMenu = [&](UINT id) {
        for (const MenuItemResource& item : readerMenu->items)
            if (item.id == id)
                return true;
        return false;
    };
    // Snapshot taken before any key is sent, so the comparison at the end proves no key wrote a
    // file.
    const auto before = Listing(m_scratch.Path());
    // Cleared so the final copy check cannot pass on an image left from earlier.
    QApplication::clipboard()->clear();
    bool modalSeen = false;
    // Every 20 ms, any modal widget is recorded and closed. A dialog opened by a key therefore
    // cannot stall the loop and is still reported through modalSeen.
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            modalSeen = true;
            modal->close();
        }
    });
    watcher.start(20);
    for (const AccelResource& key : authoring->entries) {
        // The xdotool name is built from the flags and the key. For example, FCONTROL|FSHIFT with
        // key 'S' gives "ctrl+shift+s". Only control and shift are mapped.
        QString name = (key.flags & FCONTROL) ? "ctrl+" : "";
        if (key.flags & FSHIFT)
            name += "shift+";
        name += QChar(char(key.key)).toLower();
        SCOPED_TRACE(name.toStdString());
        auto* viewerView = dynamic_cast<CViewerView*>(viewerFrame->GetActiveView());
        ASSERT_NE(viewerView, nullptr);
        // Read before the key is sent, so the expected angle is relative to the current one.
        const int angle = viewerView->GetAngle();
        ASSERT_TRUE(viewerFrame->isActiveWindow());
        ASSERT_EQ(RunXdoTool({"key", name}), 0);
        WaitUntil([] { return false; }, 300);
        // What the viewer's table makes of the key: nothing, or a command of the reader's menu.
        const Qt::KeyboardModifiers mods = ((key.flags & FCONTROL) ? Qt::ControlModifier : Qt::NoModifier) |
                                           ((key.flags & FSHIFT) ? Qt::ShiftModifier : Qt::NoModifier);
        // The same key is built as a QKeyEvent and looked up in the viewer frame's table. This
        // tells which command the key maps to, without relying on what xdotool delivered.
        const QKeyEvent press(QEvent::KeyPress, key.key, mods);
        const UINT id = viewerFrame->GetAccelTable().Lookup(&press);
        const bool own = id != 0 && inReaderMenu(id);
        // An id of 0 means the table has no entry for the key.
        EXPECT_TRUE(id == 0 || own) << id;
        // The turns are the reader's own: the picture turns.
        const int turned = own && id == 319 ? 90 : own && id == 317 ? 270 : 0;
        EXPECT_EQ(viewerView->GetAngle(), (angle + turned) % 360);
        if (own && id == 57642) {
            EXPECT_FALSE(viewerView->GetImageCtrl()->GetActiveArea().IsEmpty());
        }
        EXPECT_FALSE(modalSeen);
        EXPECT_EQ(fileQuestions, 0);
        EXPECT_EQ(printers, 0);
        EXPECT_TRUE(messages.empty());
        EXPECT_EQ(viewer->GetOpenFrame(), viewerFrame);
        EXPECT_EQ(Document()->GetPathName(), document);
        // Cleared for each key, so a dialog caused by one key is not blamed on the next.
        modalSeen = false;
    }
    // Copy is the reader's: with the whole picture selected (Ctrl+A came after Ctrl+C in the
    // table) it goes to the clipboard.
    ASSERT_EQ(RunXdoTool({"key", "ctrl+c"}), 0);
    // The wait's result is not asserted here; the check on the next lines reports a missing image.
    WaitUntil([] { return QApplication::clipboard()->mimeData() && QApplication::clipboard()->mimeData()->hasImage(); });
    const QMimeData* clip = QApplication::clipboard()->mimeData();
    EXPECT_TRUE(clip && clip->hasImage());
    SaveScreenScreenshot(viewerFrame, "reader_viewer_keys");
    // An identical listing means message.pvx and picture.bmp kept their size and time and no new
    // file appeared.
    EXPECT_EQ(Listing(m_scratch.Path()), before);
    viewerFrame->close();
    WaitUntil([] { return false; }, 100);
    SetPrinterFactory(previousPrinters);
}

} // namespace
