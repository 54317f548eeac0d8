#include "ui/program/tests/AnnotationFlow.h"

#include "core/app/APhotoDoc.h"
#include "core/format/APhotoContent.h"
#include "platform/gui/SoundServerDevices.h"
#include "platform/system/testsupport/RunCommand.h"
#include "ui/panes/APhotoCommentPane.h"
#include "ui/panes/APhotoImgPane.h"
#include "ui/panes/APhotoTree.h"
#include "ui/program/tests/ProgramSession.h"
#include "ui/view/APhotoView.h"

#include <cstdlib>
#include <memory>
#include <gtest/gtest.h>

namespace {

// The sound devices for the whole test program, as a program has them for its whole run.
class SoundDevices : public ::testing::Environment {
public:
    void SetUp() override { m_scope = std::make_unique<SoundServerDevicesScope>(); }
    void TearDown() override { m_scope.reset(); }

private:
    std::unique_ptr<SoundServerDevicesScope> m_scope;
};

[[maybe_unused]] ::testing::Environment* const g_soundDevices = ::testing::AddGlobalTestEnvironment(new SoundDevices);

} // namespace

AnnotatedPhoto MakeFlowFiles(const std::string& folder)
{
    AnnotatedPhoto photo;
    photo.photo = folder + "/harbour.jpg";
    photo.linked = folder + "/lighthouse.jpg";
    photo.document = folder + "/harbour.pvx";
    photo.title = "港の一日";
    // A photo-like picture as a camera writes it: the EXIF segment first.
    EXPECT_EQ(RunCommand({"convert", "-size", "1600x1200", "-seed", "11", "plasma:fractal", "-quality", "90", photo.photo}).status, 0);
    EXPECT_EQ(RunCommand({"exiftool", "-q", "-overwrite_original", "-JFIF:all=", "-Make=Pelora", "-Model=VX-100",
                          "-DateTimeOriginal=2024:05:06 07:08:09", photo.photo})
                  .status,
              0);
    EXPECT_EQ(RunCommand({"convert", "-size", "320x240", "-seed", "5", "plasma:orange-blue", "-quality", "90", photo.linked}).status,
              0);
    return photo;
}

void AnnotatePhoto(ProgramSession& s, AnnotatedPhoto& photo)
{
    ASSERT_TRUE(s.OpenFile(photo.photo));
    CAPhotoContent& content = s.Doc().GetContent();
    ASSERT_EQ(content.GetMainImage().GetWidth(), 1600);
    ASSERT_EQ(content.GetMainImage().GetHeight(), 1200);
    EXPECT_EQ(content.GetModelText(), "VX-100");
    EXPECT_EQ(s.View().GetTitleText(), "harbour");

    // A rectangle with a text.
    s.SelectTool(258);
    s.DragOnPicture({{200, 150}, {700, 500}});
    const CAnoArea rectangle = s.ImgPane().GetFirstArea();
    ASSERT_EQ(rectangle.GetShape(), kAnoShapeRect);
    ASSERT_FALSE(rectangle.GetRect().IsEmpty());
    s.TypeAnnotationText("桟橋の朝");
    s.ClickAdd();
    ASSERT_EQ(s.CommentPane().GetItemCount(), 1);

    // A recorded sound below it: its row checked first, the sound shares its area.
    s.ClickCheckBox(1);
    s.RecordSound(700);
    s.ClickAdd();
    ASSERT_EQ(s.CommentPane().GetItemCount(), 2);

    // An ellipse with the linked picture, at the top level again: a click on the outline's
    // empty space clears the check and shows the whole picture.
    s.ClickOutlineSpace();
    ASSERT_EQ(s.CommentPane().GetTree()->GetCurrent(), 0);
    s.SelectTool(260);
    s.DragOnPicture({{900, 300}, {1400, 700}});
    ASSERT_EQ(s.ImgPane().GetFirstArea().GetShape(), kAnoShapeEllipse);
    s.ChooseImageFile(photo.linked);
    s.ClickAdd();
    ASSERT_EQ(s.CommentPane().GetItemCount(), 3);

    // A freehand polygon with a second text.
    s.SelectTool(261);
    s.DragOnPicture({{300, 800}, {600, 720}, {800, 950}, {500, 1100}, {320, 1000}});
    ASSERT_EQ(s.ImgPane().GetFirstArea().GetShape(), kAnoShapePolygon);
    s.TypeAnnotationText("灯台へ続く道");
    s.ClickAdd();
    ASSERT_EQ(s.CommentPane().GetItemCount(), 4);

    s.TypeTitle(photo.title);
    EXPECT_EQ(s.View().GetTitleText(), photo.title);
    photo.outline = s.Outline();
    ASSERT_TRUE(s.SaveAs(photo.document));
}
