// The authoring program saves a document under the longest name Linux takes, 255 bytes of
// Japanese, through 名前を付けて保存, and opens it again: the save's temporary beside it once
// made the name too long (the save failed), and a path of more than 260 bytes was refused
// without a word.
#include "ui/program/tests/ProgramSession.h"

#include "core/app/APhotoApp.h"
#include "core/app/APhotoDoc.h"
#include "platform/system/tests/LongFileNames.h"
#include "platform/system/testsupport/RunCommand.h"
#include "ui/panes/APhotoCommentPane.h"
#include "ui/view/APhotoView.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

TEST(LongNameSave, ADocumentOfTheLongestJapaneseNameIsSavedAsAndOpenedAgain)
{
    ScratchFolder scratch;
    const std::string photo = scratch / "harbour.jpg";
    ASSERT_EQ(RunCommand({"convert", "-seed", "3", "-size", "320x240", "plasma:fractal", "-quality", "90", photo}).status, 0);
    const std::string folder = scratch / "documents";
    fs::create_directories(folder);
    const std::string document = folder + "/" + NameOfLength(255, true, ".pvx");
    ASSERT_EQ(fs::path(document).filename().string().size(), 255u);

    ProgramSession session(scratch / "session");
    ASSERT_TRUE(session.Start());
    ASSERT_TRUE(session.OpenFile(photo));
    session.TypeTitle("港の名前");
    session.SelectTool(258);
    session.DragOnPicture({{20, 20}, {200, 150}});
    session.TypeAnnotationText("長い名前の文書");
    session.ClickAdd();
    const CAnoEntryArray outline = session.Outline();
    ASSERT_EQ(outline.size(), 1u);
    ASSERT_TRUE(session.SaveAs(document));
    EXPECT_TRUE(session.messages.empty()) << session.messages.front();
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), {}), 1) << "nothing beside the document";

    // Opened again, the document replaces what the window shows with what the file holds.
    session.answer = IDNO;
    session.AnswerFile(document);
    ASSERT_TRUE(session.Command(ID_FILE_OPEN_IMAGE));
    EXPECT_EQ(session.Doc().GetPathName(), document);
    EXPECT_EQ(session.View().GetTitleText(), "港の名前");
    EXPECT_EQ(session.Doc().GetContent().GetMainImage().GetWidth(), 320);
    ExpectSameOutline(outline, session.Outline());
    EXPECT_TRUE(session.messages.empty()) << session.messages.front();
    session.Quit();
}
