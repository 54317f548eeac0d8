// Colour matching of the input, display and printer pictures under a progress dialog with the
// real colour-matching library: all three are matched and handed over, or, after a cancel or a
// failure in any step, none is touched; a failure is reported once, after the dialog closed.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "media/color/ColorEngine.h"
#include "media/color/tests/DeviceMatchingSettings.h"
#include "ui/color/CMProgressDlog.h"
#include "ui/dialogs/tests/DialogTestSupport.h"

namespace {

using HeldCM = Held<CCMProgressDlog>;

void MakePicture(CImageBuffer& picture)
{
    picture.Create(0, SIZE{600, 400}, kImageTypeBgr24);
    for (int y = 0; y < 400; ++y) {
        uint8_t* row = picture.GetRowPointer(y);
        for (int x = 0; x < 600; ++x) {
            row[3 * x] = static_cast<uint8_t>(x * 255 / 600);
            row[3 * x + 1] = static_cast<uint8_t>(y * 255 / 400);
            row[3 * x + 2] = static_cast<uint8_t>(200 - x / 4);
        }
    }
}

std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

class CMProgressTest : public ::testing::Test {
protected:
    CMProgressTest()
    {
        MakePicture(original);
        // The picture's own profile, as a camera file carries it.
        input.source.SetBytes(CByteBlob(ReadBytes("/usr/share/color/icc/colord/AdobeRGB1998.icc")));
        input.image = &inputPicture;
        display.image = &displayPicture;
        printer.image = &printerPicture;
        Reset();
    }

    void Reset()
    {
        inputPicture.Free();
        inputPicture.Create(0, original.GetSize(), original.GetImageType(), original.GetBottomUp(), original.GetBits());
        displayPicture.Free();
        printerPicture.Free();
    }

    ScopedDeviceMatching matching;
    ProgramResources resources;
    MessageRecorder messages;
    CColorEngine engine;
    CImageBuffer original, inputPicture, displayPicture, printerPicture;
    CMPictureRecord input, display, printer;
};

} // namespace

TEST_F(CMProgressTest, AllThreePicturesAreMatchedAndHandedOver)
{
    CColorMatcher matcher(&engine);
    CCMProgressDlog dialog(nullptr, matcher, &input, &display, &printer);
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_FALSE(dialog.HasFailed());
    ASSERT_TRUE(displayPicture.IsValid() && printerPicture.IsValid());
    EXPECT_FALSE(SamePixels(inputPicture, original)) << "input matching changed the picture";
    EXPECT_FALSE(SamePixels(displayPicture, inputPicture)) << "the display copy was matched for the display";
    EXPECT_FALSE(SamePixels(printerPicture, displayPicture)) << "and the printer copy for the printer";
    EXPECT_TRUE(messages.shown.empty());

    // The same input matching done directly gives the same input picture.
    CImageBuffer direct(original);
    CColorMatcher again(&engine);
    ASSERT_EQ(again.MatchInput(input.source.GetBytes(), direct.GetImageType(), "", 0, direct.GetBits(), direct.GetWidth(),
                               direct.GetHeight(), direct.GetStride()), 1);
    EXPECT_TRUE(SamePixels(direct, inputPicture));
}

TEST_F(CMProgressTest, ACancelInAnyStepLeavesEveryPictureAsItWas)
{
    // Each step reports 0 to 100 on a range of 120 from 20 on; the held report lies inside
    // the given step, half-way through its rows.
    for (int step = 0; step < 3; ++step) {
        Reset();
        displayPicture.Create(0, SIZE{8, 8}, kImageTypeBgr24);
        displayPicture.Fill(9);
        const CImageBuffer displayBefore(displayPicture);
        CColorMatcher matcher(&engine);
        int starts = 0;
        HeldCM dialog(
            [&](int position, int range) {
                if (range != 120)
                    return false;
                if (position == 20)
                    ++starts;
                return starts == step + 1 && position > 50 && position < 110;
            },
            nullptr, matcher, &input, &display, &printer);
        EXPECT_EQ(RunAndCancelWhenHeld(dialog), IDCANCEL) << step;
        EXPECT_TRUE(dialog.held) << step;
        EXPECT_FALSE(dialog.HasFailed());
        EXPECT_TRUE(SamePixels(inputPicture, original)) << step;
        EXPECT_TRUE(SamePixels(displayPicture, displayBefore)) << step;
        EXPECT_FALSE(printerPicture.IsValid()) << step;
    }
    EXPECT_TRUE(messages.shown.empty()) << "a cancel is no failure";
}

TEST_F(CMProgressTest, AFailedStepIsReportedOnceAfterTheDialogAndChangesNothing)
{
    CMPictureRecord empty; // neither picture: matching it fails
    CColorMatcher matcher(&engine);
    CCMProgressDlog dialog(nullptr, matcher, &input, &empty, &printer);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(dialog.HasFailed());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "カラーマッチング処理に失敗しました");
    EXPECT_FALSE(messages.shown[0].dialogOpen);
    EXPECT_TRUE(SamePixels(inputPicture, original)) << "the matched input is not handed over alone";
    EXPECT_FALSE(printerPicture.IsValid());
}
