// The width of VelostraPI's image pane from one start to the next, in a real window on the X
// server: a start that ends on a refused file leaves no width behind, a width no pane can have
// been shown at (stored by an earlier version after such a start) counts as none, and one wider
// than the window (a larger screen's, or a damaged settings file's) still leaves the comment
// pane its room.
#include "ui/program/tests/ProgramSession.h"

#include "media/util/ProfileSettings.h"
#include "platform/gui/testmain/TestScreenshots.h"
#include "platform/system/Registry.h"
#include "platform/system/testsupport/RunCommand.h"
#include "resources/VelostraPI/ResourceIds.h"
#include "ui/frames/AnoMainFrame.h"
#include "ui/panes/APhotoCommentPane.h"
#include "ui/panes/APhotoImgPane.h"
#include "ui/view/APhotoView.h"

#include <QCoreApplication>
#include <cstdint>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

constexpr uint32_t kPreferenceSection = 7; // "Preference"

int StoredWidth()
{
    SetSettingsPath(kAppRegistryKey);
    return ReadSettingInt(kPreferenceSection, CAPhotoView::kPaneWidthSetting, -1);
}

// Stores the width where the next session's program reads it (outside a session there are
// neither its settings folder nor its section names).
void StoreWidth(const std::string& folder, int width)
{
    ScopedEnv user(registry::kUserDirVariable, folder + "/user");
    ASSERT_TRUE(registry::WriteDword(HKEY_CURRENT_USER, std::string(kAppRegistryKey) + "\\Preference",
                                     CAPhotoView::kPaneWidthSetting, uint32_t(width)));
}

// A start without a file; the image pane's width as shown, with a screenshot. The comment pane
// beside it always keeps at least its smallest width inside the window.
int ShownWidth(const std::string& folder, const std::string& shot)
{
    ProgramSession session(folder);
    if (!session.Start())
        return -1;
    EXPECT_TRUE(WaitUntilShown(&session.Frame()));
    SaveScreenScreenshot(&session.Frame(), shot);
    const int width = session.ImgPane().width();
    QWidget& comment = session.CommentPane();
    EXPECT_GE(comment.width(), session.CommentPane().GetMinimumSize().width());
    const QRect inView(comment.mapTo(&session.View(), QPoint(0, 0)), comment.size());
    EXPECT_TRUE(session.View().rect().contains(inView)) << "the comment pane lies outside the window";
    // The window goes (and stores its width) while the session's settings are still in place.
    session.Quit();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return width;
}

TEST(ImagePaneWidthOnX, ARefusedStartLeavesNoWidthAndANarrowStoredWidthCountsAsNone)
{
    ScratchFolder scratch;
    ScratchFolder::WriteFile(scratch / "empty.jpg", "");
    ScratchFolder::WriteFile(scratch / "notes.jpg", "a text file with a picture's name\n");
    ASSERT_EQ(RunCommand({"convert", "-size", "3900x40", "xc:teal", scratch / "wide.jpg"}).status, 0);
    for (const char* refused : {"empty.jpg", "notes.jpg", "wide.jpg"}) {
        SCOPED_TRACE(refused);
        ProgramSession session(scratch.Path());
        EXPECT_FALSE(session.Start({scratch / refused})) << "the start ends";
        EXPECT_FALSE(session.messages.empty());
        const int stored = StoredWidth();
        EXPECT_TRUE(stored == -1 || stored >= CAPhotoView::kMinImagePaneWidth) << stored;
    }
    const int first = ShownWidth(scratch.Path(), "panewidth_after_refused_starts");
    EXPECT_GE(first, CAPhotoView::kDefaultPaneWidth - 10);

    // What an earlier version stored after such a start.
    for (const int narrow : {0, 6, CAPhotoView::kMinImagePaneWidth - 1}) {
        SCOPED_TRACE(narrow);
        StoreWidth(scratch.Path(), narrow);
        EXPECT_GE(ShownWidth(scratch.Path(), "panewidth_from_" + std::to_string(narrow)),
                  CAPhotoView::kDefaultPaneWidth - 10);
    }
    for (const int wide : {900, 5000, INT32_MAX}) {
        SCOPED_TRACE(wide);
        StoreWidth(scratch.Path(), wide);
        EXPECT_GE(ShownWidth(scratch.Path(), "panewidth_from_" + std::to_string(wide)), CAPhotoView::kMinImagePaneWidth);
    }
}

} // namespace
