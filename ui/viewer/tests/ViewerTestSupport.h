// The image viewer's tests: a program with the real resources, plug-ins and settings in private
// folders, the viewer's template with its real frame and view, the message boxes a test sees
// and answers, pictures made with the outside tools, and PDF pages read back with poppler.
#pragma once

#include "platform/gui/MessageBox.h"
#include "platform/gui/WinApp.h"
#include "platform/system/tests/ScratchFolder.h"
#include "ui/viewer/ViewerDoc.h"
#include "ui/viewer/ViewerDocTemplate.h"
#include "ui/viewer/ViewerMainFrame.h"
#include "ui/viewer/ViewerView.h"

#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

class CImageBuffer;

// A picture whose colours change across it (blue along x, green along y).
void MakeGradient(CImageBuffer& picture, int width, int height);
// A picture of one colour, as a matched copy far from every colour of MakeGradient's.
void MakeSolid(CImageBuffer& picture, SIZE size, uint8_t red, uint8_t green, uint8_t blue);
// The names in a folder, sorted.
std::vector<std::string> FolderNames(const std::string& folder);
// A file's inode: a file replaced through rename gets a new one.
unsigned long long InodeOf(const std::string& path);

class ViewerTest : public ::testing::Test {
protected:
    ViewerTest();
    ~ViewerTest() override;

    CViewerDoc* Doc() const { return viewer->GetViewerDocument(); }
    CViewerMainFrame* Frame() const { return dynamic_cast<CViewerMainFrame*>(viewer->GetOpenFrame()); }
    CViewerView* View() const;
    // Opens a picture of the size through the annotation entry.
    CViewerDoc* OpenPicture(int width, int height, const std::string& title = "picture", int64_t date = 0);
    std::string Path(const std::string& name) const { return m_dir / name; }
    // The texts of the message boxes shown so far.
    std::vector<std::string> Messages() const;
    // The string table's text.
    static std::string Text(UINT id);

    ScratchFolder m_dir;
    ScratchFolder m_registry;
    ScopedEnv m_user, m_machine;
    CWinApp app;
    // The program's main window (the viewer is a second window, released when closed).
    QWidget mainWindow;
    CViewerDocTemplate* viewer = nullptr;
    // Answers the message boxes in order; IDOK (IDYES for yes/no questions) when none is left.
    std::vector<int> answers;
    struct Shown {
        std::string text;
        UINT type;
    };
    std::vector<Shown> shown;

private:
    MessageBoxService m_previous;
};
