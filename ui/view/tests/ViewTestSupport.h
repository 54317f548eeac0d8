// What the view tests share: the authoring program's application with a frame and the real
// annotation view over a message document, in scratch settings, with the installed importers;
// message boxes answered by the test; pictures made by outside tools.
#pragma once

#include "core/app/APhotoApp.h"
#include "platform/gui/MessageBox.h"
#include "platform/system/tests/ScratchFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class APhotoCommentPane;
class APhotoImgPane;
class CAPhotoDoc;
class CAPhotoView;
class CFrameWnd;

// A JPEG of the size (a colour gradient) with EXIF data naming the camera model, when given, in
// its first segment as cameras write it.
std::string MakeJpeg(const std::string& path, int width, int height, const std::string& model = "VX-100");

class ViewTest : public ::testing::Test {
protected:
    ViewTest();
    ~ViewTest() override;

    CAPhotoApp& App() { return *m_app; }
    CAPhotoDocTemplate& Template() { return *m_app->GetPhotoTemplate(); }
    CAPhotoDoc& Doc();
    CAPhotoView& View();
    APhotoImgPane& ImgPane();
    APhotoCommentPane& CommentPane();
    CFrameWnd& Frame();

    // Opens a file as the program's open command does (no question).
    bool Open(const std::string& path);
    // Runs a command through the frame's routing (enable rules first); whether it ran.
    bool Run(UINT id);
    bool Enabled(UINT id);
    // Processes pending events (posted commands).
    static void Pump();

    // Message boxes: their texts, answered with `m_answer`.
    std::vector<std::string> m_messages;
    int m_answer = IDOK;
    ScratchFolder m_scratch;

private:
    ScopedEnv m_user;
    ScopedEnv m_machine;
    ScopedEnv m_runtime;
    ScopedEnv m_data;
    MessageBoxService m_previous;
    std::unique_ptr<CAPhotoApp> m_app;
};
