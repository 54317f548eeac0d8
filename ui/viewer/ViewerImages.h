// Opening an image annotation in the viewer: the annotation's picture decoded, with copies
// matched for the display and the printer when those matchings are on, its time stamp as the
// date and its text as the title, handed to the viewer's template.
#pragma once

#include "media/image/ImageBuffer.h"

#include <cstdint>
#include <string>

class CAnoItem;
class CDocTemplate;
class QWidget;

struct ViewerImages {
    std::string title;
    CImageBuffer main;
    CImageBuffer display; // empty without display matching
    CImageBuffer print;   // empty without printer matching
    int64_t date = 0;     // seconds since 1970 of the wall-clock time stamp; 0: none
};

// The wall-clock date as the viewer keeps it; 0 for a year before 1900 or an impossible date.
int64_t ViewerDateFromTime(const SYSTEMTIME& time);

// Decodes the annotation's picture; with display or printer matching on, the matched copies
// are made under the colour-matching progress dialog (and dropped again when it does not end
// with IDOK). Without `colorMatching` (the reader) no copy is made whatever the settings say.
// False when the annotation holds no picture that decodes.
bool PrepareViewerImages(QWidget* parent, const CAnoItem& item, ViewerImages& out, bool colorMatching = true);

// Command 176: under the wait cursor, the annotation's picture opens in the viewer of the
// template (a CViewerDocTemplate; the reader's matches no colours), with `sourceFolder` (the
// message document's folder) as where it came from. False when nothing was opened.
bool OpenImageAnnotation(QWidget* parent, CDocTemplate* viewerTemplate, const CAnoItem& item,
                         const std::string& sourceFolder = {});
