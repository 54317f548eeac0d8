// The folder tree over a scratch home folder, driven with real mouse and key events: the
// desktop's children, lazy expansion with only visible folders in order, a folder that appears
// and vanishes outside the program, selecting by path (sibling "Photo" and "Photos", letter
// case), renaming in place with the owner's say, and the right button.
#include "controls/shelltree/ShellTreeCtrl.h"

#include "platform/gui/Dialog.h"
#include "platform/system/tests/ScratchFolder.h"

#include <QApplication>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTest>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace fs = std::filesystem;

namespace {

// Control id the tree is created with; Host::OnNotify passes on (returns false for) notices from
// any other id.
constexpr UINT kTreeId = 2105;

// Owner window of the tree: it records each selection-change notice and answers the begin and end
// label-edit notices through handlers a test can replace, both of which return 0 by default.
class Host : public CWnd {
public:
    Host() { resize(400, 500); }
    // Copies of each TVN_SELCHANGED notice in arrival order; tests clear it just before the step
    // they check, so back() or an index refers to that step alone.
    std::vector<NMTREEVIEW> selections;
    // Result for TVN_BEGINLABELEDIT: the rename test returns 1 for the desktop and home items, and
    // then no editor opens.
    std::function<LRESULT(const NMTVDISPINFO&)> beginEdit = [](const NMTVDISPINFO&) { return 0; };
    // Result for TVN_ENDLABELEDIT: the rename test returns 1 only after the folder was renamed on
    // disk, and 0 on a cancel or a failed rename.
    std::function<LRESULT(const NMTVDISPINFO&)> endEdit = [](const NMTVDISPINFO&) { return 0; };

protected:
    // Every notice from the tree counts as handled, including codes not listed here.
    bool OnNotify(WPARAM id, NMHDR* header, LRESULT* result) override
    {
        if (id != kTreeId)
            return false;
        if (header->code == TVN_SELCHANGED)
            selections.push_back(*reinterpret_cast<NMTREEVIEW*>(header));
        else if (header->code == TVN_BEGINLABELEDIT)
            *result = beginEdit(*reinterpret_cast<NMTVDISPINFO*>(header));
        else if (header->code == TVN_ENDLABELEDIT)
            *result = endEdit(*reinterpret_cast<NMTVDISPINFO*>(header));
        return true;
    }
};

// Each test gets a fresh scratch home holding Photo/a, Photos/x, docs, .hidden/inner and a plain
// file, with HOME pointing at it and a tree initialised on the desktop.
struct ShellTreeTest : ::testing::Test {
    ScratchFolder scratch;
    std::string home = scratch / "home";
    // Set in SetUp only after the folders exist; declared after scratch, so it is destroyed first
    // and HOME is restored before the scratch folder goes.
    std::unique_ptr<ScopedEnv> homeEnv;
    Host host;
    // Created with new in SetUp as a child of host; the fixture never deletes it.
    CShellTreeCtrl* tree = nullptr;

