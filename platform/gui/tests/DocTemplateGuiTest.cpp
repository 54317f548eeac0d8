// Several templates in one program: the application picks the template for a file by
// MatchDocType, a second window lets its frame and document go when the user closes it (and
// the next opening makes a new one through the template's hooks), and the main window takes
// the other windows with it after asking their documents about their changes.
#include "platform/gui/CommandIds.h"
#include "platform/gui/DocTemplate.h"
#include "platform/gui/Document.h"
#include "platform/gui/FrameWnd.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/Resources.h"
#include "platform/gui/View.h"
#include "platform/gui/WinApp.h"

#include <QApplication>
#include <QPointer>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

constexpr UINT kMainId = 129;
constexpr UINT kSecondId = 130;

const StringResource kStrings[] = {
    {kMainId, "主\nMAIN\nMAIN\n主 (*.mn)\n.mn"},
    {kSecondId, "副\nSECOND\nSECOND\n副 (*.sd)\n.sd"},
};
const ResourceModule kModule{kStrings, {}, {}, {}, {}};

// A document that records what happens to it and answers its opens from a list of paths.
class TestDoc : public CDocument {
public:
    explicit TestDoc(std::vector<std::string>* log) : m_log(log) {}
    ~TestDoc() override { m_log->push_back("deleted " + GetTitle()); }
    bool OnOpenDocument(const std::string& path) override
    {
        m_log->push_back("open " + path);
        return CDocument::OnOpenDocument(path);
    }
    void OnCloseDocument() override
    {
        m_log->push_back("close " + GetTitle());
        CDocument::OnCloseDocument();
    }

private:
    std::vector<std::string>* m_log;
};

// A template that claims extra extensions and watches its hooks, as the viewer's does.
class SecondTemplate : public CDocTemplate {
public:
    explicit SecondTemplate(std::vector<std::string>* log)
        : CDocTemplate(
              kSecondId, [log] { return new TestDoc(log); }, [] { return new CFrameWnd; },
              [](CFrameWnd* f) { return new CView(f); }),
          m_log(log)
    {
    }
    Confidence MatchDocType(const std::string& path) const override
    {
        const Confidence base = CDocTemplate::MatchDocType(path);
        if (base == Confidence::Foreign && path.size() > 4 && path.substr(path.size() - 4) == ".pic")
            return Confidence::Native;
        return base;
    }
    void RemoveDocument(CDocument* document) override
    {
        CDocTemplate::RemoveDocument(document);
        m_log->push_back("removed");
        remembered = nullptr;
    }
    CFrameWnd* CreateNewFrame(CDocument* document) override
    {
        remembered = CDocTemplate::CreateNewFrame(document);
        m_log->push_back("new frame");
        return remembered;
    }
    CFrameWnd* remembered = nullptr;

private:
    std::vector<std::string>* m_log;
};

struct Templates : ::testing::Test {
    // The documents log until the application closes them.
    std::vector<std::string> log;
    CWinApp app{"テスト", &kModule};
    CDocTemplate* main = nullptr;
    SecondTemplate* second = nullptr;
    std::vector<std::string> messages;
    int answer = IDNO;

    void SetUp() override
    {
        auto first = std::make_unique<CDocTemplate>(
            kMainId, [this] { return new TestDoc(&log); }, [] { return new CFrameWnd; },
            [](CFrameWnd* f) { return new CView(f); });
        main = first.get();
        app.AddDocTemplate(std::move(first));
        auto other = std::make_unique<SecondTemplate>(&log);
        second = other.get();
        app.AddDocTemplate(std::move(other));
        ASSERT_TRUE(main->OpenDocumentFile("", false));
        app.SetMainWnd(main->GetFrame());
        SetMessageBoxService([this](const MessageBoxRequest& r) {
            messages.push_back(r.text);
            return answer;
        });
        log.clear();
    }
    void TearDown() override { SetMessageBoxService(nullptr); }
};

