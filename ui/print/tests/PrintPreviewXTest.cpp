// The print preview on a real X server, driven with the pointer and keyboard as a person does:
// page buttons, a choice, typing a header, the column arrows, a larger window; each step kept
// as a screenshot (test-output/screenshots/print_preview_*.png) for a person to look at.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QTimer>
#include <QToolButton>

#include "controls/dialog/DialogEx.h"
#include "media/draw/ColorScheme.h"
#include "media/util/ProfileSettings.h"
#include "platform/gui/Resources.h"
#include "platform/gui/testmain/TestScreenshots.h"
#include "platform/system/Registry.h"
#include "platform/system/tests/ScratchFolder.h"
#include "resources/VelostraPI/ResourceIds.h"
#include "ui/print/APhotoPrintDlog.h"
#include "ui/print/tests/PrintTestSupport.h"

namespace {

using Dlg = CAPhotoPrintDlog;

class PreviewOnX : public ::testing::Test {
protected:
    // The user and machine directory variables point into a scratch folder, so the settings the
    // dialog stores stay away from the real ones. The printer writes to a PDF at 300 dpi.
    PreviewOnX()
        : user(registry::kUserDirVariable, registry / "user"), machine(registry::kMachineDirVariable, registry / "machine"),
          printer(scratch / "printer.pdf", 300)
    {
        RegisterResourceModule(VelostraPIResources());
        SetSettingsRoot(HKEY_CURRENT_USER);
        SetSettingsPath("SOFTWARE\\Pelora\\PVPI");
        CDialogEx::SetDefaultBkColor(GetSchemeSysColor(COLOR_BTNFACE)); // as the program's start-up
        // A harbour-like picture: sky, sea and a red boat, with notes on its parts.
        MakePicture(view.picture, 1200, 900, [](int x, int y) -> uint32_t {
            // The boat's rectangle is the same as the first annotation's area, so that area's
            // outline surrounds the red.
            if (x > 500 && x < 760 && y > 520 && y < 640)
                return 0xC02020u;
            // The sky darkens by 0x010101 every 8 rows, so at y = 80 it is 0x60A0E0 - 10 *
            // 0x010101 = 0x5696D6. The sea changes shade in stripes 40 pixels wide.
            return y < 450 ? (0x60A0E0u - uint32_t(y / 8) * 0x010101u) : (0x205080u + uint32_t((x / 40) % 2) * 0x000810u);
        });
        view.title = "港の朝";
        view.entries.push_back(TextEntry("赤い船が朝の港に入ってきました。", 0, RECT{500, 520, 760, 640}, kAnoShapeRect));
        view.entries.push_back(TextEntry("Sky over the harbour, clear in the morning.", 0, RECT{100, 60, 1100, 400},
                                         kAnoShapeEllipse));
        // Twenty-four more notes fill several pages. Every fourth one is at outline level 1.
        for (int i = 1; i <= 24; ++i)
            view.entries.push_back(TextEntry("メモ " + std::to_string(i) + ": note on the quay, written on the spot.",
                                             i % 4 == 0 ? 1 : 0, RECT{40 * i, 700, 40 * i + 120, 860}, kAnoShapeRect));
    }
    ~PreviewOnX() override { UnregisterResourceModule(VelostraPIResources()); }

    ScratchFolder scratch, registry;
    ScopedEnv user, machine;
    ScopedPdfPrinter printer;
    PrintTestView view;
};

} // namespace