    void SetUp() override
    {
        // "Photo" and "Photos" begin alike to test whole-name matching; ".hidden" is never
        // expected to show up in the tree.
        for (const char* dir : {"Photo/a", "Photos/x", "docs", ".hidden/inner"})
            fs::create_directories(home + "/" + dir);
        // A plain file beside the folders; the tests expect it never to appear or be selectable.
        ScratchFolder::WriteFile(home + "/file.txt", "not a folder");
        homeEnv = std::make_unique<ScopedEnv>("HOME", home);
        tree = new CShellTreeCtrl;
        // TVS_EDITLABELS enables the F2 and slow-click label editing used by the rename test.
        ASSERT_TRUE(tree->Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_EDITLABELS,
                                 RECT{0, 0, 400, 500}, &host, kTreeId));
        host.show();
        // With no argument the desktop becomes the root, as the first test checks.
        ASSERT_TRUE(tree->InitTree());
        QApplication::processEvents();
    }
    // Home is the desktop's first child, before "/".
    QTreeWidgetItem* Home() const { return tree->GetRootItem()->child(0); }
    // Returns the first child whose label matches exactly, or null.
    QTreeWidgetItem* Child(QTreeWidgetItem* parent, const std::string& text) const
    {
        for (int i = 0; i < parent->childCount(); ++i) {
            if (parent->child(i)->text(0).toStdString() == text)
                return parent->child(i);
        }
        return nullptr;
    }
    static std::vector<std::string> Texts(const QTreeWidgetItem* parent)
    {
        std::vector<std::string> texts;
        for (int i = 0; i < parent->childCount(); ++i)
            texts.push_back(parent->child(i)->text(0).toStdString());
        return texts;
    }
    // True when children exist or when the indicator is forced on before the children have been
    // read, as for an unexpanded folder with subfolders.
    static bool HasExpandButton(const QTreeWidgetItem* item)
    {
        return item->childIndicatorPolicy() == QTreeWidgetItem::ShowIndicator || item->childCount() > 0;
    }
    // The label editor that is open; closed ones wait for deletion and are not counted.
    QLineEdit* Editor() const
    {
        // Flushes deferred deletions so an editor that has closed but not yet been destroyed is
        // not found.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return tree->findChild<QLineEdit*>();
    }
    void ExpandByKey(QTreeWidgetItem* item)
    {
        tree->setCurrentItem(item);
        // Right on a collapsed current item expands it, the same path a user takes.
        QTest::keyClick(tree, Qt::Key_Right);
    }
};

TEST_F(ShellTreeTest, TheDesktopShowsTheHomeFolderThenTheRoot)
{
    QTreeWidgetItem* root = tree->GetRootItem();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->text(0), QStandardPaths::displayName(QStandardPaths::DesktopLocation));
    EXPECT_TRUE(root->isExpanded());
    const CShellTreeItem rootInfo = tree->GetItemData(root)->GetInfo();
    EXPECT_FALSE(rootInfo.HasParent());
    EXPECT_FALSE(rootInfo.IsFileSystem());
    // Home comes first, then the file-system root "/".
    ASSERT_EQ(root->childCount(), 2);
    EXPECT_EQ(Texts(root), (std::vector<std::string>{"home", "/"}));
    const CShellTreeItem* homeInfo = tree->GetItemData(Home());
    EXPECT_TRUE(homeInfo->HasParent());
    // The desktop's children have an empty parent path and carry their whole path as relative
    // name.
    EXPECT_EQ(homeInfo->GetParentPath(), "");
    EXPECT_EQ(homeInfo->GetRelativeName(), home);
    EXPECT_EQ(homeInfo->GetPath(), home);
    EXPECT_TRUE(HasExpandButton(Home()));
    EXPECT_EQ(Home()->childCount(), 0) << "children are read on expansion only";
    EXPECT_EQ(tree->GetItemPath(root->child(1)), "/");
    EXPECT_EQ(tree->GetDisplayName(home + "/Photos"), "Photos");

    EXPECT_FALSE(tree->InitTree(0x1234)) << "a special folder without a place here";
    // Home becomes the root and its children are read at once; "docs" before "Photo" shows
    // case-blind sorting, since 'P' comes before 'd' by byte value.
    ASSERT_TRUE(tree->InitTree(CSIDL_PERSONAL));
    EXPECT_EQ(tree->GetItemPath(tree->GetRootItem()), home);
    EXPECT_EQ(Texts(tree->GetRootItem()), (std::vector<std::string>{"docs", "Photo", "Photos"}));
}

