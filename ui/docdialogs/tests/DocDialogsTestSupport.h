// Helpers of the document dialogs' tests: the program's settings in a private registry (the
// built plug-ins as the home folder), pictures, sound files and annotations, and Python oracles.
#pragma once

#include "core/format/AnoEntry.h"
#include "platform/gui/Messages.h"
#include "platform/gui/WndBase.h"
#include "platform/system/tests/ScratchFolder.h"
#include "ui/dialogs/tests/DialogTestSupport.h"

#include <string>
#include <vector>

class CImageBuffer;

// A private registry for the test; the home folder (plug-ins, profiles, reader) is the build's
// bin/ unless set otherwise.
class ProgramSettings {
public:
    ProgramSettings();
    ~ProgramSettings();
    void SetHome(const std::string& folder);

private:
    ScratchFolder m_registry;
    ScopedEnv m_user;
    ScopedEnv m_machine;
};

// A window the dialogs post their commands to (the view, the main window): records them.
class CommandRecorder : public CWnd {
public:
    std::vector<UINT> commands;

protected:
    bool OnCommand(WPARAM wParam, LPARAM) override
    {
        commands.push_back(LOWORD(wParam));
        return true;
    }
};

// A 24-bit picture with a pattern that differs in every pixel.
void MakePicture(CImageBuffer& picture, int width, int height);
// A RIFF WAVE file of 8-bit mono PCM at 11025 Hz with `samples` samples.
void WriteWaveFile(const std::string& path, int samples);
// An annotation of the kind with its area; text annotations take `text`, the others the file
// (a picture for image annotations, a wave file for sounds) named `file` in `folder`.
CAnoItem MakeAnnotation(int kind, RECT area, const std::string& text, const std::string& folder = {},
                        const std::string& file = {});
// A Python string literal of the text.
std::string PyString(const std::string& text);
