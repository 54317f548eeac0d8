// VelostraPI end to end, as a user runs it: a camera photo opened, areas drawn with the
// rectangle, ellipse and freehand tools, a text, a recorded sound (below the text), a linked
// picture and a second text added, the title typed, the document saved, the program closed,
// started again with the document and every stored field checked; then the annotated photo
// searched, printed to PDF (read back with pdftotext and pdftoppm), its contents exported (the
// page parsed by Python) and mailed (a stand-in xdg-email keeps the attachments). Needs the
// test script's sound server (a null source to record from).
#include "ui/program/tests/AnnotationFlow.h"
#include "ui/program/tests/ProgramSession.h"

#include "core/app/APhotoDoc.h"
#include "core/format/APhotoContent.h"
#include "media/sound/Wave.h"
#include "platform/gui/CommandIds.h"
#include "platform/gui/Printing.h"
#include "platform/system/testsupport/RunCommand.h"
#include "ui/docdialogs/AnoSearchDlog.h"
#include "controls/shelltree/ShellTreeCtrl.h"
#include "ui/docdialogs/FolderSelectDlog.h"
#include "ui/docdialogs/SendMailDlog.h"
#include "ui/panes/APhotoCommentPane.h"
#include "ui/print/APhotoPrintDlog.h"
#include "ui/view/APhotoView.h"

#include <QApplication>
#include <QImage>
#include <QPrinter>
#include <sys/stat.h>
#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

bool Contains(const std::string& haystack, const std::string& needle)
{
    return haystack.find(needle) != std::string::npos;
}

// The top edge (points) of a word on a PDF page as pdftotext places it; -1 when not there.
struct WordBox {
    double x = -1, y = -1;
};
WordBox FindWord(const std::string& pdf, int page, const std::string& word)
{
    const std::string p = std::to_string(page);
    const std::string html = RunCommand({"pdftotext", "-bbox", "-f", p, "-l", p, pdf, "-"}).output;
    const size_t at = html.find(">" + word + "</word>");
    if (at == std::string::npos)
        return {};
    const size_t start = html.rfind("<word", at);
    auto attribute = [&](const std::string& name) {
        const size_t a = html.find(name + "=\"", start);
        return a == std::string::npos || a > at ? -1.0 : std::stod(html.substr(a + name.size() + 2));
    };
    return {attribute("xMin"), attribute("yMin")};
}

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
    // The recording was stored in the user's music folder before it became the annotation's.
    EXPECT_TRUE(std::filesystem::exists(scratch.Path() + "/home/Music/New.wav"));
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
    EXPECT_FALSE(doc.IsReadOnly());
    EXPECT_EQ(again.View().GetTitleText(), photo.title);
    const CImageBuffer& picture = again.View().GetMainImage();
    ASSERT_EQ(picture.GetWidth(), 1600);
    ASSERT_EQ(picture.GetHeight(), 1200);
    EXPECT_LT(MeanDifference(picture, photo.photo), 4.0);
    ExpectSameOutline(outline, again.Outline());
    EXPECT_TRUE(again.CommentPane().IsContentLoaded());
    EXPECT_TRUE(again.messages.empty());
}