TEST_F(ShellTreeTest, ExpandingShowsOnlyVisibleFoldersInOrder)
{
    ExpandByKey(Home());
    EXPECT_TRUE(Home()->isExpanded());
    // Neither .hidden nor file.txt appears, and the order ignores letter case.
    EXPECT_EQ(Texts(Home()), (std::vector<std::string>{"docs", "Photo", "Photos"}));
    QTreeWidgetItem* photo = Child(Home(), "Photo");
    const CShellTreeItem* info = tree->GetItemData(photo);
    EXPECT_EQ(info->GetParentPath(), home);
    EXPECT_EQ(info->GetRelativeName(), "Photo");
    EXPECT_EQ(info->GetPath(), home + "/Photo");
    EXPECT_TRUE(HasExpandButton(photo));
    // docs has no subfolders and so no button; Photo has "a".
    EXPECT_FALSE(HasExpandButton(Child(Home(), "docs")));

    // A double click opens a folder too, and a second one closes it, keeping its children.
    const QRect r = tree->visualItemRect(photo);
    // (The first click of a double click comes as a click of its own.)
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, r.center());
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_TRUE(photo->isExpanded());
    EXPECT_EQ(Texts(photo), (std::vector<std::string>{"a"}));
    // Left collapses the current item, which the clicks made Photo.
    QTest::keyClick(tree, Qt::Key_Left);
    EXPECT_FALSE(photo->isExpanded());
    // Collapsing keeps the children already read.
    EXPECT_EQ(photo->childCount(), 1);
}

TEST_F(ShellTreeTest, AFolderThatAppearsAndVanishesOutsideTheProgram)
{
    ExpandByKey(Home());
    fs::create_directory(home + "/new");
    fs::create_directory(home + "/docs/inside");
    // Expected to put "new" in sorted place among the expanded home's children and to give the
    // collapsed docs an expand button.
    tree->RefreshVisible();
    EXPECT_EQ(Texts(Home()), (std::vector<std::string>{"docs", "new", "Photo", "Photos"}));
    EXPECT_TRUE(HasExpandButton(Child(Home(), "docs"))) << "a collapsed folder learns it has subfolders";

    // The selected folder vanishes: the selection goes to the root, and the owner hears of it.
    QTreeWidgetItem* fresh = Child(Home(), "new");
    tree->SelectItem(fresh);
    // Cleared so that only notices caused by the folder vanishing remain.
    host.selections.clear();
    fs::remove(home + "/new");
    tree->RefreshVisible();
    EXPECT_EQ(Texts(Home()), (std::vector<std::string>{"docs", "Photo", "Photos"}));
    EXPECT_EQ(tree->GetSelectedItem(), tree->GetRootItem());
    ASSERT_FALSE(host.selections.empty());
    EXPECT_EQ(host.selections.back().itemNew, tree->GetRootItem());

    // A folder whose subfolders were all deleted loses its expand button when opened.
    QTreeWidgetItem* photo = Child(Home(), "Photo");
    // Reads "a", then collapses so that the next expansion by key reads the folder again.
    tree->Expand(photo, true);
    EXPECT_EQ(photo->childCount(), 1);
    tree->Expand(photo, false);
    fs::remove(home + "/Photo/a");
    ExpandByKey(photo);
    // With nothing found, the item stays collapsed and loses its button.
    EXPECT_EQ(photo->childCount(), 0);
    EXPECT_FALSE(photo->isExpanded());
    EXPECT_FALSE(HasExpandButton(photo));

    // A folder that cannot be read keeps what the tree showed (a user who may read anything
    // cannot see this).
    QTreeWidgetItem* photos = Child(Home(), "Photos");
    tree->Expand(photos, true);
    fs::permissions(home + "/Photos", fs::perms::none);
    std::error_code unreadable;
    // Probes whether this process can still read the folder; when it can, the check is skipped.
    fs::directory_iterator probe(home + "/Photos", unreadable);
    if (unreadable) {
        EXPECT_FALSE(tree->RefreshItem(photos));
        EXPECT_EQ(Texts(photos), (std::vector<std::string>{"x"}));
    }
    // Restores access so the scratch folder can be removed afterwards.
    fs::permissions(home + "/Photos", fs::perms::owner_all);
}

