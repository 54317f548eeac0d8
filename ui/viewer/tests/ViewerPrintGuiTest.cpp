// Printing from the viewer into a PDF printer: the print dialog as the user drives it (its
// resolution and size fields following each other, the modes, the caption line, a page without
// room for the picture), then the page read back with pdfinfo, pdftotext and pdftoppm: at 300 dpi
// the picture is 1200 / 300 inches wide, fitted it fills the printable width.
#include "ui/viewer/tests/ViewerTestSupport.h"

#include "platform/gui/CommandIds.h"
#include "platform/gui/Printing.h"
#include "platform/system/testsupport/RunCommand.h"
#include "ui/viewer/ViewPrintDlog.h"
#include "ui/viewer/ViewerImages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPageLayout>
#include <QPageSize>
#include <QTest>
#include <QTimer>
#include <functional>
#include <sstream>

namespace {

constexpr SYSTEMTIME kTaken{2005, 6, 0, 7, 13, 45, 10, 0};

// The value of one "Name:   value" line of pdfinfo's report, or empty.
std::string PdfInfoValue(const std::string& info, const std::string& name)
{
    std::istringstream lines(info);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(name + ":", 0) != 0)
            continue;
        const size_t start = line.find_first_not_of(' ', name.size() + 1);
        return start == std::string::npos ? std::string() : line.substr(start);
    }
    return {};
}

// The picture's box on the page (pixels at 100 dpi): where the pixels have the picture's red.
struct Box {
    int left = -1, top = -1, right = -1, bottom = -1;
    int Width() const { return right - left + 1; }
    int Height() const { return bottom - top + 1; }
};

