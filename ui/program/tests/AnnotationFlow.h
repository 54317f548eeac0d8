// The annotation flow of the end-to-end tests: a camera photo opened, areas drawn with three
// tools, a text, a recorded sound below it, a linked picture and a second text added, a
// title typed, the document saved. The test that runs it checks the document afterwards; the
// parts of the program that act on an annotated document (print, export, mail) continue from
// the saved state.
#pragma once

#include "core/format/AnoEntry.h"

#include <string>

class ProgramSession;

struct AnnotatedPhoto {
    std::string photo;    // the camera JPEG (EXIF model "VX-100")
    std::string linked;   // the picture of the image annotation
    std::string document; // where the document was saved
    std::string title;
    CAnoEntryArray outline; // the outline as saved
};

// Makes the photo (1600 x 1200) and the linked picture (320 x 240) in the folder.
AnnotatedPhoto MakeFlowFiles(const std::string& folder);
// Runs the flow in a started session; fails the test where a step does not do what it should.
void AnnotatePhoto(ProgramSession& session, AnnotatedPhoto& photo);
