// The width of VelostraPI's image pane from one start to the next, in a real window on the X
// server: a start that ends on a refused file leaves no width behind, and a width no pane can
// have been shown at (stored by an earlier version after such a start) counts as none.
#include "ui/program/tests/ProgramSession.h"

#include "media/util/ProfileSettings.h"
#include "platform/gui/testmain/TestScreenshots.h"
#include "resources/VelostraPI/ResourceIds.h"
#include "ui/frames/AnoMainFrame.h"
#include "ui/panes/APhotoImgPane.h"
#include "ui/view/APhotoView.h"

#include <QCoreApplication>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

constexpr uint32_t kPreferenceSection = 7; // "Preference"

int StoredWidth()
{
    SetSettingsPath(kAppRegistryKey);
    return ReadSettingInt(kPreferenceSection, CAPhotoView::kPaneWidthSetting, -1);
}

// A start without a file; the image pane's width as shown, with a screenshot.
int ShownWidth(const std::string& folder, const std::string& shot)
{
    ProgramSession session(folder);
    if (!session.Start())
        return -1;
    EXPECT_TRUE(WaitUntilShown(&session.Frame()));
    SaveScreenScreenshot(&session.Frame(), shot);
    const int width = session.ImgPane().width();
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
    ASSERT_EQ(std::system(("convert -size 3900x40 xc:teal '" + (scratch / "wide.jpg") + "'").c_str()), 0);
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
        SetSettingsPath(kAppRegistryKey);
        WriteSettingInt(kPreferenceSection, CAPhotoView::kPaneWidthSetting, narrow);
        EXPECT_GE(ShownWidth(scratch.Path(), "panewidth_from_" + std::to_string(narrow)),
                  CAPhotoView::kDefaultPaneWidth - 10);
    }
}

} // namespace