// One SelectPath call and what it should select.
struct PathCase {
    const char* name;
    std::string path; // relative to home unless absolute
    std::string selected; // relative to home; empty: not found
};

TEST_F(ShellTreeTest, SelectPathMatchesWholeFoldersAndLetterCaseOnlyWhenUnique)
{
    fs::create_directories(home + "/Mixed/Case");
    fs::create_directories(home + "/mixed");
    // "Mixed" and "mixed" both match "MIXED" when case is ignored, so that lookup is ambiguous and
    // fails, while exact case still finds "Mixed/Case".
    const std::vector<PathCase> cases = {
        {"beside a sibling that starts the same", "Photos/x", "Photos/x"},
        {"the shorter sibling itself", "Photo", "Photo"},
        {"a trailing separator and dots", "Photos/./x/../x/", "Photos/x"},
        {"another letter case, one folder fits", "photos/X", "Photos/x"},
        {"another letter case, two folders fit", "MIXED/Case", ""},
        {"exact case among two", "Mixed/Case", "Mixed/Case"},
        {"a folder that does not exist", "Photos/y", ""},
        {"a file is no folder", "file.txt", ""},
        {"a hidden folder is not shown", ".hidden/inner", ""},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case from the root so a failed lookup can be shown to leave the selection
        // where it was.
        tree->SelectItem(tree->GetRootItem());
        const bool found = tree->SelectPath(home + "/" + c.path);
        EXPECT_EQ(found, !c.selected.empty());
        // An empty selected means not found, so the expected path is empty too.
        const std::string expected = c.selected.empty() ? std::string() : home + "/" + c.selected;
        EXPECT_EQ(found ? tree->GetItemPath(tree->GetSelectedItem()) : std::string(), expected);
        if (!found) {
            EXPECT_EQ(tree->GetSelectedItem(), tree->GetRootItem()) << "the selection stays";
        }
    }
    EXPECT_FALSE(tree->SelectPath(""));

    // A folder outside the home folder is found below the root.
    ASSERT_TRUE(tree->SelectPath(scratch.Path()));
    QTreeWidgetItem* item = tree->GetSelectedItem();
    EXPECT_EQ(tree->GetItemPath(item), scratch.Path());
    QTreeWidgetItem* top = item;
    // Climbs to the ancestor just below the desktop root.
    while (top->parent() && top->parent() != tree->GetRootItem())
        top = top->parent();
    EXPECT_EQ(tree->GetItemPath(top), "/");
    EXPECT_TRUE(tree->viewport()->rect().intersects(tree->visualItemRect(item))) << "scrolled into view";
}