TEST_F(PreviewOnX, APersonStepsThroughThePagesAndChangesTheChoices)
{
    {
        Dlg dialog(&view, view.style, view.entries, {}, false);
        // A zero-delay timer runs once DoModal's loop has started, so the scripted steps act on
        // the shown dialog while DoModal blocks. A failing ASSERT inside it leaves only the
        // lambda.
        QTimer::singleShot(0, &dialog, [&] {
            dialog.move(40, 40);
            dialog.resize(980, 640);
            ASSERT_TRUE(WaitUntilShown(&dialog));
            // An empty page rectangle means the preview has not been laid out yet. Clicks made
            // before then would act on nothing.
            ASSERT_TRUE(WaitUntil([&] { return !dialog.GetPageRect().isEmpty(); }));
            SaveScreenScreenshot(&dialog, "print_preview_page1");

            ClickWidget(dialog.GetDlgItem(Dlg::kNextPage));
            EXPECT_TRUE(WaitUntil([&] { return dialog.GetCurrentPage() == 2; }));
            EXPECT_EQ(dialog.GetDlgItemText(Dlg::kPageText), "2/" + std::to_string(dialog.GetPageCount()));
            SaveScreenScreenshot(&dialog, "print_preview_page2");

            const int pages = dialog.GetPageCount();
            ClickWidget(dialog.GetDlgItem(Dlg::kSplitNo));
            EXPECT_TRUE(WaitUntil([&] { return view.style.m_splitPage == 0; }));
            // Turning off the split reduces the number of pages compared with the count before the
            // click.
            EXPECT_LT(dialog.GetPageCount(), pages);
            SaveScreenScreenshot(&dialog, "print_preview_no_extracted_images");

            ClickWidget(dialog.GetDlgItem(Dlg::kHeaderEdit));
            // xdotool sends real key events through the X server, 20 ms apart, to the field the
            // click focused.
            RunXdoTool({"type", "--delay", "20", "Harbour walk, spring"});
            EXPECT_TRUE(WaitUntil([&] { return view.style.m_header == "Harbour walk, spring"; }));
            ClickWidget(dialog.GetDlgItem(Dlg::kFooterEdit));
            RunXdoTool({"type", "--delay", "20", "Pelora"});
            EXPECT_TRUE(WaitUntil([&] { return view.style.m_footer == "Pelora"; }));
            ClickWidget(dialog.GetDlgItem(Dlg::kPrevPage));
            EXPECT_TRUE(WaitUntil([&] { return dialog.GetCurrentPage() == 1; }));
            SaveScreenScreenshot(&dialog, "print_preview_header_footer");

            const QList<QToolButton*> arrows = dialog.GetDlgItem(Dlg::kColumnSpin)->findChildren<QToolButton*>();
            ASSERT_EQ(arrows.size(), 2);
            ClickWidget(arrows[0]);
            // The first of the spin box's two arrow buttons brings the column count to 3. The edit
            // box beside it has to show the same value.
            EXPECT_TRUE(WaitUntil([&] { return view.style.m_columns == 3; }));
            EXPECT_EQ(dialog.GetDlgItemText(Dlg::kColumnEdit), "3");
            dialog.resize(1180, 820);
            // After the resize, the preview lays the page out again at a larger size.
            EXPECT_TRUE(WaitUntil([&] { return dialog.GetPageRect().height() > 600; }));
            SaveScreenScreenshot(&dialog, "print_preview_three_columns_large");

            ClickWidget(dialog.GetDlgItem(Dlg::kClose));
        });
        QTimer::singleShot(60000, &dialog, [&] { dialog.EndDialog(IDRETRY); }); // never needed
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    }
    // Kept for the next preview when the dialog goes.
    EXPECT_EQ(ReadSettingString(7, "AnoPrintHeader"), "Harbour walk, spring");
}

TEST_F(PreviewOnX, SaveModeSavesThePageShown)
{
    Dlg dialog(&view, view.style, view.entries, {}, true);
    QTimer::singleShot(0, &dialog, [&] {
        dialog.move(40, 40);
        ASSERT_TRUE(WaitUntilShown(&dialog));
        ASSERT_TRUE(WaitUntil([&] { return !dialog.GetPageRect().isEmpty(); }));
        ClickWidget(dialog.GetDlgItem(Dlg::kNextPage));
        EXPECT_TRUE(WaitUntil([&] { return dialog.GetCurrentPage() == 2; }));
        SaveScreenScreenshot(&dialog, "print_preview_save_mode");
        // In save mode the action button carries the save label. Clicking it ends the dialog with
        // IDOK.
        EXPECT_EQ(dialog.GetDlgItemText(Dlg::kAction), "保存");
        ClickWidget(dialog.GetDlgItem(Dlg::kAction));
    });
    QTimer::singleShot(60000, &dialog, [&] { dialog.EndDialog(IDRETRY); });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    // The page shown when the dialog closed is still available after DoModal returns.
    EXPECT_EQ(dialog.GetCurrentPage(), 2);
}
