#include "platform/gui/FileDialog.h"

#include "platform/gui/FrameworkStrings.h"
#include "platform/gui/MessageBox.h"

#include <QFileDialog>
#include <QFileInfo>
#include <filesystem>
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

std::string MakeFileFilter(std::string_view pairs)
{
    const QStringList parts = QString::fromUtf8(pairs.data(), qsizetype(pairs.size())).split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString description = parts[i].trimmed();
        if (description.isEmpty())
            break;
        QStringList patterns;
        for (const QString& pattern : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            for (const QString& form : {pattern.trimmed(), pattern.trimmed().toLower(), pattern.trimmed().toUpper()}) {
                if (!patterns.contains(form))
                    patterns.push_back(form);
            }
        }
        filters.push_back(description + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')'));
    }
    return filters.join(QStringLiteral(";;")).toStdString();
}

bool ConfirmReplaceFile(const std::string& path, QWidget* parent)
{
    std::error_code ec;
    if (!std::filesystem::exists(path, ec))
        return true;
    const std::string name = QFileInfo(QString::fromStdString(path)).fileName().toStdString();
    return AfxMessageBox(AFX_IDP_ASK_TO_REPLACE, MB_YESNO | MB_ICONEXCLAMATION, name, parent) == IDYES;
}