TEST_F(ShellTreeTest, RenamingInPlaceIsTheOwnersToDo)
{
    std::vector<std::pair<std::string, bool>> ends; // text, cancelled
    // Refuses items with an empty parent path, which are the desktop and its children such as
    // home.
    host.beginEdit = [&](const NMTVDISPINFO& n) {
        return tree->GetItemData(n.item)->GetParentPath().empty() ? 1 : 0; // desktop and home stay
    };
    host.endEdit = [&](const NMTVDISPINFO& n) -> LRESULT {
        // A null text means the edit was cancelled.
        ends.emplace_back(n.text ? n.text : "", n.text == nullptr);
        if (!n.text)
            return 0;
        const CShellTreeItem info = tree->GetItemData(n.item)->GetInfo();
        // The parent path is not empty here, because beginEdit refused the items whose parent path
        // is.
        const std::string target = info.GetParentPath() + "/" + n.text;
        std::error_code ec;
        fs::rename(info.GetPath(), target, ec);
        if (ec)
            return 0;
        // As the folder dialog does: read the folders again and select the new one.
        tree->RefreshVisible();
        tree->SelectPath(target);
        // 1 accepts the new label.
        return 1;
    };
    ExpandByKey(Home());
    QTreeWidgetItem* docs = Child(Home(), "docs");
    tree->SelectItem(docs);

    // F2, a new name, Enter.
    QTest::keyClick(tree, Qt::Key_F2);
    auto* editor = Editor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), "docs");
    // Selects the old name so the typed text replaces it.
    editor->selectAll();
    QTest::keyClicks(editor, "letters");
    QTest::keyClick(editor, Qt::Key_Return);
    // Lets the end notice, the refresh and the reselection run.
    QApplication::processEvents();
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0], std::make_pair(std::string("letters"), false));
    EXPECT_TRUE(fs::is_directory(home + "/letters"));
    EXPECT_FALSE(fs::exists(home + "/docs"));
    // "letters" sorts before "Photo" because case is ignored.
    EXPECT_EQ(Texts(Home()), (std::vector<std::string>{"letters", "Photo", "Photos"}));
    EXPECT_EQ(tree->GetItemPath(tree->GetSelectedItem()), home + "/letters");

    // Escape cancels: the owner hears a null text and nothing is renamed.
    QTest::keyClick(tree, Qt::Key_F2);
    editor = Editor();
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, "other");
    QTest::keyClick(editor, Qt::Key_Escape);
    QApplication::processEvents();
    ASSERT_EQ(ends.size(), 2u);
    // second is true for a cancelled edit.
    EXPECT_TRUE(ends[1].second);
    EXPECT_TRUE(fs::is_directory(home + "/letters"));

    // A click on the selected item starts an edit after the double-click time.
    QTreeWidgetItem* photos = Child(Home(), "Photos");
    const QPoint at = tree->visualItemRect(photos).center();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
    // Waiting longer than the double-click time keeps the second click from counting as a double
    // click, which would expand Photos instead.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
    // The editor opens after a delay; polls up to 50 times.
    for (int i = 0; i < 50 && !Editor(); ++i)
        QTest::qWait(QApplication::doubleClickInterval() / 10 + 10);
    editor = Editor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), "Photos");
    QTest::keyClick(editor, Qt::Key_Escape);
    QApplication::processEvents();

    // The owner refuses to edit the home folder.
    tree->SelectItem(Home());
    // beginEdit returns 1 for home, so no editor opens and the label stays.
    QTest::keyClick(tree, Qt::Key_F2);
    EXPECT_EQ(Editor(), nullptr);
    EXPECT_EQ(Home()->text(0), "home");
}

TEST_F(ShellTreeTest, TheRightButtonRemembersAndSelects)
{
    ExpandByKey(Home());
    QTreeWidgetItem* photo = Child(Home(), "Photo");
    QTreeWidgetItem* docs = Child(Home(), "docs");
    host.selections.clear();
    // A right press records the item and, by default, also selects it with a mouse cause.
    QTest::mousePress(tree->viewport(), Qt::RightButton, {}, tree->visualItemRect(photo).center());
    EXPECT_EQ(tree->GetRightClickedItem(), photo);
    EXPECT_EQ(tree->GetSelectedItem(), photo);
    ASSERT_EQ(host.selections.size(), 1u);
    EXPECT_EQ(host.selections[0].action, TVC_BYMOUSE);

    // From here a right press only records the item.
    tree->SetSelectOnRightClick(false);
    QTest::mousePress(tree->viewport(), Qt::RightButton, {}, tree->visualItemRect(docs).center());
    EXPECT_EQ(tree->GetRightClickedItem(), docs);
    EXPECT_EQ(tree->GetSelectedItem(), photo);

    // Down moves from Photo, so the notice carries a keyboard cause and Photo as the old item.
    QTest::keyClick(tree, Qt::Key_Down);
    ASSERT_EQ(host.selections.size(), 2u);
    EXPECT_EQ(host.selections[1].action, TVC_BYKEYBOARD);
    EXPECT_EQ(host.selections[1].itemOld, photo);
}

} // namespace
