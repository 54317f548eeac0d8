#include "platform/gui/FileDialog.h"

#include <QFileDialog>
#include <utility>

namespace {

FileDialogService& Service()
{
    static FileDialogService service;
    return service;
}

} // namespace

FileDialogService SetFileDialogService(FileDialogService service)
{
    return std::exchange(Service(), std::move(service));
}

std::optional<std::string> AskFilePath(const FileDialogRequest& r)
{
    if (Service())
        return Service()(r);
    const QString title = QString::fromStdString(r.title);
    const QString dir = QString::fromStdString(r.initialPath);
    const QString filter = QString::fromStdString(r.filter);
    const QString path = r.save ? QFileDialog::getSaveFileName(r.parent, title, dir, filter)
                                : QFileDialog::getOpenFileName(r.parent, title, dir, filter);
    if (path.isEmpty())
        return std::nullopt;
    return path.toStdString();
}
