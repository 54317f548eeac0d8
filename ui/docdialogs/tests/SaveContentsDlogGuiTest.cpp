// The content export on the real exporter plug-ins: the page parsed with Python's HTML parser,
// every file it links present, texts escaped, pictures decoded with Pillow; the names and outline
// numbers of the files; and the failures (exporter, page, attachment, title, read-only files),
// each reported once after the dialog, leaving what was written and linking only that.
#include "ui/docdialogs/SaveContentsDlog.h"

#include "media/image/ImageBuffer.h"
#include "platform/archive/File.h"
#include "platform/gui/Resources.h"
#include "platform/system/testsupport/RunCommand.h"
#include "platform/system/CodePage.h"
#include "platform/system/tests/LinkPlanter.h"
#include "platform/system/tests/LongFileNames.h"
#include "controls/shelltree/ShellTreeCtrl.h"
#include "ui/docdialogs/FolderSelectDlog.h"
#include "ui/docdialogs/tests/DocDialogsTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <filesystem>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// Prints the page as the parser sees it, one item a line: "text ..." (character references
// decoded), "br", "hr", "img <path>", "a <path>" with "ok" when the file it names exists beside
// the page, "/body", "/html".
constexpr const char* kPageReader = R"PY(
import html.parser, os, urllib.parse
class Page(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.out = []
    def link(self, kind, url):
        path = urllib.parse.unquote(url)
        self.out.append(kind + ' ' + path + (' ok' if os.path.isfile(os.path.join(folder, path)) else ' missing'))
    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if tag == 'img': self.link('img', a['src'])
        elif tag == 'a': self.link('a', a['href'])
        elif tag in ('br', 'hr'): self.out.append(tag)
    def handle_endtag(self, tag):
        if tag in ('body', 'html'): self.out.append('/' + tag)
    def handle_data(self, data):
        data = data.strip('\n')
        if data: self.out.append('text ' + data)
folder = os.path.dirname(page)
p = Page()
p.feed(open(page, encoding='utf-8').read())
p.close()
print('\n'.join(p.out))
)PY";

std::string ReadPage(const std::string& path)
{
    return PythonOracleOutput("page = " + PyString(path) + "\n" + kPageReader);
}

class SaveContentsTest : public ::testing::Test {
protected:
    SaveContentsTest()
    {
        MakePicture(picture, 320, 240);
        fs::create_directories(folder);
    }

    // The outline of a trip: two top-level annotations with children down to the third level.
    CAnoEntryArray Trip()
    {
        const std::string files = scratch.Path();
        CAnoEntryArray entries;
        entries.emplace_back(0, MakeAnnotation(kAnoKindText, {10, 10, 110, 90},
                                               "一行目\n<b>二行目</b> & \"引用\"\r\n三行目"));
        entries.emplace_back(1, MakeAnnotation(kAnoKindImage, {20, 20, 60, 50}, "", files, "海.jpg"));
        entries.emplace_back(1, MakeAnnotation(kAnoKindSound, {0, 0, 5, 5}, "", files, "波の音.wav"));
        entries.emplace_back(0, MakeAnnotation(kAnoKindSound, {100, 100, 300, 180}, "", files, "鳥.wav"));
        entries.emplace_back(1, MakeAnnotation(kAnoKindText, {0, 0, 5, 5}, "二の一"));
        entries.emplace_back(2, MakeAnnotation(kAnoKindText, {0, 0, 5, 5}, "二の一の一"));
        entries.emplace_back(1, MakeAnnotation(kAnoKindImage, {0, 0, 5, 5}, "", files, "山.jpg"));
        return entries;
    }

    std::vector<std::string> FolderFiles() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    int Run(CSaveContentsDlog& dialog) { return dialog.DoModal(); }

    ScratchFolder scratch;
    std::string folder = scratch / "書き出し先";
    ProgramSettings settings;
    ProgramResources resources;
    MessageRecorder messages;
    CImageBuffer picture;
};

std::string Text(UINT id)
{
    return LoadStringResource(id);
}

} // namespace

