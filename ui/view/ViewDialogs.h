// The dialogs the view opens that live in other parts of the program: the comment search,
// the colour-matching settings, the content export (folder choice, overwrite question, export)
// and the annotation font question.
#pragma once

#include "platform/system/WinTypes.h"

#include <string>

class CAPhotoView;
class QWidget;

// What the search dialog asks for (command 200).
struct SearchRequest {
    std::string text;
    bool searchDown = true;
    bool matchCase = false;
    bool wholeWord = false;
};

// Shows the modeless comment search over the view (command 166); it sends 200 to the view.
void ShowSearchDialog(CAPhotoView* view);
// The search dialog's text and options; false when there is none to search for.
bool GetSearchRequest(SearchRequest& request);
// The colour-matching settings (command 352), modal.
void RunColorMatchingDialog(QWidget* parent);
// The content export of the view's document into a folder the user chooses; the files are
// named after `baseName`.
void ExportContents(CAPhotoView* view, const std::string& baseName);
// The font question for an annotation: its font and colour in, the chosen ones out. False
// when the user cancelled.
bool ChooseAnnotationFont(QWidget* parent, LOGFONTA& font, COLORREF& color);
