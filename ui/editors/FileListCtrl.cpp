/*
 * Implements the file list on a QListWidget. SetItems keeps the folder and file paths in two
 * vectors whose order matches the rows, so a row index maps back to its path. Selection changes
 * and left-button double-clicks on an item become NMITEMACTIVATE notices, which go to the owner
 * through NotifyOwner.
 */
#include "ui/editors/FileListCtrl.h"

#include "media/util/PathUtils.h"
#include "media/window/ShellHelpers.h"

#include <QMouseEvent>

namespace {

QString ToQString(const std::string& s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

std::string LastComponent(const std::string& path)
{
    std::string name;
    if (!GetFileNamePart(path, name, true))
        return path; // "/" and the like keep their whole text
    return name;
}

} // namespace

CFileListCtrl::CFileListCtrl(QWidget* parent) : CWndImpl<QListWidget>(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setUniformItemSizes(true);
    setIconSize(QSize(16, 16));
    QObject::connect(this, &QListWidget::itemSelectionChanged, this,
                     [this] { NotifyItem(LVN_ITEMCHANGED, GetSelectedItem()); });
}

CFileListCtrl* CFileListCtrl::SubclassDlgItem(UINT id, CWndBase* parent)
{
    // A null parent or a missing placeholder gives null, and nothing is created.
    QWidget* old = parent ? parent->GetDlgItem(id) : nullptr;
    if (!old)
        return nullptr;
    auto* list = new CFileListCtrl(old->parentWidget());
    list->SetOwner(parent);
    // The new list takes the placeholder's parent and place, and the owner set above receives its
    // notices.
    ReplaceControl(old, list);
    return list;
}

void CFileListCtrl::SetItems(const std::vector<std::string>& folders, const std::vector<std::string>& files,
                             bool wholeLabels)
{
    // Signals are blocked while the rows are cleared and refilled, so the owner gets no selection
    // notices during the rebuild.
    const QSignalBlocker quiet(this);
    clear();
    m_folders = folders;
    m_files = files;
    CSystemImageList* icons = GetSystemImageList(FALSE);
    auto add = [&](const std::string& path) {
        auto* item = new QListWidgetItem(ToQString(wholeLabels ? path : LastComponent(path)), this);
        // The icon index starts at 0, so a lookup that writes nothing still names a defined icon.
        int icon = 0;
        GetFileIconIndex(path, &icon, SHGFI_SMALLICON);
        item->setIcon(icons->GetIcon(icon));
    };
    for (const std::string& f : m_folders)
        add(f);
    for (const std::string& f : m_files)
        add(f);
    scrollToTop();
}

std::string CFileListCtrl::GetItemPath(int item) const
{
    if (IsFolderItem(item))
        return m_folders[static_cast<size_t>(item)];
    // Files follow the folders: with 2 folders, row 3 is m_files[3 - 2], that is m_files[1].
    if (IsFileItem(item))
        return m_files[static_cast<size_t>(item - GetFolderCount())];
    return {};
}

std::string CFileListCtrl::GetItemLabel(int item) const
{
    const QListWidgetItem* i = this->item(item);
    return i ? i->text().toStdString() : std::string();
}

int CFileListCtrl::GetSelectedItem() const
{
    const QList<QListWidgetItem*> selected = selectedItems();
    // In single selection at most one item is selected, so the first is the only one.
    return selected.isEmpty() ? -1 : row(selected.front());
}

void CFileListCtrl::SelectByName(const std::string& name, bool ensureVisible)
{
    const QString wanted = ToQString(name);
    QListWidgetItem* match = nullptr;
    if (!wanted.isEmpty()) {
        // The first row whose label matches, ignoring case, wins; later duplicates are never
        // selected.
        for (int i = 0; i < count() && !match; ++i) {
            if (item(i)->text().compare(wanted, Qt::CaseInsensitive) == 0)
                match = item(i);
        }
    }
    {
        // One notice for the whole change, as the owner only needs the outcome.
        const QSignalBlocker quiet(this);
        clearSelection();
        if (match) {
            setCurrentItem(match);
            match->setSelected(true);
        }
    }
    if (match && ensureVisible)
        scrollToItem(match);
    // The notice is sent even when nothing matched, with item -1.
    NotifyItem(LVN_ITEMCHANGED, GetSelectedItem());
}

void CFileListCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The base handler runs first; only a left-button double-click on an item notifies, and empty
    // space is ignored.
    QListWidget::mouseDoubleClickEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    if (QListWidgetItem* hit = itemAt(event->position().toPoint()))
        NotifyItem(NM_DBLCLK, row(hit));
}

void CFileListCtrl::NotifyItem(int code, int item)
{
    // The owner receives only the header and casts it back to the record to read iItem.
    NMITEMACTIVATE record;
    record.iItem = item;
    NotifyOwner(code, &record.hdr);
}