class ViewerPrintTest : public ViewerTest {
protected:
    ViewerPrintTest()
    {
        m_pdf = Path("page.pdf");
        m_previousFactory = SetPrinterFactory([this](bool) {
            auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(QString::fromStdString(m_pdf));
            printer->setResolution(600);
            printer->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                               QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter));
            ++printers;
            return printer;
        });
    }
    ~ViewerPrintTest() override { SetPrinterFactory(m_previousFactory); }

    // Runs command 57609 and, once its dialog shows, `drive` on it; then lets the posted print
    // command run. The dialog's result.
    void Preview(const std::function<void(CViewPrintDlog&)>& drive)
    {
        bool driven = false;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            auto* dialog = dynamic_cast<CViewPrintDlog*>(QApplication::activeModalWidget());
            if (driven || !dialog || !dialog->isVisible())
                return;
            driven = true;
            drive(*dialog);
            if (dialog->isVisible())
                dialog->EndDialog(IDCANCEL);
        });
        timer.start(5);
        ASSERT_TRUE(Frame()->ExecuteCommand(ID_FILE_PRINT_PREVIEW));
        EXPECT_TRUE(driven);
        QApplication::processEvents();
        QApplication::processEvents();
    }
    static void Type(CViewPrintDlog& dialog, UINT id, const char* text)
    {
        auto* edit = qobject_cast<QLineEdit*>(dialog.GetDlgItem(id));
        ASSERT_TRUE(edit);
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
    static std::string TextOf(CViewPrintDlog& dialog, UINT id) { return dialog.GetDlgItemText(id); }
    static void Click(CViewPrintDlog& dialog, UINT id)
    {
        auto* button = qobject_cast<QAbstractButton*>(dialog.GetDlgItem(id));
        ASSERT_TRUE(button);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // What a Python script prints about the printed page rendered at `dpi` (as the RGB image `im`).
    std::string ReadPage(int dpi, const std::string& script)
    {
        if (RunCommand({"pdftoppm", "-r", std::to_string(dpi), "-png", "-singlefile", m_pdf, Path("page")}).status != 0)
            return {};
        return RunPythonOracle("import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1]).convert('RGB')\n" + script,
                               {Path("page.png")})
            .output;
    }
    // The picture's box on the printed page rendered at 100 dpi.
    Box PictureBox()
    {
        const std::string out = ReadPage(100, "w, h = im.size; px = im.load(); xs = []; ys = []\n"
                                              "for y in range(h):\n"
                                              "    for x in range(w):\n"
                                              "        r, g, b = px[x, y]\n"
                                              "        if 170 <= r <= 230 and (abs(r - g) > 12 or abs(r - b) > 12):\n"
                                              "            xs.append(x); ys.append(y)\n"
                                              "print(min(xs), min(ys), max(xs), max(ys), w, h) if xs else print('none')");
        Box box;
        int w = 0, h = 0;
        if (std::sscanf(out.c_str(), "%d %d %d %d %d %d", &box.left, &box.top, &box.right, &box.bottom, &w, &h) != 6)
            ADD_FAILURE() << "no picture on the page: " << out;
        return box;
    }

    std::string m_pdf;
    int printers = 0;

private:
    PrinterFactory m_previousFactory;
};

TEST_F(ViewerPrintTest, PrintsAt300DpiAndFittedToThePaper)
{
    ASSERT_TRUE(OpenPicture(1200, 900, "print me", ViewerDateFromTime(kTaken)));
    Preview([&](CViewPrintDlog& dialog) {
        Click(dialog, IDC_VPRINT_BY_RESOLUTION);
        Type(dialog, IDC_VPRINT_RESOLUTION, "300");
        // 1200 pixels at 300 dpi: 4 inches, 101.6 mm; 900: 3 inches.
        EXPECT_EQ(TextOf(dialog, IDC_VPRINT_WIDTH), "101");
        EXPECT_EQ(TextOf(dialog, IDC_VPRINT_HEIGHT), "76");
        Click(dialog, IDC_VPRINT_PRINT);
        EXPECT_FALSE(dialog.isVisible());
    });
    EXPECT_TRUE(shown.empty());
    const CommandResult pdfinfo = RunCommand({"pdfinfo", m_pdf});
    ASSERT_EQ(pdfinfo.status, 0) << "the print command made the page";
    const std::string& info = pdfinfo.output;
    EXPECT_EQ(PdfInfoValue(info, "Pages"), "1") << info;
    // A4 in points, however many decimals pdfinfo gives: 595.x by 841.x or 842.
    const std::string size = PdfInfoValue(info, "Page size");
    EXPECT_TRUE(size.starts_with("595") && size.ends_with("pts (A4)") &&
                (size.find(" x 841") != std::string::npos || size.find(" x 842") != std::string::npos))
        << info;
    const std::string text = RunCommand({"pdftotext", m_pdf, "-"}).output;
    EXPECT_NE(text.find("print me 2005/06/07 1200x900"), std::string::npos) << text;
    Box box = PictureBox();
    // Within a millimetre (the size goes through whole millimetres) and a pixel of rendering.
    EXPECT_NEAR(box.Width(), 400, 6);
    EXPECT_NEAR(box.Height(), 300, 6);
    EXPECT_NEAR(box.left + box.right, 827, 3) << "centred on the page";

    // Fitted to the paper: the printable width less the margins on each side (10 mm kept by the
    // printer, 10 mm more inside it): 170 mm.
    Preview([&](CViewPrintDlog& dialog) {
        Click(dialog, IDC_VPRINT_FIT_PAPER);
        Click(dialog, IDC_VPRINT_PRINT);
    });
    box = PictureBox();
    EXPECT_NEAR(box.Width(), 669, 4);
    EXPECT_NEAR(box.Height(), 502, 4);
    EXPECT_EQ(printers, 4) << "one printer for each preview and each print";
}

TEST_F(ViewerPrintTest, ThePrintMatchedCopyIsPrinted)
{
    // A red picture, a green copy for the screen and a blue one for the printer, as colour
    // matching hands them over.
    CImageBuffer picture, display, print;
    MakeSolid(picture, SIZE{600, 400}, 200, 30, 30);
    MakeSolid(display, picture.GetSize(), 0, 220, 0);
    MakeSolid(print, picture.GetSize(), 30, 60, 230);
    ASSERT_TRUE(viewer->OpenImage("matched", picture, display, print, 0));
    ASSERT_TRUE(Frame()->ExecuteCommand(ID_VIEWER_ROTATE_RIGHT));
    Preview([&](CViewPrintDlog& dialog) {
        Click(dialog, IDC_VPRINT_FIT_PAPER);
        Click(dialog, IDC_VPRINT_PRINT);
    });
    // Pixels of the page at 50 dpi near each picture's colours: the printer's, the screen's and
    // the picture's own.
    const std::string out =
        ReadPage(50, "near = lambda p, c: max(abs(a - b) for a, b in zip(p, c)) <= 30\n"
                     "px = list(im.getdata())\n"
                     "print(*(sum(near(p, c) for p in px) for c in ((30, 60, 230), (0, 220, 0), (200, 30, 30))))");
    long printed = -1, screen = -1, own = -1;
    ASSERT_EQ(std::sscanf(out.c_str(), "%ld %ld %ld", &printed, &screen, &own), 3) << out;
    // Fitted to the paper, turned upright: some 320 x 480 pixels of the page.
    EXPECT_GT(printed, 100000);
    EXPECT_EQ(screen, 0);
    EXPECT_EQ(own, 0);
    EXPECT_TRUE(shown.empty());
}

TEST_F(ViewerPrintTest, TheFieldsFollowEachOtherAndAPageWithoutRoomPrintsNothing)
{
    // A tall picture: the printable height limits it, so the caption's lines count.
    ASSERT_TRUE(OpenPicture(600, 1200, "print me", ViewerDateFromTime(kTaken)));
    ViewerPageStyle& style = View()->GetPageStyle();
    Preview([&](CViewPrintDlog& dialog) {
        const CViewPrintSize& sizes = dialog.GetSizes();
        ASSERT_TRUE(sizes.CanPrint());
        // At the start: the largest size and its resolution.
        EXPECT_EQ(TextOf(dialog, IDC_VPRINT_WIDTH), sizes.PixelsToMmText(sizes.GetLargestWidth()));
        EXPECT_EQ(TextOf(dialog, IDC_VPRINT_RESOLUTION), std::to_string(sizes.GetMinResolution()));
        // A width beyond the page gives the largest; the height and resolution follow.
        Type(dialog, IDC_VPRINT_WIDTH, "900");
        EXPECT_EQ(TextOf(dialog, IDC_VPRINT_WIDTH), sizes.PixelsToMmText(sizes.GetLargestWidth()));
        EXPECT_EQ(TextOf(dialog, IDC_VPRINT_HEIGHT), sizes.PixelsToMmText(sizes.GetLargestHeight()));
        Type(dialog, IDC_VPRINT_HEIGHT, "0");
        EXPECT_EQ(TextOf(dialog, IDC_VPRINT_WIDTH), "");
        EXPECT_EQ(TextOf(dialog, IDC_VPRINT_RESOLUTION), "0");
        Type(dialog, IDC_VPRINT_RESOLUTION, "600");
        EXPECT_EQ(TextOf(dialog, IDC_VPRINT_WIDTH), "25");
        EXPECT_EQ(TextOf(dialog, IDC_VPRINT_HEIGHT), "51");
        EXPECT_EQ(style.printDpi, 600);
        EXPECT_EQ(style.printWidth, dialog.GetSizes().MmToPixels(25));
        EXPECT_EQ(style.printHeight, dialog.GetSizes().MmToPixels(51));

        // Fitted to the paper the size controls rest; by resolution they work again.
        Click(dialog, IDC_VPRINT_FIT_PAPER);
        for (UINT id : {2727u, 2728u, 2729u, 2730u, 2731u, 2732u, 2733u, 2734u})
            EXPECT_FALSE(dialog.GetDlgItem(id)->isEnabled()) << id;
        EXPECT_EQ(style.sizeMode, 0);
        Click(dialog, IDC_VPRINT_BY_RESOLUTION);
        EXPECT_TRUE(dialog.GetDlgItem(IDC_VPRINT_WIDTH)->isEnabled());

        // Too low a resolution: 6293, and the smallest that fits.
        Type(dialog, IDC_VPRINT_RESOLUTION, "20");
        Click(dialog, IDC_VPRINT_PRINT);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(Messages(), std::vector<std::string>{"入力された解像度は低すぎます"});
        EXPECT_EQ(TextOf(dialog, IDC_VPRINT_RESOLUTION), std::to_string(sizes.GetMinResolution()));

        dialog.EndDialog(IDCANCEL);
    });
    EXPECT_EQ(printers, 1) << "closed: nothing printed";

    // A caption in a large font takes its lines from the picture; the name alone takes fewer.
    style.font.lfHeight = -120;
    int withInfo = 0;
    Preview([&](CViewPrintDlog& dialog) {
        withInfo = dialog.GetSizes().GetLargestHeight();
        Click(dialog, IDC_VPRINT_INFO_OFF);
        EXPECT_EQ(style.showInfo, 0);
        EXPECT_GT(dialog.GetSizes().GetLargestHeight(), withInfo) << "the information line off: more room";
        Click(dialog, IDC_VPRINT_INFO_ON);
    });

    // A caption taller than the printable height leaves no room: nothing to print, no division
    // by nothing, the preview without a picture.
    shown.clear();
    style.font.lfHeight = -3000;
    Preview([&](CViewPrintDlog& dialog) {
        EXPECT_FALSE(dialog.GetSizes().CanPrint());
        EXPECT_FALSE(dialog.GetDlgItem(IDC_VPRINT_PRINT)->isEnabled());
        Type(dialog, IDC_VPRINT_WIDTH, "100");
        Type(dialog, IDC_VPRINT_RESOLUTION, "300");
        EXPECT_EQ(TextOf(dialog, IDC_VPRINT_WIDTH), "0");
        const QImage preview = dialog.GetDlgItem(IDC_VPRINT_PREVIEW)->grab().toImage();
        const QRect page = dialog.GetPreviewPageRect();
        ASSERT_FALSE(page.isEmpty());
        int coloured = 0;
        for (int y = page.top(); y <= page.bottom(); ++y)
            for (int x = page.left(); x <= page.right(); ++x) {
                const QRgb c = preview.pixel(x, y);
                coloured += qRed(c) > 150 && qRed(c) < 230 && std::abs(qRed(c) - qBlue(c)) > 12;
            }
        EXPECT_EQ(coloured, 0);
    });
    EXPECT_TRUE(shown.empty());

    // Fitted to the paper the resolution is not looked at: "0" left there prints without 6293.
    style.font.lfHeight = -11;
    Preview([&](CViewPrintDlog& dialog) {
        Click(dialog, IDC_VPRINT_FIT_PAPER);
        dialog.SetDlgItemText(IDC_VPRINT_RESOLUTION, "0");
        Click(dialog, IDC_VPRINT_PRINT);
        EXPECT_FALSE(dialog.isVisible());
    });
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(RunCommand({"pdfinfo", m_pdf}, ErrorOutput::Discarded).status, 0) << "printed";
}

TEST_F(ViewerPrintTest, PrinterSetupReachesTheProgramAndThePreviewFollowsThePrinter)
{
    ASSERT_TRUE(OpenPicture(1200, 600));
    int setups = 0;
    bool printerGone = false;
    const PrintSetupService previousSetup = SetPrintSetupService([&](QWidget*) {
        ++setups;
        // The user turns the paper; the second time the printer is gone.
        SetPrinterFactory([&, gone = printerGone](bool) {
            if (gone)
                return std::unique_ptr<QPrinter>();
            auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(QString::fromStdString(m_pdf));
            printer->setResolution(300);
            printer->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape,
                                               QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter));
            return printer;
        });
        return true;
    });
    Preview([&](CViewPrintDlog& dialog) {
        const int portraitWidth = dialog.GetSizes().GetLargestWidth();
        Click(dialog, IDC_VPRINT_SETUP);
        EXPECT_EQ(setups, 1) << "the view's window routes the command to the program's print setup";
        EXPECT_GT(dialog.GetSizes().GetLargestWidth(), portraitWidth) << "the landscape page is read again";
        EXPECT_TRUE(dialog.isVisible());
        printerGone = true;
        Click(dialog, IDC_VPRINT_SETUP);
        EXPECT_EQ(setups, 2);
        EXPECT_FALSE(dialog.isVisible()) << "without a printer the preview ends";
    });
    SetPrintSetupService(previousSetup);
    EXPECT_TRUE(shown.empty());
}

TEST_F(ViewerPrintTest, WithoutAPrinterThereIsNoPreview)
{
    ASSERT_TRUE(OpenPicture(100, 80));
    SetPrinterFactory([](bool) { return std::unique_ptr<QPrinter>(); });
    CViewPrintDlog dialog(View(), View(), View()->GetPageStyle());
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_FALSE(dialog.isVisible());
}

} // namespace
