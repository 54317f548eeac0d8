/*
 * Gives the document two callbacks that answer its save-as and mail-option questions with modal
 * dialogs, each returning no value when the user does not press OK.
 */
#include "ui/docdialogs/DocumentDialogs.h"

#include "core/app/APhotoDoc.h"
#include "platform/gui/WinApp.h"
#include "ui/docdialogs/FileSaveDlog.h"
#include "ui/docdialogs/SendMailDlog.h"

#include <QApplication>

namespace {

QWidget* DialogParent()
{
    // The application's main window when there is one, otherwise the active window, which may be
    // null.
    if (CWinApp* app = AfxGetApp())
        if (QWidget* main = app->GetMainWnd())
            return main;
    return QApplication::activeWindow();
}

} // namespace

void InstallDocumentDialogs(CAPhotoDoc& doc)
{
    // Captures the document by reference so its file filter is read fresh each time the question
    // is asked.
    doc.SetSaveAsChooser([&doc](const std::string& title,
                                const std::string& proposed) -> std::optional<CAPhotoDoc::SaveChoice> {
        CAPhotoSaveDlog dialog(title, proposed, doc.GetFileFilter(), DialogParent());
        if (dialog.DoModal() != IDOK)
            return std::nullopt;
        return CAPhotoDoc::SaveChoice{dialog.GetPathName(), dialog.GetSaveReadOnly()};
    });
    doc.SetMailOptionsChooser([](bool attach, bool resize) -> std::optional<std::pair<bool, bool>> {
        CSendMailDlog dialog(DialogParent(), attach, resize);
        if (dialog.DoModal() != IDOK)
            return std::nullopt;
        // First is the attach-reader choice, second the resize-images choice.
        return std::make_pair(dialog.GetAttachReader(), dialog.GetResizeImages());
    });
}