TEST(EndToEnd, TheAnnotatedPhotoIsSearchedPrintedExportedAndMailed)
{
    ScratchFolder scratch;
    AnnotatedPhoto photo = MakeFlowFiles(scratch.Path());
    ProgramSession session(scratch.Path());
    ASSERT_TRUE(session.Start());
    AnnotatePhoto(session, photo);
    ASSERT_FALSE(HasFailure());

    // Search: the dialog finds the second text and makes its entry current.
    ASSERT_TRUE(session.Command(166));
    CAnoSearchDlog* search = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* found = dynamic_cast<CAnoSearchDlog*>(w); found && found->isVisible())
            search = found;
    ASSERT_NE(search, nullptr);
    ProgramSession::Type(search->GetDlgItem(IDC_SEARCH_TEXT), "灯台");
    ProgramSession::ClickButton(search->GetDlgItem(IDC_SEARCH_DOWN));
    ProgramSession::ClickButton(search->GetDlgItem(IDC_SEARCH_NEXT));
    ProgramSession::Pump(50);
    ASSERT_NE(session.View().GetCurrentAnnotation(), nullptr);
    EXPECT_EQ(session.View().GetCurrentAnnotation()->GetText(), "灯台へ続く道");
    search->OnCancel();
    session.ClickOutlineSpace();

    // Print: a header and a footer typed in the preview, printed on a 150-dpi PDF printer.
    const std::string pdf = scratch.Path() + "/printed.pdf";
    const PrinterFactory previous = SetPrinterFactory([&](bool) {
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(QString::fromStdString(pdf));
        printer->setResolution(150);
        return printer;
    });
    session.OnNextDialog([](QWidget* modal) {
        auto* preview = dynamic_cast<CAPhotoPrintDlog*>(modal);
        if (!preview || !preview->isVisible())
            return false;
        ProgramSession::Type(preview->GetDlgItem(CAPhotoPrintDlog::kHeaderEdit), "港の記録");
        ProgramSession::Type(preview->GetDlgItem(CAPhotoPrintDlog::kFooterEdit), "spring trip");
        ProgramSession::ClickButton(preview->GetDlgItem(CAPhotoPrintDlog::kAction));
        return true;
    });
    ASSERT_TRUE(session.Command(ID_FILE_PRINT_PREVIEW));
    ProgramSession::Pump(200); // the print job is a posted command
    SetPrinterFactory(previous);
    ASSERT_TRUE(fs::exists(pdf));
    const std::string info = RunCommand({"pdfinfo", pdf}).output;
    ASSERT_TRUE(Contains(info, "Pages:")) << info;
    ASSERT_EQ(std::stoi(info.substr(info.find("Pages:") + 6)), 2) << info;
    const std::string page1 = RunCommand({"pdftotext", "-f", "1", "-l", "1", pdf, "-"}).output;
    const std::string page2 = RunCommand({"pdftotext", "-f", "2", "-l", "2", pdf, "-"}).output;
    for (const std::string* page : {&page1, &page2}) {
        EXPECT_TRUE(Contains(*page, "港の記録")) << *page;
        EXPECT_TRUE(Contains(*page, "spring trip")) << *page;
    }
    EXPECT_TRUE(Contains(page1, "1/2")) << page1;
    EXPECT_TRUE(Contains(page2, "2/2")) << page2;
    EXPECT_TRUE(Contains(page1, photo.title)) << page1;
    EXPECT_TRUE(Contains(page1 + page2, "桟橋の朝"));
    EXPECT_TRUE(Contains(page1 + page2, "灯台へ続く道"));
    // Two annotation cells side by side below the picture: the first two entries' texts start
    // on one line, the second to the right of the first.
    const WordBox first = FindWord(pdf, 1, "桟橋の朝"), second = FindWord(pdf, 1, "New");
    ASSERT_GE(first.y, 0);
    ASSERT_GE(second.y, 0);
    EXPECT_NEAR(first.y, second.y, 2.0);
    EXPECT_GT(second.x, first.x + 100);
    // The photo is on the first page's upper half: pdftoppm shows mostly coloured pixels there.
    const std::string png = scratch.Path() + "/page1";
    ASSERT_EQ(RunCommand({"pdftoppm", "-r", "40", "-f", "1", "-l", "1", "-singlefile", "-png", pdf, png}).status, 0);
    const QImage rendered(QString::fromStdString(png + ".png"));
    ASSERT_FALSE(rendered.isNull());
    int coloured = 0, samples = 0;
    for (int y = rendered.height() / 10; y < rendered.height() * 4 / 10; y += 2)
        for (int x = rendered.width() / 4; x < rendered.width() * 3 / 4; x += 2, ++samples)
            coloured += qGray(rendered.pixel(x, y)) < 230;
    EXPECT_GT(coloured, samples / 2);

    // Export of the contents into a new folder chosen in the folder question.
    const std::string exported = scratch.Path() + "/export";
    fs::create_directories(exported);
    session.OnNextDialog([&](QWidget* modal) {
        auto* chooser = dynamic_cast<CFolderSelectDlog*>(modal);
        if (!chooser || !chooser->isVisible())
            return false;
        chooser->GetTree()->SelectPath(exported);
        ProgramSession::ClickButton(chooser->GetDlgItem(IDOK));
        return true;
    });
    ASSERT_TRUE(session.Command(300));
    ProgramSession::Pump(100);
    const std::string pageFile = exported + "/" + photo.title + ".htm";
    ASSERT_TRUE(fs::exists(pageFile));
    // Python's HTML parser reads the page: every picture and link it names is in the folder.
    const std::string parsed = RunPythonOracle(
        "import sys, html.parser, urllib.parse\n"
        "class P(html.parser.HTMLParser):\n"
        "  def handle_starttag(self, tag, attrs):\n"
        "    for k, v in attrs:\n"
        "      if k in ('src', 'href'): print('LINK', urllib.parse.unquote(v))\n"
        "  def handle_data(self, data):\n"
        "    if data.strip(): print('TEXT', data.strip())\n"
        "P().feed(open(sys.argv[1], encoding='utf-8', errors='replace').read())",
        {pageFile}).output;
    std::vector<std::string> links;
    std::string texts;
    size_t start = 0;
    while (start < parsed.size()) {
        const size_t end = parsed.find('\n', start);
        const std::string line = parsed.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (line.rfind("LINK ", 0) == 0)
            links.push_back(line.substr(5));
        else if (line.rfind("TEXT ", 0) == 0)
            texts += line.substr(5) + "\n";
        start = end == std::string::npos ? parsed.size() : end + 1;
    }
    EXPECT_TRUE(Contains(texts, "桟橋の朝")) << texts;
    EXPECT_TRUE(Contains(texts, "灯台へ続く道")) << texts;
    EXPECT_GE(links.size(), 6u) << parsed;
    for (const std::string& link : links)
        EXPECT_TRUE(fs::is_regular_file(exported + "/" + link)) << link;
    for (const char* name : {"_000.jpg", "_001.jpg", "_001_001.wav"})
        EXPECT_TRUE(fs::is_regular_file(exported + "/" + photo.title + name)) << name;

    // Mail: the options asked (without the reader program), then the mail program's compose
    // window gets the saved document as it is on disk.
    const std::string bin = scratch.Path() + "/bin", received = scratch.Path() + "/received";
    fs::create_directories(bin);
    fs::create_directories(received);
    ScratchFolder::WriteFile(bin + "/xdg-email",
                             "#!/bin/sh\nwhile [ $# -gt 0 ]; do if [ \"$1\" = --attach ]; then /bin/cp \"$2\" '" +
                                 received + "/'; shift; fi; shift; done\nexit 0\n");
    ::chmod((bin + "/xdg-email").c_str(), 0755);
    ScopedEnv path("PATH", bin + ":" + std::getenv("PATH"));
    session.OnNextDialog([](QWidget* modal) {
        auto* options = dynamic_cast<CSendMailDlog*>(modal);
        if (!options || !options->isVisible())
            return false;
        options->CheckDlgButton(IDC_MAIL_ATTACH_READER, 0);
        ProgramSession::ClickButton(options->GetDlgItem(IDOK));
        return true;
    });
    ASSERT_TRUE(session.Command(ID_FILE_SEND_MAIL));
    ProgramSession::Pump(100);
    const std::string mailed = received + "/" + fs::path(photo.document).filename().string();
    ASSERT_TRUE(fs::exists(mailed));
    EXPECT_EQ(ScratchFolder::ReadFile(mailed), ScratchFolder::ReadFile(photo.document));
    EXPECT_TRUE(session.messages.empty());
}

} // namespace
