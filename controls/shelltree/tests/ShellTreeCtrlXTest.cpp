// The folder tree in a real window: a folder opened with a double click of the X server's
// pointer, renamed by typing, and the window kept as a screenshot.
#include "controls/shelltree/ShellTreeCtrl.h"

#include "platform/gui/Dialog.h"
#include "platform/gui/testmain/TestScreenshots.h"
#include "platform/system/tests/ScratchFolder.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

class Owner : public CWnd {
public:
    CShellTreeCtrl* tree = nullptr;

protected:
    // Renames as the folder dialog does.
    bool OnNotify(WPARAM, NMHDR* header, LRESULT* result) override
    {
        if (header->code != TVN_ENDLABELEDIT)
            return false;
        auto* notice = reinterpret_cast<NMTVDISPINFO*>(header);
        *result = 0;
        if (!notice->text)
            return true;
        const CShellTreeItem info = tree->GetItemData(notice->item)->GetInfo();
        const std::string target = info.GetParentPath() + "/" + notice->text;
        std::error_code ec;
        fs::rename(info.GetPath(), target, ec);
        if (!ec) {
            tree->RefreshVisible();
            tree->SelectPath(target);
            *result = 1;
        }
        return true;
    }
};

TEST(ShellTreeOnX, OpenedAndRenamedWithRealInput)
{
    ScratchFolder scratch;
    const std::string home = scratch / "home";
    for (const char* dir : {"Photo/2023", "Photo/2024", "Photos/trip", "docs", "music"})
        fs::create_directories(home + "/" + dir);
    ScopedEnv homeEnv("HOME", home);

    Owner window;
    window.setWindowTitle(QStringLiteral("folders"));
    window.resize(320, 360);
    window.move(40, 40);
    auto* tree = new CShellTreeCtrl;
    window.tree = tree;
    ASSERT_TRUE(tree->Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_EDITLABELS,
                             RECT{0, 0, 320, 360}, &window, 2105));
    ASSERT_TRUE(tree->InitTree());
    ASSERT_TRUE(tree->SelectPath(home + "/Photos"));
    window.show();
    ASSERT_TRUE(WaitUntilShown(&window));
    tree->scrollToTop();

    QTreeWidgetItem* homeItem = tree->GetRootItem()->child(0);
    QTreeWidgetItem* photo = nullptr;
    for (int i = 0; i < homeItem->childCount(); ++i) {
        if (homeItem->child(i)->text(0) == "Photo")
            photo = homeItem->child(i);
    }
    ASSERT_NE(photo, nullptr);
    const QPoint at = tree->viewport()->mapToGlobal(tree->visualItemRect(photo).center());
    // The server stamps each click when it takes it: on a loaded machine xdotool can be held up
    // between the two for longer than the double-click time, and they arrive as two single
    // clicks, which select without opening. A double click that did arrive opened the folder.
    for (int attempt = 0; attempt < 3 && !photo->isExpanded(); ++attempt) {
        ASSERT_EQ(RunXdoTool({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "--repeat", "2", "--delay", "80", "1"}), 0);
        WaitUntil([&] { return photo->isExpanded(); }, 2000);
    }
    EXPECT_TRUE(photo->isExpanded());
    EXPECT_EQ(photo->childCount(), 2);
    EXPECT_EQ(tree->GetSelectedItem(), photo);
    SaveScreenScreenshot(&window, "shelltree_opened");

    ASSERT_EQ(RunXdoTool({"key", "F2"}), 0);
    ASSERT_TRUE(WaitUntil([&] { return tree->findChild<QLineEdit*>() != nullptr; }, 10000));
    QLineEdit* edit = tree->findChild<QLineEdit*>();
    // Keys typed before the edit has the focus would go to the tree.
    ASSERT_TRUE(WaitUntil([&] { return edit->hasFocus(); }, 10000));
    ASSERT_EQ(RunXdoTool({"key", "ctrl+a", "BackSpace"}), 0);
    ASSERT_TRUE(WaitUntil([&] { return edit->text().isEmpty(); }, 10000));
    ASSERT_EQ(RunXdoTool({"type", "--delay", "20", "Bilder"}), 0);
    EXPECT_TRUE(WaitUntil([&] { return edit->text() == "Bilder"; }, 10000));
    SaveScreenScreenshot(&window, "shelltree_renaming");
    ASSERT_EQ(RunXdoTool({"key", "Return"}), 0);
    EXPECT_TRUE(WaitUntil([&] { return fs::exists(home + "/Bilder"); }, 10000));
    EXPECT_TRUE(fs::is_directory(home + "/Bilder/2024"));
    EXPECT_EQ(tree->GetItemPath(tree->GetSelectedItem()), home + "/Bilder");
    SaveScreenScreenshot(&window, "shelltree_renamed");
}

} // namespace
