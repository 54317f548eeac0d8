// Until the dialogs of the search, the colour-matching settings and the content export are part
// of the program, their commands do nothing.
#include "ui/view/ViewDialogs.h"

#include "platform/gui/FontDialog.h"

void ShowSearchDialog(CAPhotoView*) {}

bool GetSearchRequest(SearchRequest&)
{
    return false;
}

void RunColorMatchingDialog(QWidget*) {}

void ExportContents(CAPhotoView*, const std::string&) {}

bool ChooseAnnotationFont(QWidget* parent, LOGFONTA& font, COLORREF& color)
{
    const std::optional<FontDialogAnswer> chosen = AskFont({parent, font, color});
    if (!chosen)
        return false;
    font = chosen->font;
    color = chosen->color;
    return true;
}
