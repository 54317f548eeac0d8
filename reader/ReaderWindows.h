// The reader's windows as its application object makes them: the message document's frame
// with the view in its reading profile, the image viewer's template in the same profile, and
// the About box.
#pragma once

#include "core/app/APhotoApp.h"

CAPhotoApp::Windows MakeReaderWindows();
