// Both programs on documents that ask for more than they hold, as a user meets them: a
// document of more annotations than the programs hold opens with what they hold, says so once
// and stays read-only, without a descriptor for every picture annotation.
#include "ui/program/tests/ProgramSession.h"

#include "core/app/APhotoDoc.h"
#include "core/format/APhotoContent.h"
#include "platform/gui/CommandIds.h"
#include "platform/gui/FrameworkStrings.h"
#include "platform/gui/Resources.h"
#include "platform/system/Registry.h"
#include "reader/ReaderApp.h"
#include "resources/VelostraReader/ResourceIds.h"
#include "ui/frames/AnoMainFrame.h"
#include "ui/panes/APhotoCommentPane.h"
#include "ui/program/ProgramWindows.h"
#include "ui/view/APhotoView.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace {

constexpr UINT kOutlineCut = 6297;
constexpr UINT kPictureNotOpened = 6049;

// A document with a gradient picture of the size and `images` picture annotations.
std::string MakeDocument(const std::string& path, SIZE size, int images)
{
    CAPhotoContent content;
    CImageBuffer& picture = content.GetMainImage();
    EXPECT_TRUE(picture.Create(kStorageHeap, size, kImageTypeBgr24));
    for (int y = 0; y < size.cy; ++y)
        for (int x = 0; x < size.cx; ++x)
            std::fill_n(picture.GetRowPointer(y) + 3 * x, 3, uint8_t((x + y) * 255 / (size.cx + size.cy)));
    CImageBuffer small;
    EXPECT_TRUE(small.Create(kStorageHeap, SIZE{64, 48}, kImageTypeBgr24));
    small.Fill(90);
    CAnoItem image(kAnoKindImage, "author", CAnoItem::GetLocalTime(), CAnoArea(RECT{4, 4, 40, 40}, kAnoShapeRect));
    EXPECT_TRUE(image.SetImage("/photos/detail.jpg", small));
    for (int i = 0; i < images; ++i)
        content.GetEntries().emplace_back(0, image);
    content.SaveToFile(path);
    return path;
}

std::vector<char> Bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

size_t OpenDescriptors()
{
    size_t n = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd"))
        ++n;
    return n;
}

bool Enabled(CFrameWnd& frame, UINT id)
{
    return frame.IsCommandEnabled(id);
}

} // namespace

// A document of 300 picture annotations (more than the 256 the programs hold) opened 600
// memory files and, under the usual limit of 1024 open files, soon none could be opened at
// all; a million annotations took minutes before the window showed. Each program now opens
// the first 256 with one message in its own words, read-only so that no save drops the rest.
TEST(HostileDocument, AnOutlineBeyondWhatTheProgramsHoldOpensWithWhatTheyHold)
{
    ScratchFolder scratch;
    fs::create_directories(scratch / "docs");
    const std::string doc = MakeDocument(scratch / "docs/many.pvx", SIZE{320, 240}, 300);
    const std::vector<char> stored = Bytes(doc);

    ProgramSession session(scratch.Path());
    ASSERT_TRUE(session.Start());
    const size_t descriptors = OpenDescriptors();
    session.AnswerFile(doc);
    ASSERT_TRUE(session.Command(314));
    ProgramSession::Pump(50);
    EXPECT_EQ(session.Doc().GetPathName(), doc);
    const std::string authoringText = LoadStringResource(kOutlineCut);
    EXPECT_EQ(session.messages, std::vector<std::string>{authoringText});
    EXPECT_EQ(session.CommentPane().GetItemCount(), 256);
    EXPECT_TRUE(session.CommentPane().IsOpenReadOnly());
    for (UINT id : {UINT(ID_FILE_SAVE), UINT(ID_FILE_SAVE_AS), 307u, 308u})
        EXPECT_FALSE(Enabled(session.Frame(), id)) << id;
    EXPECT_FALSE(session.Doc().IsModified());
    EXPECT_LT(OpenDescriptors(), descriptors + 32) << "a descriptor for every picture annotation";
    session.Quit();
    EXPECT_EQ(Bytes(doc), stored);

    // The reader says it without offering read-only: it never writes.
    session.messages.clear();
    registry::WriteString(HKEY_LOCAL_MACHINE, kReaderRegistryKey, "HomePath", std::string(PVX_BINARY_DIR) + "/bin");
    CReaderApp reader(VelostraReaderResources(), MakeProgramWindows(ProgramProfile::Reader), {doc});
    ASSERT_TRUE(reader.InitInstance());
    ProgramSession::Pump(50);
    const std::string readerText = LoadStringResource(kOutlineCut);
    EXPECT_NE(readerText, authoringText);
    EXPECT_EQ(session.messages, std::vector<std::string>{readerText});
    auto* frame = dynamic_cast<CAnoMainFrame*>(reader.GetMainWnd());
    ASSERT_NE(frame, nullptr);
    auto* view = dynamic_cast<CAPhotoView*>(frame->GetView());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetCommentPane()->GetItemCount(), 256);
    frame->ExecuteCommand(ID_APP_EXIT);
    ProgramSession::Pump();
    reader.ExitInstance();
    EXPECT_EQ(session.messages, std::vector<std::string>{readerText});
}