TEST_F(SaveContentsTest, NamesAndOutlineNumbersFollowTheOutline)
{
    CAnoEntryArray entries = Trip();
    // A level out of range counts as the deepest one.
    entries.emplace_back(9, MakeAnnotation(kAnoKindText, {0, 0, 5, 5}, "深い"));
    CSaveContentsDlog dialog(nullptr, picture, "旅行", entries, folder);
    EXPECT_EQ(dialog.GetPageName(), "旅行.htm");
    EXPECT_EQ(dialog.GetMainImageName(), "旅行_000.jpg");
    const std::vector<std::array<std::string, 3>> expected = {
        {"旅行_001.jpg", "", "1."},
        {"", "旅行_001_001.jpg", "1-1."},
        {"", "旅行_001_001.wav", "1-2."},
        {"旅行_002.jpg", "旅行_002_001.wav", "2."},
        {"", "", "2-1."},
        {"", "", "2-1-1."},
        {"", "旅行_002_001.jpg", "2-2."},
        {"", "", "2-2-0-0-0-0-0-1."},
    };
    ASSERT_EQ(dialog.GetEntryFiles().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& files = dialog.GetEntryFiles()[i];
        EXPECT_EQ((std::array<std::string, 3>{files.areaImage, files.attachment, files.number}), expected[i]);
    }

    CSaveContentsDlog untitled(nullptr, picture, "", Trip(), folder);
    EXPECT_EQ(untitled.GetAllFileNames(),
              (std::vector<std::string>{"ANO.htm", "ANO_000.jpg", "ANO_001.jpg", "ANO_001_001.jpg", "ANO_001_001.wav",
                                        "ANO_002.jpg", "ANO_002_001.wav", "ANO_002_001.jpg"}));
}

TEST_F(SaveContentsTest, ThePageLinksEveryFileWrittenBesideItAndEscapesItsTexts)
{
    const std::string title = "旅行 & #1";
    const CAnoEntryArray entries = Trip();
    CSaveContentsDlog dialog(nullptr, picture, title, entries, folder);
    ASSERT_TRUE(dialog.ConfirmOverwrite());
    EXPECT_EQ(Run(dialog), IDOK);
    EXPECT_FALSE(dialog.HasFailed());
    EXPECT_TRUE(messages.shown.empty());

    const std::string b = title;
    EXPECT_EQ(FolderFiles(), (std::vector<std::string>{b + ".htm", b + "_000.jpg", b + "_001.jpg", b + "_001_001.jpg",
                                                       b + "_001_001.wav", b + "_002.jpg", b + "_002_001.jpg",
                                                       b + "_002_001.wav"}));
    const std::vector<std::string> page = {
        "text " + b + "_000.jpg", "br", "img ./" + b + "_000.jpg ok", "br", "hr",
        // 1. text: its lines with a break between them and one after the last
        "text " + b + "_001.jpg", "br", "img ./" + b + "_001.jpg ok", "br",
        "text 1. 一行目", "br", "text <b>二行目</b> & \"引用\"", "br", "text 三行目", "br", "hr",
        // 1-1. image
        "text 1-1. " + b + "_001_001.jpg", "br", "text 海", "br", "img ./" + b + "_001_001.jpg ok", "br", "hr",
        // 1-2. sound
        "a ./" + b + "_001_001.wav ok", "text 1-2. " + b + "_001_001.wav", "br", "text 波の音", "br", "hr",
        // 2. sound with its area
        "text " + b + "_002.jpg", "br", "img ./" + b + "_002.jpg ok", "br",
        "a ./" + b + "_002_001.wav ok", "text 2. " + b + "_002_001.wav", "br", "text 鳥", "br", "hr",
        "text 2-1. 二の一", "br", "hr",
        "text 2-1-1. 二の一の一", "br", "hr",
        "text 2-2. " + b + "_002_001.jpg", "br", "text 山", "br", "img ./" + b + "_002_001.jpg ok", "br", "hr",
        "/body", "/html"};
    std::string expected;
    for (const std::string& line : page)
        expected += line + "\n";
    EXPECT_EQ(ReadPage(folder + "/" + b + ".htm"), expected);

    // The pictures are what they show: the main picture, the areas cut out of it, the image
    // annotations' own pictures; the sounds are the annotations' files.
    const std::string sizes = PythonOracleOutput("from PIL import Image\nimport glob, os\nfor f in sorted(glob.glob(" +
                                              PyString(folder + "/*.jpg") +
                                              ")):\n  i = Image.open(f)\n  print(os.path.basename(f), i.format, "
                                              "i.size[0], i.size[1], i.getpixel((0, 0)))\n");
    EXPECT_NE(sizes.find(b + "_000.jpg JPEG 320 240"), std::string::npos) << sizes;
    EXPECT_NE(sizes.find(b + "_001.jpg JPEG 100 80"), std::string::npos) << sizes;
    EXPECT_NE(sizes.find(b + "_002.jpg JPEG 200 80"), std::string::npos) << sizes;
    EXPECT_NE(sizes.find(b + "_001_001.jpg JPEG 64 48"), std::string::npos) << sizes;
    EXPECT_NE(sizes.find(b + "_002_001.jpg JPEG 64 48"), std::string::npos) << sizes;
    const auto sound = entries[3].GetItem().GetAttachment();
    EXPECT_EQ(ScratchFolder::ReadFile(folder + "/" + b + "_002_001.wav"), std::string(sound.begin(), sound.end()));
}

