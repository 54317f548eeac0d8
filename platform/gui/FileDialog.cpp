/*
 * Asks the user for a file path to open or save, and helps save code decide whether a final path
 * may be written. AskFilePath uses a replaceable process-wide service when one is set. Otherwise
 * it uses Qt's static dialogs, or a dialog object built here when the request carries an extension
 * panel, a start filter or filter callbacks. MakeFileFilter turns pipe-separated description and
 * pattern pairs into Qt's filter text. ConfirmReplaceFile and ConfirmSaveTarget show the replace
 * and read-only messages for a path the dialog never saw.
 */
#include "platform/gui/FileDialog.h"

#include "platform/archive/File.h"
#include "platform/gui/FrameworkStrings.h"
#include "platform/gui/MessageBox.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <filesystem>
#include <utility>

namespace {

FileDialogService& Service()
{
    // Starts empty, which makes AskFilePath show real dialogs; AskFilePath and
    // SetFileDialogService share this one instance.
    static FileDialogService service;
    return service;
}

// The file dialog with controls of the caller's below its own: only the dialog drawn by Qt can
// hold them.
std::optional<std::string> AskWithExtras(const FileDialogRequest& r)
{
    QFileDialog dialog(r.parent, QString::fromStdString(r.title), QString::fromStdString(r.initialPath),
                       QString::fromStdString(r.filter));
    dialog.setAcceptMode(r.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(r.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (r.extension)
        dialog.setOption(QFileDialog::DontUseNativeDialog);
    const QStringList filters = dialog.nameFilters();
    // Index 0 is already the dialog's default entry, and an index outside the list is ignored.
    if (r.filterIndex > 0 && r.filterIndex < filters.size()) {
        dialog.selectNameFilter(filters[r.filterIndex]);
        // Selecting an entry gives a save question's name that entry's first extension: the
        // name proposed stays as the caller gave it.
        if (r.save && !r.initialPath.empty())
            dialog.selectFile(QString::fromStdString(r.initialPath));
    }
    if (r.filterChanged) {
        // r is held by reference, which stays valid because exec below runs the dialog to its end
        // inside this function; the captured list maps the chosen text back to its position, or
        // -1.
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&r, filters](const QString& filter) {
            r.filterChanged(static_cast<int>(filters.indexOf(filter)));
        });
    }
    if (r.extension) {
        // A panel placing its controls itself (a dialog template) has no size hint: the layout
        // would squeeze it to nothing.
        if (!r.extension->layout())
            r.extension->setMinimumSize(r.extension->size());
        // The panel goes in a new row spanning all columns, so it sits under the file controls.
        if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
            grid->addWidget(r.extension, grid->rowCount(), 0, 1, grid->columnCount());
        else
            dialog.layout()->addWidget(r.extension);
        r.extension->show();
    }
    // An accepted dialog with no selected file counts as a cancel, so front() below always has an
    // element.
    const bool accepted = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
    if (r.extension) {
        r.extension->hide();
        // Unparenting hands the panel back before the dialog is destroyed at return, which would
        // otherwise delete it as a child.
        r.extension->setParent(nullptr);
    }
    if (!accepted)
        return std::nullopt;
    if (r.chosenFilter)
        *r.chosenFilter = static_cast<int>(filters.indexOf(dialog.selectedNameFilter()));
    return dialog.selectedFiles().front().toStdString();
}

} // namespace

FileDialogService SetFileDialogService(FileDialogService service)
{
    // Returns the previous service so a test can put it back afterwards.
    return std::exchange(Service(), std::move(service));
}

std::optional<std::string> AskFilePath(const FileDialogRequest& r)
{
    if (Service())
        return Service()(r);
    // The static Qt getters cannot take a panel, a start filter or filter callbacks, so any of
    // these needs the dialog object.
    if (r.extension || r.filterIndex != 0 || r.filterChanged || r.chosenFilter)
        return AskWithExtras(r);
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
    // Example: "Text (*.txt)|*.txt;*.TXT||" splits into four parts; the first pair gives "Text
    // (*.txt *.TXT)", and the next description is empty, which ends the loop.
    const QStringList parts = QString::fromUtf8(pairs.data(), qsizetype(pairs.size())).split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i].trimmed();
        if (description.isEmpty())
            break;
        // "Name (*.A;*.B)": the patterns follow once, as the question lists them.
        const qsizetype open = description.lastIndexOf(QLatin1Char('('));
        // open > 0 keeps a description that starts with its parenthesis whole.
        if (description.endsWith(QLatin1Char(')')) && open > 0)
            description = description.left(open).trimmed();
        QStringList patterns;
        for (const QString& pattern : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            // Each pattern is added as given, lower-cased and upper-cased, skipping forms already
            // present: "*.txt" adds "*.txt" and "*.TXT", and a later "*.TXT" adds nothing.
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
    // A filesystem error counts as not existing, so the save goes ahead without a question.
    if (!std::filesystem::exists(path, ec))
        return true;
    const std::string name = QFileInfo(QString::fromStdString(path)).fileName().toStdString();
    return AfxMessageBox(AFX_IDP_ASK_TO_REPLACE, MB_YESNO | MB_ICONEXCLAMATION, name, parent) == IDYES;
}

bool ConfirmSaveTarget(const std::string& chosen, const std::string& final, QWidget* parent)
{
    std::error_code ec;
    // When the final path equals the chosen one, the dialog has already asked; symlink_status
    // makes a dangling link count as existing.
    if (final == chosen || !std::filesystem::exists(std::filesystem::symlink_status(final, ec)))
        return true;
    // Read-only comes first, so the user is never asked to replace a file that could not be
    // written.
    if (CFile::IsReadOnly(final)) {
        AfxMessageBox(AFX_IDP_FILE_READ_ONLY, MB_OK | MB_ICONEXCLAMATION, final, parent);
        return false;
    }
    return ConfirmReplaceFile(final, parent);
}
