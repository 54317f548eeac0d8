// The print preview on the offscreen platform: it opens on page 1 of the view's pages, every
// choice changes the style and lays the pages out again, the page buttons step within the pages,
// the header and footer are held to 64 characters and remembered, the check marks of the outline
// choose what prints, the font and printer questions pause the owner, and without a printer or a
// print copy of the picture it ends at once.
#include <gtest/gtest.h>

#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "media/util/ProfileSettings.h"
#include "platform/gui/CommandIds.h"
#include "platform/gui/FontDialog.h"
#include "platform/gui/Resources.h"
#include "platform/system/Registry.h"
#include "platform/system/tests/ScratchFolder.h"
#include "resources/VelostraPI/ResourceIds.h"
#include "ui/panes/APhotoTree.h"
#include "ui/print/APhotoPrintDlog.h"
#include "ui/print/PrintScreenSave.h"
#include "ui/print/tests/PrintTestSupport.h"

namespace {

using Dlg = CAPhotoPrintDlog;

// A fresh fixture is built for each test. Members are initialised in declaration order, so
// `scratch` and `registry` exist before `user`, `machine` and `printer` are constructed from paths
// inside them. The registry folders are handed to the settings through environment variables, and
// the PDF printer writes `printer.pdf` at 300 dpi.
class PrintDlogTest : public ::testing::Test {
protected:
    PrintDlogTest()
        : user(registry::kUserDirVariable, registry / "user"), machine(registry::kMachineDirVariable, registry / "machine"),
          printer(scratch / "printer.pdf", 300)
    {
        // The resources must be registered before any dialog loads its strings or controls. The
        // destructor unregisters them so the next test starts clean.
        RegisterResourceModule(VelostraPIResources());
        // Settings land under this root and path, which is what later lets `ReadSettingString` and
        // a second dialog see the header and footer one dialog stored.
        SetSettingsRoot(HKEY_CURRENT_USER);
        SetSettingsPath("SOFTWARE\\Pelora\\PVPI");
        // Every pixel is 0xFF0000, so the grab test can count that exact colour on the drawn page.
        MakePicture(view.picture, 400, 300, [](int, int) { return 0xFF0000u; });
        // Forty rows named "Note 1" to "Note 40". Every third row (3, 6, …, 39, thirteen in all)
        // is made with 1 as the second argument and the rest with 0.
        for (int i = 1; i <= 40; ++i)
            view.entries.push_back(TextEntry("Note " + std::to_string(i) + " with a few words on it", i % 3 == 0 ? 1 : 0));
    }
    ~PrintDlogTest() override { UnregisterResourceModule(VelostraPIResources()); }

    // Runs the dialog; `act` runs once it is up and must end it.
    int Run(Dlg& dialog, const std::function<void(Dlg&)>& act)
    {
        // A zero-delay timer fires only once `DoModal` runs its event loop, so `act` sees the
        // dialog shown. The references stay valid because `DoModal` blocks until `act` ends the
        // dialog; if `act` never ends it, the test hangs.
        QTimer::singleShot(0, &dialog, [&] { act(dialog); });
        return dialog.DoModal();
    }
    // `click()` emits the button's signals as a user click would.
    static void Click(Dlg& d, UINT id) { qobject_cast<QAbstractButton*>(d.GetDlgItem(id))->click(); }
    static std::string PageText(Dlg& d) { return d.GetDlgItemText(Dlg::kPageText); }
    // Builds the page indicator text, for example `Indicator(3, 7)` gives "3/7".
    static std::string Indicator(int page, int count) { return std::to_string(page) + "/" + std::to_string(count); }

    ScratchFolder scratch, registry;
    ScopedEnv user, machine;
    ScopedPdfPrinter printer;
    PrintTestView view;
    // Each call of the pause callback appends its argument. Tests therefore compare whole
    // sequences, such as {true, false} for one pause around one question.
    std::vector<bool> paused;
    std::function<void(bool)> pause = [this](bool on) { paused.push_back(on); };
};

} // namespace