// A title as long as a file name may be still names every file: the title is cut, in whole
// characters and the same for every file, to leave room for the longest numbered end
// ("_001_001.jpg"), and the page links each file by the name it got.
TEST_F(SaveContentsTest, ALongTitleIsCutAlikeForEveryFileSoThatEachIsWritten)
{
    constexpr size_t kLongestEnd = std::string_view("_001_001.jpg").size();
    for (const bool japanese : {false, true})
        for (const size_t length : kLongNameLengths) {
            // One letter first, so that the cut falls inside a Japanese character.
            const std::string title = "#" + NameOfLength(length - 1, japanese, "");
            SCOPED_TRACE(title);
            fs::remove_all(folder);
            fs::create_directories(folder);
            CSaveContentsDlog dialog(nullptr, picture, title, Trip(), folder);
            const std::string& base = dialog.GetBaseName();
            if (title.size() + kLongestEnd <= 255) {
                EXPECT_EQ(base, title);
            } else {
                EXPECT_TRUE(title.starts_with(base));
                EXPECT_GT(base.size() + 3, 255 - kLongestEnd);
                EXPECT_LE(base.size(), 255 - kLongestEnd);
            }
            ASSERT_TRUE(dialog.ConfirmOverwrite());
            ASSERT_EQ(Run(dialog), IDOK);
            EXPECT_TRUE(messages.shown.empty());
            std::vector<std::string> names = dialog.GetAllFileNames();
            std::sort(names.begin(), names.end());
            EXPECT_EQ(FolderFiles(), names);
            for (const std::string& name : names) {
                EXPECT_TRUE(name.starts_with(base) && IsValidUtf8(name)) << name;
                EXPECT_LE(name.size(), 255u);
            }
            const std::string page = ReadPage(folder + "/" + dialog.GetPageName());
            EXPECT_NE(page.find("img ./" + base + "_002_001.jpg ok"), std::string::npos) << page;
            EXPECT_NE(page.find("a ./" + base + "_002_001.wav ok"), std::string::npos) << page;
            EXPECT_EQ(page.find("missing"), std::string::npos) << page;
            const std::string formats = PythonOracleOutput("from PIL import Image\nimport glob\nprint(sorted({Image.open(f).format for f in glob.glob(" +
                                                           PyString(folder + "/*.jpg") + ")}), len(glob.glob(" +
                                                           PyString(folder + "/*.jpg") + ")))\n");
            EXPECT_EQ(formats, "['JPEG'] 5\n");
        }
}

TEST_F(SaveContentsTest, ReplacingIsAskedOnceAndReadOnlyFilesStopBeforeAnythingIsWritten)
{
    CSaveContentsDlog first(nullptr, picture, "旅行", Trip(), folder);
    ASSERT_TRUE(first.ConfirmOverwrite());
    ASSERT_EQ(Run(first), IDOK);
    EXPECT_TRUE(messages.shown.empty());

    // Saving again into the same folder: one question; Cancel keeps everything.
    CSaveContentsDlog again(nullptr, picture, "旅行", Trip(), folder);
    messages.answers = {IDCANCEL};
    EXPECT_FALSE(again.ConfirmOverwrite());
    messages.answers = {IDOK};
    EXPECT_TRUE(again.ConfirmOverwrite());
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(messages.shown[0].text, Text(6091));
    EXPECT_EQ(messages.shown[1].text, Text(6091));

    // A read-only file among them: its warning, no question, and nothing is written.
    const std::string locked = folder + "/旅行_001_001.wav";
    ASSERT_EQ(::chmod(locked.c_str(), 0444), 0);
    messages.shown.clear();
    EXPECT_FALSE(again.ConfirmOverwrite());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, locked + "\nこのファイルは読み取り専用です");
}

