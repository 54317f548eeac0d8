/*
 * Turns an annotation's stored picture into the set of images the viewer opens, and opens them.
 * PrepareViewerImages fills a ViewerImages with the decoded main picture, its title and date, and,
 * when matching is allowed and on, display and printer copies matched in place.
 * OpenImageAnnotation checks that the template is a viewer template, prepares the images under a
 * wait cursor, and hands them to that template's OpenImage.
 */
#include "ui/viewer/ViewerImages.h"

#include "core/ColorMatching.h"
#include "core/format/AnoItem.h"
#include "platform/gui/WaitCursor.h"
#include "ui/viewer/ViewerDoc.h"
#include "ui/viewer/ViewerDocTemplate.h"

#include <ctime>

int64_t ViewerDateFromTime(const SYSTEMTIME& time)
{
    // Rejected before timegm so a nonsense stamp never becomes a date; for example wMonth 13 or
    // wDay 0 give 0, which the viewer reads as no date.
    if (time.wYear < 1900 || time.wMonth < 1 || time.wMonth > 12 || time.wDay < 1 || time.wDay > 31)
        return 0;
    struct tm parts{};
    parts.tm_year = time.wYear - 1900;
    parts.tm_mon = time.wMonth - 1;
    parts.tm_mday = time.wDay;
    parts.tm_hour = time.wHour;
    parts.tm_min = time.wMinute;
    parts.tm_sec = time.wSecond;
    // Wall-clock fields kept as they are: no time zone is applied on either side.
    const time_t value = timegm(&parts);
    // timegm reports failure as -1; that is folded into the same 0 that means no date.
    return value == time_t(-1) ? 0 : static_cast<int64_t>(value);
}

bool PrepareViewerImages(QWidget* parent, const CAnoItem& item, ViewerImages& out, bool colorMatching)
{
    // All three are freed first, so a failed decode leaves nothing from an earlier call in `out`.
    out.main.Free();
    out.display.Free();
    out.print.Free();
    if (!item.GetImage(out.main) || !out.main.IsValid())
        return false;
    out.title = item.GetText();
    out.date = ViewerDateFromTime(item.GetTime());
    CColorMatching* matching = GetColorMatching();
    if (!colorMatching || !matching)
        return true;

    const bool display = matching->IsDisplayMatchingOn();
    const bool printer = matching->IsPrintMatchingOn();
    if (!display && !printer)
        return true;
    CMPictureRecord displayRecord, printRecord;
    if (display) {
        // Each matched image starts as a copy of the main one, and the record points at that copy
        // so matching changes it in place while `main` keeps its own samples.
        CImageBuffer copy(out.main);
        out.display.Attach(copy);
        displayRecord.image = &out.display;
    }
    if (printer) {
        CImageBuffer copy(out.main);
        out.print.Attach(copy);
        printRecord.image = &out.print;
    }
    if (matching->MatchPictures(parent, nullptr, display ? &displayRecord : nullptr, printer ? &printRecord : nullptr) !=
        CColorMatching::Outcome::Matched) {
        // The picture still opens, unmatched.
        out.display.Free();
        out.print.Free();
    }
    return true;
}

bool OpenImageAnnotation(QWidget* parent, CDocTemplate* viewerTemplate, const CAnoItem& item,
                         const std::string& sourceFolder)
{
    auto* viewer = dynamic_cast<CViewerDocTemplate*>(viewerTemplate);
    if (!viewer)
        return false;
    CWaitCursor wait;
    ViewerImages images;
    // The reader profile passes false, so its viewer never gets matched copies.
    if (!PrepareViewerImages(parent, item, images, viewer->GetProfile() != ProgramProfile::Reader))
        return false;
    CViewerDoc* doc = viewer->OpenImage(images.title, images.main, images.display, images.print, images.date);
    if (doc)
        doc->SetSourceFolder(sourceFolder);
    return doc != nullptr;
}