TEST_F(Templates, TheApplicationOpensAFileWithTheTemplateThatMatchesBest)
{
    EXPECT_EQ(main->MatchDocType("/x/a.MN"), CDocTemplate::Confidence::Native) << "letter case ignored";
    EXPECT_EQ(main->MatchDocType("/x/a.pic"), CDocTemplate::Confidence::Foreign);
    EXPECT_EQ(second->MatchDocType("/x/a.pic"), CDocTemplate::Confidence::Native);

    // Only the second template claims the picture: it makes its own window for it.
    CDocument* picture = app.OpenDocumentFile("/x/a.pic");
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->GetDocTemplate(), second);
    EXPECT_EQ(log, (std::vector<std::string>{"new frame", "open /x/a.pic"}));
    EXPECT_TRUE(second->GetFrame()->isVisible());

    // The first template's own type goes to it; both claiming a file foreign: the first wins.
    log.clear();
    EXPECT_EQ(app.OpenDocumentFile("/x/b.mn")->GetDocTemplate(), main);
    EXPECT_EQ(app.OpenDocumentFile("/x/c.txt")->GetDocTemplate(), main);
    EXPECT_EQ(log, (std::vector<std::string>{"open /x/b.mn", "open /x/c.txt"}));

    // A file a template holds already is not opened again.
    log.clear();
    EXPECT_EQ(second->MatchDocType("/x/a.pic"), CDocTemplate::Confidence::AlreadyOpen);
    EXPECT_EQ(app.OpenDocumentFile("/x/a.pic"), picture);
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(messages.empty());
}

TEST_F(Templates, ClosingASecondWindowReleasesItsFrameAndDocumentAndTheNextOpeningMakesNewOnes)
{
    CDocument* first = second->OpenDocumentFile("/x/a.pic");
    ASSERT_TRUE(first);
    QPointer<CFrameWnd> frame = second->GetFrame();
    ASSERT_EQ(second->remembered, frame.data());
    first->SetTitle("A");
    log.clear();

    // Unsaved changes kept: the window stays with everything in it.
    first->SetModifiedFlag();
    answer = IDCANCEL;
    EXPECT_FALSE(frame->close());
    EXPECT_EQ(second->GetDocument(), first);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(log.empty());

    answer = IDNO;
    EXPECT_TRUE(frame->close());
    EXPECT_EQ(log, (std::vector<std::string>{"removed", "close A", "deleted A"}));
    EXPECT_EQ(second->GetDocument(), nullptr);
    EXPECT_EQ(second->GetFrame(), nullptr);
    EXPECT_EQ(second->remembered, nullptr);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(frame.isNull()) << "the frame is deleted once its close has ended";

    log.clear();
    ASSERT_TRUE(second->OpenDocumentFile("/x/b.pic"));
    EXPECT_EQ(log, (std::vector<std::string>{"new frame", "open /x/b.pic"}));
    EXPECT_NE(second->GetFrame(), nullptr);

    // The main window only hides: the program ends with it.
    EXPECT_TRUE(main->GetFrame()->close());
    EXPECT_NE(main->GetDocument(), nullptr);
}

TEST_F(Templates, TheMainWindowAsksTheOtherWindowsDocumentsAndTakesThemWithIt)
{
    CDocument* picture = second->OpenDocumentFile("/x/a.pic");
    ASSERT_TRUE(picture);
    picture->SetTitle("A");
    picture->SetModifiedFlag();
    log.clear();

    answer = IDCANCEL;
    EXPECT_FALSE(main->GetFrame()->close()) << "the other window's changes were kept";
    EXPECT_EQ(messages, std::vector<std::string>{"A への変更を保存しますか?"});
    EXPECT_EQ(second->GetDocument(), picture);

    answer = IDNO;
    EXPECT_TRUE(main->GetFrame()->close());
    EXPECT_EQ(second->GetDocument(), nullptr);
    EXPECT_EQ(second->GetFrame(), nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"close A", "deleted A"}));
}

TEST_F(Templates, ADocumentsOwnFileSaveServesTheCommandAndTheSaveQuestion)
{
    class CheckedDoc : public CDocument {
    public:
        bool DoFileSave() override
        {
            ++saves;
            return false; // refused, and already said so
        }
        int saves = 0;
    };
    CheckedDoc doc;
    doc.SetModifiedFlag();
    answer = IDYES;
    EXPECT_FALSE(doc.SaveModified());
    EXPECT_TRUE(doc.Execute(ID_FILE_SAVE));
    EXPECT_EQ(doc.saves, 2);
    EXPECT_EQ(messages.size(), 1u) << "only the save question; no framework failure message";
}

} // namespace
