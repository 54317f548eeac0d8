// Colour matching as a user sets it up on a real X server: ツール -> カラーマッチング設定, the
// switches ticked with the pointer, a monitor profile chosen with 参照..., a colour space picked
// from the list and OK. The picture on screen is then checked against Little CMS's transform of
// the same picture with the same profiles; each matching that cannot run is reported once and
// leaves the picture as it was. Screenshots: test-output/screenshots/colour_matching_*.png.
#include "ui/program/tests/ProgramSession.h"

#include "controls/imagectrl/ImageCtrl.h"
#include "media/color/ColorSettings.h"
#include "media/image/DibConvert.h"
#include "media/testsupport/LabDifference.h"
#include "platform/gui/Resources.h"
#include "platform/gui/testmain/TestScreenshots.h"
#include "platform/system/testsupport/RunCommand.h"
#include "ui/color/ColorMatchDlog.h"
#include "ui/frames/AnoMainFrame.h"
#include "ui/view/APhotoView.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <lcms2.h>
#include <utility>

namespace fs = std::filesystem;

namespace {

constexpr UINT ID_COLORMATCHING = 352;
constexpr const char* kClayRgb = "/usr/share/color/argyll/ref/ClayRGB1998.icm";
using pvxtest::DeltaE;
using pvxtest::kMeanDeltaE;
using pvxtest::kP99DeltaE;

// The shown picture's samples, row by row (B, G, R).
std::vector<uint8_t> Samples(const CDib& dib)
{
    const SIZE size = dib.GetSize();
    std::vector<uint8_t> out;
    for (int y = 0; y < std::abs(size.cy); ++y) {
        const uint8_t* row = dib.GetBits() + size_t(y) * size_t(dib.GetStride());
        out.insert(out.end(), row, row + size_t(size.cx) * 3);
    }
    return out;
}

// Little CMS's transform of `source` (B, G, R samples in sRGB) into the profile `to`, compared
// with ours in `to`'s Lab. The engine's sRGB is the IEC 61966-2-1 space, as Little CMS's own is
// (the profile the engine writes out for it has a plain 2.2 gamma instead).
DeltaE CompareWithLittleCms(const std::vector<uint8_t>& source, const std::vector<uint8_t>& ours,
                            const std::string& to)
{
    cmsHPROFILE src = cmsCreate_sRGBProfile();
    cmsHPROFILE dst = cmsOpenProfileFromFile(to.c_str(), "r");
    EXPECT_TRUE(src && dst);
    cmsHTRANSFORM forward = cmsCreateTransform(src, TYPE_BGR_8, dst, TYPE_BGR_8, INTENT_PERCEPTUAL, cmsFLAGS_NOOPTIMIZE);
    std::vector<uint8_t> theirs(source.size());
    cmsDoTransform(forward, source.data(), theirs.data(), cmsUInt32Number(source.size() / 3));
    const DeltaE result = pvxtest::CompareInLab(dst, TYPE_BGR_8, ours.data(), theirs.data(), ours.size() / 3);
    cmsDeleteTransform(forward);
    cmsCloseProfile(src);
    cmsCloseProfile(dst);
    return result;
}

class ColourMatchingOnX : public ::testing::Test {
protected:
    ColourMatchingOnX() { SetColorSettings(ColorSettings{}); }
    ~ColourMatchingOnX() override
    {
        session.Quit();
        SetColorSettings(ColorSettings{});
    }

    std::string Photo(const std::string& name)
    {
        const std::string path = scratch / name;
        EXPECT_EQ(
            RunCommand({"convert", "-seed", "7", "-size", "320x240", "plasma:fractal", "-blur", "0x2", "-quality", "95", path}).status,
            0);
        return path;
    }

