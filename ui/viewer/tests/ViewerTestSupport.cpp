/*
 * Sets up the viewer tests. The constructor points the user and machine registry at scratch
 * folders, stores a home path and the settings location, and registers the viewer's document
 * template with the main window. It then swaps in a message box service that records each box and
 * returns queued answers. The destructor restores the earlier service. Free helpers build BGR test
 * pictures, list a folder's names in sorted order and read inodes.
 */
#include "ui/viewer/tests/ViewerTestSupport.h"

#include "media/image/ImageBuffer.h"
#include "media/util/ProfileSettings.h"
#include "platform/gui/Resources.h"
#include "platform/system/Registry.h"
#include "resources/VelostraPI/ResourceIds.h"

#include <QApplication>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sys/stat.h>

namespace fs = std::filesystem;

void MakeGradient(CImageBuffer& picture, int width, int height)
{
    picture.Create(0, SIZE{width, height}, kImageTypeBgr24);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = picture.GetRowPointer(y);
        for (int x = 0; x < width; ++x) {
            // Each channel scales from 0 at the first column to 255 at the last; width 3 gives 0,
            // 127, 255. std::max(1, ...) keeps a width of 1 from dividing by zero and gives 0.
            row[3 * x] = static_cast<uint8_t>(x * 255 / std::max(1, width - 1));
            row[3 * x + 1] = static_cast<uint8_t>(y * 255 / std::max(1, height - 1));
            row[3 * x + 2] = 200;
        }
    }
}

void MakeSolid(CImageBuffer& picture, SIZE size, uint8_t red, uint8_t green, uint8_t blue)
{
    picture.Create(0, size, kImageTypeBgr24);
    for (int y = 0; y < size.cy; ++y) {
        uint8_t* row = picture.GetRowPointer(y);
        for (int x = 0; x < size.cx; ++x) {
            // Bytes are written blue, green, red to match the Bgr24 layout.
            row[3 * x] = blue;
            row[3 * x + 1] = green;
            row[3 * x + 2] = red;
        }
    }
}

std::vector<std::string> FolderNames(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

unsigned long long InodeOf(const std::string& path)
{
    struct stat st{};
    // A failed stat returns 0 instead of an inode.
    return ::stat(path.c_str(), &st) == 0 ? static_cast<unsigned long long>(st.st_ino) : 0;
}

// m_user and m_machine use m_registry's path, so m_registry must be declared before them.
ViewerTest::ViewerTest()
    : m_user(registry::kUserDirVariable, m_registry / "user"),
      m_machine(registry::kMachineDirVariable, m_registry / "machine"),
      app("VelostraPI", VelostraPIResources())
{
    registry::WriteString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Pelora\\PVPI", "HomePath", std::string(PVX_BINARY_DIR) + "/bin");
    SetSettingsRoot(HKEY_CURRENT_USER);
    SetSettingsPath("SOFTWARE\\Pelora\\PVPI");
    app.SetMainWnd(&mainWindow);
    auto t = std::make_unique<CViewerDocTemplate>(&mainWindow);
    viewer = t.get();
    app.AddDocTemplate(std::move(t));
    m_previous = SetMessageBoxService([this](const MessageBoxRequest& r) {
        shown.push_back({r.text, r.type});
        if (!answers.empty()) {
            const int answer = answers.front();
            // Queued answers are used first in, first out.
            answers.erase(answers.begin());
            return answer;
        }
        // The low four bits of the type hold the button set. Yes/no boxes get IDYES and all others
        // get IDOK.
        const UINT buttons = r.type & 0xF;
        return buttons == MB_YESNO || buttons == MB_YESNOCANCEL ? IDYES : IDOK;
    });
}

ViewerTest::~ViewerTest()
{
    SetMessageBoxService(m_previous);
}

CViewerView* ViewerTest::View() const
{
    CFrameWnd* frame = viewer->GetOpenFrame();
    // Null when no viewer frame is open or its active view is not a CViewerView.
    return frame ? dynamic_cast<CViewerView*>(frame->GetActiveView()) : nullptr;
}

CViewerDoc* ViewerTest::OpenPicture(int width, int height, const std::string& title, int64_t date)
{
    CImageBuffer picture, none;
    MakeGradient(picture, width, height);
    return viewer->OpenImage(title, picture, none, none, date);
}

std::vector<std::string> ViewerTest::Messages() const
{
    std::vector<std::string> texts;
    for (const Shown& s : shown)
        texts.push_back(s.text);
    return texts;
}

std::string ViewerTest::Text(UINT id)
{
    return LoadStringResource(id);
}