TEST_F(PrintDlogTest, OpensOnPageOneOfTheViewsPagesWithTheStylesChoices)
{
    // The same checks run in print mode and in save mode; only the action button's text differs.
    for (bool save : {false, true}) {
        SCOPED_TRACE(save);
        // A separate view per mode keeps its `prepared` and `ended` counters at zero for each
        // pass.
        PrintTestView v;
        v.picture.Free();
        MakePicture(v.picture, 400, 300, [](int, int) { return 0xFF0000u; });
        v.entries = view.entries;
        // With the date switched off in the style, the dialog must open with "no date" chosen.
        v.style.m_date = 0;
        Dlg dialog(&v, v.style, v.entries, pause, save);
        const int result = Run(dialog, [&](Dlg& d) {
            // The view prepared its print copy exactly once, before the dialog came up.
            EXPECT_EQ(v.prepared, 1);
            EXPECT_EQ(v.style.m_inPrintDialog, 1);
            EXPECT_EQ(d.windowTitle().toStdString(), "印刷プレビュー");
            EXPECT_EQ(d.GetDlgItemText(Dlg::kAction), save ? "保存" : "印刷");
            const int pages = v.style.m_pageCount;
            // Forty entries in the default two columns need more than two pages, so both page
            // buttons have something to test.
            EXPECT_GT(pages, 2);
            EXPECT_EQ(d.GetPageCount(), pages);
            EXPECT_EQ(PageText(d), Indicator(1, pages));
            EXPECT_FALSE(d.GetDlgItem(Dlg::kPrevPage)->isEnabled());
            EXPECT_TRUE(d.GetDlgItem(Dlg::kNextPage)->isEnabled());
            EXPECT_EQ(d.GetDlgItemText(Dlg::kColumnEdit), "2");
            EXPECT_TRUE(d.IsDlgButtonChecked(Dlg::kSplitYes) && !d.IsDlgButtonChecked(Dlg::kSplitNo));
            EXPECT_TRUE(d.IsDlgButtonChecked(Dlg::kDateNo) && !d.IsDlgButtonChecked(Dlg::kDateYes));
            // Every annotation of the outline, checked: all print.
            ASSERT_EQ(d.GetTree()->GetItemCount(), 40);
            for (int i = 1; i <= 40; ++i)
                EXPECT_EQ(d.GetTree()->GetCheckState(i), 1) << i;
            // The page is an A4 sheet drawn with the picture on it.
            d.resize(1000, 700);
            // The window is resized first so the page rectangle has a known size.
            const QImage shot = d.grab().toImage();
            const QRect page = d.GetPageRect();
            ASSERT_FALSE(page.isEmpty());
            // A4 is 297 by 210 mm, about 1.414, and the drawn page must keep that ratio within
            // 0.03.
            EXPECT_NEAR(double(page.height()) / page.width(), 297.0 / 210, 0.03);
            // The upper half of the page must hold red pixels covering at least a twentieth of the
            // whole page area. For a 400 by 566 page that is 11320 pixels.
            EXPECT_GT(CountColor(shot, page.adjusted(0, 0, 0, -page.height() / 2), 0xFF0000), page.width() * page.height() / 20);
            Click(d, Dlg::kAction);
        });
        // Ending through the action button returns IDOK, clears the style's in-dialog flag and
        // gives back the print copy once.
        EXPECT_EQ(result, IDOK);
        EXPECT_EQ(v.style.m_inPrintDialog, 0);
        EXPECT_EQ(v.ended, 1) << "the print copy is given back";
        EXPECT_EQ(dialog.GetCurrentPage(), 1);
    }
}

TEST_F(PrintDlogTest, PageButtonsStepWithinThePagesAndTheSavedPageIsTheOneShown)
{
    Dlg dialog(&view, view.style, view.entries, pause, true);
    int pages = 0;
    EXPECT_EQ(Run(dialog, [&](Dlg& d) {
                  pages = d.GetPageCount();
                  // The loop makes `pages + 1` clicks, so the last clicks come on the last page
                  // and must not move past it.
                  for (int i = 1; i < pages + 2; ++i)
                      Click(d, Dlg::kNextPage);
                  EXPECT_EQ(d.GetCurrentPage(), pages);
                  EXPECT_EQ(PageText(d), Indicator(pages, pages));
                  EXPECT_FALSE(d.GetDlgItem(Dlg::kNextPage)->isEnabled());
                  EXPECT_TRUE(d.GetDlgItem(Dlg::kPrevPage)->isEnabled());
                  Click(d, Dlg::kPrevPage);
                  EXPECT_EQ(PageText(d), Indicator(pages - 1, pages));
                  Click(d, Dlg::kAction);
              }),
              IDOK);
    ASSERT_GT(pages, 2);
    // The current page can still be read after the dialog has ended.
    EXPECT_EQ(dialog.GetCurrentPage(), pages - 1);
    // The page the preview showed is the page saved.
    const std::string pdf = scratch / "saved.pdf";
    // The page is laid out again on its own, without the dialog. Its footer number must match the
    // page shown and the page count the style holds.
    ASSERT_TRUE(WritePrintPage(pdf, view.Document(), view.style, dialog.GetCurrentPage()));
    EXPECT_NE(PdfText(pdf).find(Indicator(pages - 1, view.style.m_pageCount)), std::string::npos) << PdfText(pdf);
}

