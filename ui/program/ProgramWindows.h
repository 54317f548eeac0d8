// The authoring program's windows as its application object makes them: the message
// document's frame with the annotation view (its command 176 opens the current picture
// annotation in the image viewer), the viewer's template, and the look every window starts with.
#pragma once

#include "core/ProgramProfile.h"
#include "core/app/APhotoApp.h"

// The frame, view and dialogs the program's templates and commands make; the reader's profile
// gives the view and its panes the reader's reductions.
CAPhotoApp::Windows MakeProgramWindows(ProgramProfile profile = ProgramProfile::Authoring);
// The program's look, set once before any window exists: dialogs on the scheme's face colour,
// and Qt's own dialogs and buttons in Japanese.
void SetProgramLook();