    // ツール -> カラーマッチング設定 with the pointer: the master and display switches ticked, the
    // display profile chosen with 参照... (the file question answered with `profile`), OK with
    // the colour-space list still blank, then the list's entry `space` and OK again.
    void SetUpMatching(const std::string& profile, int space, const std::string& shot)
    {
        session.AnswerFile(profile);
        int phase = 0;
        session.OnNextDialog([&](QWidget* modal) {
            auto* dialog = dynamic_cast<CColorMatchDlog*>(modal);
            if (!dialog)
                return false;
            auto* list = qobject_cast<QComboBox*>(dialog->GetDlgItem(IDC_CM_SPACE));
            switch (phase) {
            case 0:
                if (!WaitUntilShown(dialog))
                    return false;
                EXPECT_EQ(list->currentIndex(), -1) << "a new run starts without a colour space";
                ClickWidget(dialog->GetDlgItem(IDC_CM_MASTER));
                break;
            case 1:
                if (!dialog->GetDlgItem(IDC_CM_DISPLAY)->isEnabled())
                    return false;
                ClickWidget(dialog->GetDlgItem(IDC_CM_DISPLAY));
                break;
            case 2:
                if (!dialog->GetDlgItem(IDC_CM_DISPLAY_BROWSE)->isEnabled())
                    return false;
                ClickWidget(dialog->GetDlgItem(IDC_CM_DISPLAY_BROWSE));
                break;
            case 3:
                if (dialog->GetDlgItemText(IDC_CM_DISPLAY_NAME) != fs::path(profile).filename().string())
                    return false;
                // OK with no colour space chosen: the dialog says so and stays.
                ClickWidget(dialog->GetDlgItem(IDOK));
                break;
            case 4:
                if (session.messages.empty())
                    return false;
                EXPECT_TRUE(dialog->isVisible());
                SaveScreenScreenshot(dialog, "colour_matching_" + shot + "_no_space");
                ClickWidget(list);
                break;
            case 5: {
                QAbstractItemView* items = list->view();
                if (!items->isVisible())
                    return false;
                ClickWidget(items->viewport(), items->visualRect(list->model()->index(space, 0)).center());
                break;
            }
            case 6:
                if (list->currentIndex() != space || list->view()->isVisible())
                    return false;
                SaveScreenScreenshot(dialog, "colour_matching_" + shot + "_set");
                ClickWidget(dialog->GetDlgItem(IDOK));
                ++phase;
                return true;
            }
            ++phase;
            return false;
        });
        ASSERT_TRUE(session.Command(ID_COLORMATCHING));
        EXPECT_EQ(phase, 7);
    }

    ScratchFolder scratch;
    ProgramSession session{scratch.Path()};
};

TEST_F(ColourMatchingOnX, TheScreenPictureIsMatchedToTheMonitorProfileAsLittleCmsDoes)
{
    ASSERT_TRUE(fs::exists(kClayRgb)) << "argyll-ref is one of the test packages";
    ASSERT_TRUE(session.Start({Photo("garden.jpg")}));
    WaitUntilShown(&session.Frame());
    const std::vector<uint8_t> before = Samples(*session.Picture().GetImage());

    SetUpMatching(kClayRgb, 1, "clay"); // sRGB
    // The view remakes its picture once the dialog has told the main window.
    EXPECT_TRUE(WaitUntil([&] { return Samples(*session.Picture().GetImage()) != before; }, 20000));
    ProgramSession::Pump(100);
    SaveScreenScreenshot(&session.Frame(), "colour_matching_clay_matched");
    EXPECT_EQ(session.messages, std::vector<std::string>{LoadStringResource(6246)});

    ColorSettings settings;
    GetColorSettings(settings);
    EXPECT_EQ(settings.colorSpaceKind, 14);
    EXPECT_EQ(settings.displayProfilePath, kClayRgb);

    // Ours against Little CMS: the input-matched picture (sRGB) into the monitor's profile.
    CDib source;
    ASSERT_TRUE(CreateDibFromImage(session.View().GetMainImage(), source));
    const std::vector<uint8_t> shown = Samples(*session.Picture().GetImage());
    ASSERT_EQ(shown.size(), before.size());
    const DeltaE d = CompareWithLittleCms(Samples(source), shown, kClayRgb);
    std::printf("shown vs Little CMS, sRGB to ClayRGB1998: mean dE2000 %.3f, p99 %.3f\n", d.mean, d.p99);
    EXPECT_LE(d.mean, kMeanDeltaE);
    EXPECT_LE(d.p99, kP99DeltaE);
}

TEST_F(ColourMatchingOnX, EachMatchingThatCannotRunIsReportedOnceAndLeavesThePicture)
{
    // The photo's own profile and the monitor profile are both unreadable: neither the input
    // nor the display matching can run, and each says so once.
    const std::string photo = Photo("broken-profile.jpg");
    {
        std::ifstream in(photo, std::ios::binary);
        std::string jpeg((std::istreambuf_iterator<char>(in)), {});
        const std::string payload = std::string("ICC_PROFILE\0\x01\x01", 14) + std::string(200, '\x5a');
        const size_t length = payload.size() + 2;
        const std::string app2 = std::string("\xff\xe2", 2) + char(length >> 8) + char(length & 0xff) + payload;
        jpeg.insert(2, app2);
        std::ofstream(photo, std::ios::binary) << jpeg;
    }
    const std::string monitor = scratch / "monitor.icc";
    std::ofstream(monitor, std::ios::binary) << std::string(300, '\x11');
    ASSERT_TRUE(session.Start({photo}));
    WaitUntilShown(&session.Frame());
    const std::vector<uint8_t> before = Samples(*session.Picture().GetImage());

    SetUpMatching(monitor, 2, "broken"); // AdobeRGB
    EXPECT_TRUE(WaitUntil([&] { return session.messages.size() >= 3; }, 20000));
    ProgramSession::Pump(500);
    SaveScreenScreenshot(&session.Frame(), "colour_matching_broken_after");
    EXPECT_EQ(session.messages, (std::vector<std::string>{LoadStringResource(6246), LoadStringResource(6256),
                                                          LoadStringResource(6256)}));
    EXPECT_EQ(Samples(*session.Picture().GetImage()), before) << "the picture stays as it was";
}

} // namespace
