// VelostraPI end to end, as a user runs it: a camera photo opened, areas drawn with the
// rectangle, ellipse and freehand tools, a text, a recorded sound (below the text), a linked
// picture and a second text added, the title typed, the document saved, the program closed,
// started again with the document and every stored field checked. Needs the test script's
// sound server (a null source to record from).
#include "ui/program/tests/AnnotationFlow.h"
#include "ui/program/tests/ProgramSession.h"

#include "core/app/APhotoDoc.h"
#include "core/format/APhotoContent.h"
#include "media/sound/Wave.h"
#include "platform/gui/SoundDevicesQt.h"
#include "ui/panes/APhotoCommentPane.h"
#include "ui/view/APhotoView.h"

#include <QImage>
#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

// The mean difference of the picture against the photo as Qt decodes it (the document keeps
// its own JPEG of the picture).
double MeanDifference(const CImageBuffer& picture, const std::string& photo)
{
    const QImage reference = QImage(QString::fromStdString(photo)).convertToFormat(QImage::Format_RGB888);
    if (reference.width() != picture.GetWidth() || reference.height() != picture.GetHeight())
        return 255;
    double sum = 0;
    for (int y = 0; y < picture.GetHeight(); y += 7) {
        const uint8_t* row = picture.GetRowPointer(y);
        const uchar* ref = reference.constScanLine(y);
        for (int x = 0; x < picture.GetWidth(); x += 7)
            for (int c = 0; c < 3; ++c)
                sum += std::abs(int(row[3 * x + c]) - int(ref[3 * x + 2 - c]));
    }
    const double samples = std::ceil(picture.GetHeight() / 7.0) * std::ceil(picture.GetWidth() / 7.0) * 3;
    return sum / samples;
}

TEST(EndToEnd, AnAnnotatedPhotoIsSavedAndOpensAgainWithEveryField)
{
    ScratchFolder scratch;
    QtSoundDevicesScope sound;
    AnnotatedPhoto photo = MakeFlowFiles(scratch.Path());
    ProgramSession session(scratch.Path());
    ASSERT_TRUE(session.Start());
    AnnotatePhoto(session, photo);
    ASSERT_FALSE(HasFailure());
    EXPECT_TRUE(session.messages.empty());

    // What was made, before it is stored.
    const CAnoEntryArray& outline = photo.outline;
    ASSERT_EQ(outline.size(), 4u);
    const int levels[] = {0, 1, 0, 0};
    const int kinds[] = {kAnoKindText, kAnoKindSound, kAnoKindImage, kAnoKindText};
    const int shapes[] = {kAnoShapeRect, kAnoShapeRect, kAnoShapeEllipse, kAnoShapePolygon};
    for (size_t i = 0; i < outline.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(outline[i].GetLevel(), levels[i]);
        EXPECT_EQ(outline[i].GetItem().GetKind(), kinds[i]);
        EXPECT_EQ(outline[i].GetItem().GetArea().GetShape(), shapes[i]);
    }
    EXPECT_EQ(outline[0].GetItem().GetText(), "桟橋の朝");
    EXPECT_EQ(outline[3].GetItem().GetText(), "灯台へ続く道");
    // The sound shares the area of the entry it belongs to.
    EXPECT_EQ(outline[1].GetItem().GetArea(), outline[0].GetItem().GetArea());
    EXPECT_GE(outline[3].GetItem().GetArea().GetPoints().GetSize(), 5u);
    CWave recorded;
    const auto wave = outline[1].GetItem().GetAttachment();
    ASSERT_TRUE(recorded.LoadFromMemory(wave));
    EXPECT_GT(recorded.GetDataSize(), 0u);
    // The recording was stored in the user's sound folder before it became the annotation's.
    EXPECT_TRUE(std::filesystem::exists(scratch.Path() + "/sounds/New.wav"));
    CImageBuffer linked;
    ASSERT_TRUE(outline[2].GetItem().GetImage(linked));
    EXPECT_EQ(linked.GetWidth(), 320);
    EXPECT_EQ(linked.GetHeight(), 240);
    EXPECT_EQ(outline[2].GetItem().GetText(), "lighthouse");

    session.Quit();

    // Started again with the document, as a double click on it does.
    ProgramSession again(scratch.Path());
    ASSERT_TRUE(again.Start({photo.document}));
    CAPhotoDoc& doc = again.Doc();
    EXPECT_EQ(doc.GetPathName(), photo.document);
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(doc.GetImageState(), 1);
    EXPECT_EQ(doc.GetReadOnly(), 0);
    EXPECT_EQ(again.View().GetTitleText(), photo.title);
    const CImageBuffer& picture = again.View().GetMainImage();
    ASSERT_EQ(picture.GetWidth(), 1600);
    ASSERT_EQ(picture.GetHeight(), 1200);
    EXPECT_LT(MeanDifference(picture, photo.photo), 4.0);
    ExpectSameOutline(outline, again.Outline());
    EXPECT_TRUE(again.CommentPane().IsContentLoaded());
    EXPECT_TRUE(again.messages.empty());
}

} // namespace