TEST_F(PrintDlogTest, ColumnsLayThePagesOutAgainAndTheCurrentPageFollows)
{
    Dlg dialog(&view, view.style, view.entries, pause, false);
    Run(dialog, [&](Dlg& d) {
        auto* edit = qobject_cast<QLineEdit*>(d.GetDlgItem(Dlg::kColumnEdit));
        const int two = d.GetPageCount();
        // Moving to the last page under two columns means the shorter three-column layout must
        // pull the current page back.
        for (int i = 1; i < two; ++i)
            Click(d, Dlg::kNextPage);
        edit->setText("3");
        EXPECT_EQ(view.style.m_columns, 3);
        const int three = d.GetPageCount();
        EXPECT_LT(three, two);
        EXPECT_EQ(d.GetCurrentPage(), three) << "clamped to the last page";
        EXPECT_EQ(PageText(d), Indicator(three, three));
        // The arrows step within 1..3.
        const QList<QToolButton*> arrows = d.GetDlgItem(Dlg::kColumnSpin)->findChildren<QToolButton*>();
        ASSERT_EQ(arrows.size(), 2);
        // The first arrow is the up arrow; at 3 it changes nothing.
        arrows[0]->click(); // up: stays at 3
        EXPECT_EQ(view.style.m_columns, 3);
        // Three down clicks from 3 give 2, then 1, then 1 again, so the last click tests the lower
        // bound.
        arrows[1]->click();
        arrows[1]->click();
        arrows[1]->click();
        EXPECT_EQ(view.style.m_columns, 1);
        EXPECT_EQ(edit->text(), "1");
        EXPECT_GT(d.GetPageCount(), two);
        // Typing out of range is refused by the edit; an empty edit changes nothing.
        edit->selectAll();
        // With all the text selected, typing "5" is rejected by the edit, and the style keeps 1.
        QTest::keyClicks(edit, "5");
        EXPECT_EQ(view.style.m_columns, 1);
        edit->clear();
        EXPECT_EQ(view.style.m_columns, 1);
        // Going back to two columns must give back exactly the original page count.
        QTest::keyClicks(edit, "2");
        EXPECT_EQ(view.style.m_columns, 2);
        EXPECT_EQ(d.GetPageCount(), two);
        Click(d, Dlg::kClose);
    });
}

TEST_F(PrintDlogTest, EachChoiceSetsItsSwitchAndLaysOut)
{
    // Pairs a switch's two radio buttons with a pointer to the style's int member they set, read
    // through `view.style.*c.field`.
    struct Choice {
        UINT yes, no;
        int CAnoTextStyle::*field;
    } choices[] = {{Dlg::kSplitYes, Dlg::kSplitNo, &CAnoTextStyle::m_splitPage},
                   {Dlg::kNumbersYes, Dlg::kNumbersNo, &CAnoTextStyle::m_pageNumbers},
                   {Dlg::kAreaYes, Dlg::kAreaNo, &CAnoTextStyle::m_areaMarkers},
                   {Dlg::kDateYes, Dlg::kDateNo, &CAnoTextStyle::m_date}};
    Dlg dialog(&view, view.style, view.entries, pause, false);
    Run(dialog, [&](Dlg& d) {
        for (const Choice& c : choices) {
            // `begun` counts layouts. Each changed switch must lay out exactly once more.
            const int begun = view.begun;
            Click(d, c.no);
            EXPECT_EQ(view.style.*c.field, 0) << c.no;
            EXPECT_TRUE(d.IsDlgButtonChecked(c.no) && !d.IsDlgButtonChecked(c.yes)) << c.no;
            EXPECT_EQ(view.begun, begun + 1) << "laid out again";
            Click(d, c.no); // clicking the chosen one again keeps it chosen
            EXPECT_TRUE(d.IsDlgButtonChecked(c.no)) << c.no;
            Click(d, c.yes);
            EXPECT_EQ(view.style.*c.field, 1) << c.yes;
            EXPECT_TRUE(d.IsDlgButtonChecked(c.yes) && !d.IsDlgButtonChecked(c.no)) << c.yes;
        }
        // Without extracted images the annotations share cells: fewer pages.
        const int split = d.GetPageCount();
        Click(d, Dlg::kSplitNo);
        EXPECT_LT(d.GetPageCount(), split);
        Click(d, Dlg::kClose);
    });
    // The flag is cleared even though the dialog ended through Close rather than the action
    // button.
    EXPECT_EQ(view.style.m_inPrintDialog, 0) << "cleared however the preview ends";
}