TEST_F(SaveContentsTest, AReadOnlyFileMetByTheJobStaysAsItIsAndTheExportFails)
{
    // The file turned read-only after the question: the job refuses to replace it.
    const std::string locked = folder + "/旅行_002.jpg";
    ScratchFolder::WriteFile(locked, "keep me");
    ASSERT_EQ(::chmod(locked.c_str(), 0444), 0);
    CSaveContentsDlog dialog(nullptr, picture, "旅行", Trip(), folder);
    EXPECT_EQ(Run(dialog), IDCANCEL);
    EXPECT_TRUE(dialog.HasFailed());
    EXPECT_EQ(ScratchFolder::ReadFile(locked), "keep me");
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, Text(6131));
    EXPECT_FALSE(messages.shown[0].dialogOpen);
    // What came before the second top-level annotation was written, and the page shows it.
    const std::string page = ReadPage(folder + "/旅行.htm");
    EXPECT_NE(page.find("text 1-2. 旅行_001_001.wav"), std::string::npos) << page;
    EXPECT_EQ(page.find("_002"), std::string::npos) << page;
    EXPECT_EQ(page.find("missing"), std::string::npos) << page;
    EXPECT_EQ(page.find("/body"), std::string::npos) << page; // the page was cut short
}

TEST_F(SaveContentsTest, AnExporterFailureIsReportedOnceAfterTheDialogAndTheDialogFails)
{
    // A home folder without exporters: the host throws for the first picture.
    const std::string home = scratch / "home";
    fs::create_directories(home + "/Exporter");
    settings.SetHome(home);
    CSaveContentsDlog dialog(nullptr, picture, "旅行", Trip(), folder);
    EXPECT_EQ(Run(dialog), IDCANCEL);
    EXPECT_TRUE(dialog.HasFailed());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, Text(6131)); // the host's -10001
    EXPECT_FALSE(messages.shown[0].dialogOpen);
    // The page is kept as far as it came: nothing to link.
    EXPECT_EQ(FolderFiles(), std::vector<std::string>{"旅行.htm"});
    EXPECT_EQ(ReadPage(folder + "/旅行.htm"), "\n");
}

TEST_F(SaveContentsTest, FilesThatCannotBeWrittenFailTheExportOnceAndAreNotLinked)
{
    struct Case {
        const char* what;
        std::function<void(CAnoEntryArray&)> breakIt;
        const char* lastText; // the last text the page shows
    };
    const Case cases[] = {
        {"a folder where the sound goes",
         [&](CAnoEntryArray&) { fs::create_directories(folder + "/旅行_001_001.wav"); }, "text 海"},
        {"an image annotation without its picture",
         [&](CAnoEntryArray& e) { e[1].GetItem().ClearContent(), e[1].GetItem().SetKind(kAnoKindImage); },
         "text 三行目"},
        {"an area outside the picture",
         [&](CAnoEntryArray& e) { e[3].GetItem().SetArea(CAnoArea(RECT{400, 300, 500, 400}, 1)); }, "text 波の音"},
        {"a folder where the page goes", [&](CAnoEntryArray&) { fs::create_directories(folder + "/旅行.htm"); },
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder);
        fs::create_directories(folder);
        messages.shown.clear();
        CAnoEntryArray entries = Trip();
        c.breakIt(entries);
        CSaveContentsDlog dialog(nullptr, picture, "旅行", entries, folder);
        EXPECT_EQ(Run(dialog), IDCANCEL);
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text, Text(6131));
        EXPECT_TRUE(fs::is_regular_file(folder + "/旅行_000.jpg"));
        if (!c.lastText) {
            // Every picture and sound was written; only the page is missing.
            EXPECT_TRUE(fs::is_directory(folder + "/旅行.htm"));
            EXPECT_TRUE(fs::is_regular_file(folder + "/旅行_002_001.jpg"));
            continue;
        }
        const std::string page = ReadPage(folder + "/旅行.htm");
        EXPECT_EQ(page.find("missing"), std::string::npos) << page;
        EXPECT_EQ(page.find("/body"), std::string::npos) << page;
        const size_t last = page.rfind("text ");
        ASSERT_NE(last, std::string::npos);
        EXPECT_EQ(page.substr(last, page.find('\n', last) - last), c.lastText) << page;
    }
}

// Saving again into a folder others can write: someone plants a link under a name in the moment
// after the old file went. The page, a sound and an image annotation's picture are each created
// as the pictures are, so the link fails the export once and is never written through.
TEST_F(SaveContentsTest, ALinkPlantedAfterAnOldFileWentIsNeverWrittenThrough)
{
    CSaveContentsDlog first(nullptr, picture, "旅行", Trip(), folder);
    ASSERT_EQ(Run(first), IDOK);
    ScratchFolder elsewhere;
    const std::string victim = elsewhere / "victim.txt";
    for (const char* name : {"旅行.htm", "旅行_001_001.wav", "旅行_001_001.jpg"}) {
        SCOPED_TRACE(name);
        ScratchFolder::WriteFile(victim, "someone else's file");
        messages.shown.clear();
        const std::string target = folder + "/" + name;
        CSaveContentsDlog again(nullptr, picture, "旅行", Trip(), folder);
        {
            ScopedLinkPlanter planter([&](const std::string& unlinked) {
                return unlinked == target && ScopedLinkPlanter::Planted() == 0 ? victim : std::string();
            });
            EXPECT_EQ(Run(again), IDCANCEL);
            ASSERT_EQ(ScopedLinkPlanter::Planted(), 1) << "the old file was not removed";
        }
        EXPECT_TRUE(again.HasFailed());
        EXPECT_EQ(ScratchFolder::ReadFile(victim), "someone else's file");
        EXPECT_TRUE(fs::is_symlink(target)) << "the planted link is left as it was";
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text, Text(6131));
        fs::remove(target);
    }
}

TEST_F(SaveContentsTest, ATitleThatCannotNameFilesWritesNothing)
{
    CSaveContentsDlog dialog(nullptr, picture, "旅行/2026", Trip(), folder);
    EXPECT_FALSE(dialog.ConfirmOverwrite());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, Text(6001));
    // Run anyway: the job refuses as well.
    messages.shown.clear();
    EXPECT_EQ(Run(dialog), IDCANCEL);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, Text(6001));
    EXPECT_TRUE(FolderFiles().empty());
    EXPECT_FALSE(fs::exists(folder + "/旅行"));

    // The whole command checks the document's file name and the title before asking for a folder.
    for (const auto& [path, title] : {std::pair<std::string, std::string>{"/tmp/a:b.pvx", "旅行"}, {"", "a|b"}}) {
        messages.shown.clear();
        EXPECT_FALSE(ExportDocumentContents(nullptr, picture, path, title, Trip()));
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text, Text(6001));
        EXPECT_FALSE(messages.shown[0].dialogOpen); // no folder question came up
    }
}

TEST_F(SaveContentsTest, ACancelStopsBeforeTheNextAnnotationAndKeepsThePageSoFar)
{
    Held<CSaveContentsDlog> dialog([](int position, int) { return position == 3; }, nullptr, picture, "旅行", Trip(),
                                   folder);
    EXPECT_EQ(RunAndCancelWhenHeld(dialog), IDCANCEL);
    EXPECT_EQ(dialog.heldAt, 3);
    EXPECT_TRUE(messages.shown.empty());
    // Two annotations were done: the page shows them, without its end.
    const std::string page = ReadPage(folder + "/旅行.htm");
    EXPECT_NE(page.find("text 1-1. 旅行_001_001.jpg"), std::string::npos) << page;
    EXPECT_EQ(page.find("1-2."), std::string::npos) << page;
    EXPECT_EQ(page.find("/body"), std::string::npos) << page;
    EXPECT_FALSE(fs::exists(folder + "/旅行_001_001.wav"));
}

TEST_F(SaveContentsTest, TheCommandAsksForTheFolderAndStartsThereNextTime)
{
    CFolderSelectDlog::ResetRemembered();
    ScopedEnv home("HOME", scratch.Path());
    int shown = 0;
    std::string startedAt;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* chooser = dynamic_cast<CFolderSelectDlog*>(QApplication::activeModalWidget());
        if (!chooser || !chooser->isVisible())
            return;
        ++shown;
        startedAt = chooser->GetSelectedFolder();
        if (startedAt.empty())
            chooser->GetTree()->SelectPath(folder);
        QTest::mouseClick(chooser->GetDlgItem(IDOK), Qt::LeftButton);
    });
    timer.start(5);
    EXPECT_TRUE(ExportDocumentContents(nullptr, picture, "", "旅行", Trip()));
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(fs::is_regular_file(folder + "/旅行.htm"));
    messages.answers = {IDOK};
    EXPECT_TRUE(ExportDocumentContents(nullptr, picture, "", "旅行", Trip()));
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(startedAt, folder);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, Text(6091));
}