TEST_F(PrintDlogTest, HeaderAndFooterAreHeldTo64CharactersAndRemembered)
{
    {
        Dlg dialog(&view, view.style, view.entries, pause, false);
        Run(dialog, [&](Dlg& d) {
            auto* header = qobject_cast<QPlainTextEdit*>(d.GetDlgItem(Dlg::kHeaderEdit));
            auto* footer = qobject_cast<QPlainTextEdit*>(d.GetDlgItem(Dlg::kFooterEdit));
            header->setFocus();
            // Sixty ASCII characters, then nine committed one at a time through input method
            // events. Only four fit before the 64-character limit (60 + 4).
            QTest::keyClicks(header, QString(60, QLatin1Char('h')));
            // The Japanese part as an input method commits it, a character at a time.
            for (const QChar c : QString::fromStdString("ヘッダーの文字列長")) {
                QInputMethodEvent commit;
                commit.setCommitString(QString(c));
                QApplication::sendEvent(header, &commit);
            }
            EXPECT_EQ(header->toPlainText().size(), 64);
            // The stored UTF-8 string is turned back into a QString, so the limit is checked in
            // characters, not bytes.
            EXPECT_EQ(QString::fromStdString(view.style.m_header).size(), 64);
            EXPECT_EQ(view.style.m_header, std::string(60, 'h') + "ヘッダー");
            QTest::keyClicks(footer, "Footer text");
            EXPECT_EQ(view.style.m_footer, "Footer text");
            Click(d, Dlg::kClose);
        });
    }
    // The header was written to the settings by the time the first dialog closed.
    EXPECT_EQ(ReadSettingString(7, "AnoPrintHeader"), std::string(60, 'h') + "ヘッダー");
    // The next preview, in a style that knows nothing of it, starts with both texts.
    PrintTestView other;
    other.entries = view.entries;
    Dlg again(&other, other.style, other.entries, pause, false);
    Run(again, [&](Dlg& d) {
        EXPECT_EQ(d.GetDlgItemText(Dlg::kHeaderEdit), std::string(60, 'h') + "ヘッダー");
        EXPECT_EQ(d.GetDlgItemText(Dlg::kFooterEdit), "Footer text");
        EXPECT_EQ(other.style.m_footer, "Footer text");
        Click(d, Dlg::kClose);
    });
}

TEST_F(PrintDlogTest, CheckMarksOfTheOutlineChooseWhatPrints)
{
    // One value per outline row, with 0-based index i belonging to tree row i + 1. Row 5 therefore
    // starts unchecked and row 6 checked.
    view.style.m_expanded.assign(40, 1);
    view.style.m_expanded[4] = 0;
    Dlg dialog(&view, view.style, view.entries, pause, false);
    Run(dialog, [&](Dlg& d) {
        CAPhotoTree* tree = d.GetTree();
        EXPECT_EQ(tree->GetCheckState(5), 0);
        EXPECT_EQ(tree->GetCheckState(6), 1);
        const int pages = d.GetPageCount();
        // A click on a check box takes the row out of the printout.
        for (int row = 1; row <= 20; ++row) {
            tree->EnsureVisible(row);
            const RECT box = tree->GetCheckBoxRect(row);
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier,
                              QPoint((box.left + box.right) / 2, (box.top + box.bottom) / 2));
        }
        ASSERT_EQ(view.style.m_expanded.size(), 40u);
        for (int i = 0; i < 20; ++i)
            EXPECT_EQ(view.style.m_expanded[size_t(i)], i == 4 ? 1u : 0u) << i;
        EXPECT_LT(d.GetPageCount(), pages);
        EXPECT_EQ(tree->GetItemCount(), 40) << "nothing is dragged or edited in the preview";
        Click(d, Dlg::kAction);
    });
    // The printout follows the marks.
    ASSERT_TRUE(PrintView(&view, true));
    const std::string text = PdfText(scratch / "printer.pdf");
    EXPECT_NE(text.find("Note 5 "), std::string::npos);
    EXPECT_EQ(text.find("Note 6 "), std::string::npos);
    EXPECT_NE(text.find("Note 21 "), std::string::npos);
}

TEST_F(PrintDlogTest, TheFontQuestionPausesTheOwnerAndChangesTheText)
{
    LOGFONTA asked{};
    LOGFONTA big = view.style.m_logFont;
    big.lfHeight = -30;
    // The stub font dialog records the font it was asked with and checks that the owner was paused
    // for the question. It answers with a font of height -30 and the colour it was given. The
    // previous service is restored once the dialog is done.
    const FontDialogService previous = SetFontDialogService([&](const FontDialogRequest& r) {
        asked = r.font;
        EXPECT_EQ(paused, std::vector<bool>{true});
        return std::optional<FontDialogAnswer>(FontDialogAnswer{big, r.color});
    });
    // With splitting off, the texts share cells, so a larger font must add pages.
    view.style.m_splitPage = 0; // the texts share cells: their size decides the pages
    Dlg dialog(&view, view.style, view.entries, pause, false);
    Run(dialog, [&](Dlg& d) {
        const int pages = d.GetPageCount();
        Click(d, Dlg::kFont);
        EXPECT_EQ(asked.lfHeight, -11) << "starts from the style's description";
        EXPECT_EQ(view.style.m_logFont.lfHeight, -30);
        EXPECT_GT(d.GetPageCount(), pages);
        Click(d, Dlg::kClose);
    });
    SetFontDialogService(previous);
    // The owner was paused once for the font question and released once after it.
    EXPECT_EQ(paused, (std::vector<bool>{true, false}));
}

TEST_F(PrintDlogTest, PrinterSetupMakesThePreviewAgain)
{
    // The view's window takes the print setup: the next printers are landscape, then none.
    int setups = 0;
    bool none = false;
    // The setup command swaps in a printer factory. The first call gives landscape PDF printers;
    // once `none` is set, it gives none.
    view.AddCommand(ID_FILE_PRINT_SETUP, [&] {
        ++setups;
        // The owner is paused while the setup runs.
        EXPECT_EQ(paused.back(), true);
        SetPrinterFactory([&](bool) -> std::unique_ptr<QPrinter> {
            if (none)
                return nullptr;
            auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
            p->setOutputFormat(QPrinter::PdfFormat);
            p->setOutputFileName(QString::fromStdString(scratch / "landscape.pdf"));
            p->setResolution(300);
            p->setPageOrientation(QPageLayout::Landscape);
            return p;
        });
    });
    Dlg dialog(&view, view.style, view.entries, pause, false);
    const int result = Run(dialog, [&](Dlg& d) {
        d.resize(1000, 700);
        // Grabbing forces a paint, so `GetPageRect` reflects the current layout.
        d.grab();
        EXPECT_GT(d.GetPageRect().height(), d.GetPageRect().width());
        Click(d, Dlg::kNextPage);
        Click(d, Dlg::kPrinterSetup);
        EXPECT_EQ(setups, 1);
        EXPECT_EQ(d.GetCurrentPage(), 2) << "the page shown stays";
        d.grab();
        EXPECT_GT(d.GetPageRect().width(), d.GetPageRect().height());
        none = true;
        // After this setup no printer can be made, so the dialog ends on its own with IDCANCEL.
        Click(d, Dlg::kPrinterSetup); // no printer now: the preview ends
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(setups, 2);
    // Each of the two setups paused and then released the owner.
    EXPECT_EQ(paused, (std::vector<bool>{true, false, true, false}));
    EXPECT_EQ(view.ended, 1);
}

TEST_F(PrintDlogTest, WithoutAPrinterOrAPrintCopyItEndsAtOnce)
{
    {
        // A factory that returns no printer makes the dialog end before it is shown.
        const PrinterFactory previous = SetPrinterFactory([](bool) { return std::unique_ptr<QPrinter>(); });
        Dlg dialog(&view, view.style, view.entries, pause, false);
        // IDRETRY would come only if the dialog reached its event loop; IDCANCEL shows it ended
        // first.
        QTimer::singleShot(3000, &dialog, [&] { dialog.EndDialog(IDRETRY); }); // would mean it showed
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
        SetPrinterFactory(previous);
        EXPECT_EQ(view.prepared, 1);
        EXPECT_EQ(view.ended, 1) << "what the view prepared is given back";
    }
    {
        // The same view is reused, so `ended` is still 1 from the block above. It must stay at 1
        // when nothing was prepared, and no printer is requested at all.
        view.prepareFails = true;
        Dlg dialog(&view, view.style, view.entries, pause, false);
        QTimer::singleShot(3000, &dialog, [&] { dialog.EndDialog(IDRETRY); });
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
        EXPECT_EQ(printer.made, 0) << "no printer asked for";
        EXPECT_EQ(view.ended, 1) << "nothing prepared, nothing to give back";
    }
}
