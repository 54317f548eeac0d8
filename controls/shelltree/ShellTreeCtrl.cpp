/*
 * Shows the folders of CFolderSource in a QTreeWidget, where each item is a Node that carries a
 * CShellTreeItem with its path. Children are read lazily: Expand and the itemExpanded signal both
 * go through RefreshItem, which merges a fresh listing into the existing children by path, deletes
 * vanished ones, sorts them and sets the expand button. m_refreshing stops the control's own
 * expansions from causing a second read. SelectPath resolves text with ParsePath, then descends,
 * expanding only items whose path contains the target. Label edits pass through edit, commitData
 * and closeEditor, so the owner hears TVN_BEGINLABELEDIT before and TVN_ENDLABELEDIT after.
 * m_selectCause tells TVN_SELCHANGED how the selection moved.
 */
#include "controls/shelltree/ShellTreeCtrl.h"

#include "media/window/ShellHelpers.h"
#include "platform/gui/Dialog.h"
#include "platform/gui/WaitCursor.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <vector>

namespace {

// A type past UserType marks an item as a Node, so AsNode can check the type and then static_cast.
constexpr int kNodeType = QTreeWidgetItem::UserType + 1;

// A tree item that owns its folder data and sorts in the folder source's order.
class Node : public QTreeWidgetItem {
public:
    explicit Node(CShellTreeItem data) : QTreeWidgetItem(kNodeType), m_data(std::move(data)) {}
    const CShellTreeItem& Data() const { return m_data; }

    // Sibling Nodes sort by CFolderSource::Compare on their paths, so sortChildren puts the home
    // folder before the root under the desktop. Any other item falls back to the base order.
    bool operator<(const QTreeWidgetItem& other) const override
    {
        if (other.type() != kNodeType)
            return QTreeWidgetItem::operator<(other);
        return CFolderSource::Compare(m_data.GetPath(), static_cast<const Node&>(other).m_data.GetPath()) < 0;
    }

private:
    CShellTreeItem m_data;
};

Node* AsNode(QTreeWidgetItem* item)
{
    return item && item->type() == kNodeType ? static_cast<Node*>(item) : nullptr;
}

const Node* AsNode(const QTreeWidgetItem* item)
{
    return item && item->type() == kNodeType ? static_cast<const Node*>(item) : nullptr;
}

QString FromUtf8(const std::string& s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// An item counts as within itself.
bool IsWithin(const QTreeWidgetItem* item, const QTreeWidgetItem* ancestor)
{
    for (; item; item = item->parent()) {
        if (item == ancestor)
            return true;
    }
    return false;
}

} // namespace

CShellTreeCtrl::CShellTreeCtrl(QWidget* parent) : CWndImpl<QTreeWidget>(parent)
{
    setColumnCount(1);
    setHeaderHidden(true);
    setUniformRowHeights(true);
    setIconSize(GetSystemImageList(FALSE)->GetIconSize());
    // These triggers only offer edits; edit still refuses every one unless the style has
    // TVS_EDITLABELS.
    setEditTriggers(SelectedClicked | EditKeyPressed);
    setSelectionMode(SingleSelection);
    SetStyleWord(this, TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT);
    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) { OnExpanded(item); });
    connect(this, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) { OnCollapsed(item); });
    // m_selectCause is set only while the mouse and key handlers run, so a selection changed by
    // code reports TVC_UNKNOWN.
    connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* now, QTreeWidgetItem* before) {
        NMTREEVIEW notice;
        notice.action = m_selectCause;
        notice.itemOld = before;
        notice.itemNew = now;
        NotifyOwner(TVN_SELCHANGED, &notice.hdr);
    });
}

bool CShellTreeCtrl::Create(DWORD style, const RECT& rect, QWidget* parent, UINT id)
{
    if (parent && parent != parentWidget())
        setParent(parent);
    SetStyleWord(this, style);
    SetDlgCtrlID(id);
    setRootIsDecorated(style & TVS_LINESATROOT);
    // A rectangle with a negative width or height gives a zero-sized widget.
    setGeometry(rect.left, rect.top, std::max<LONG>(0, rect.Width()), std::max<LONG>(0, rect.Height()));
    setEnabled(!(style & WS_DISABLED));
    setVisible(style & WS_VISIBLE);
    return true;
}

bool CShellTreeCtrl::InitTree(int csidl)
{
    // An unknown special folder fails before clear, so the tree stays as it was.
    const std::optional<std::string> root = m_source.SpecialFolder(csidl);
    if (!root)
        return false;
    clear();
    QPalette white = palette();
    white.setColor(QPalette::Base, Qt::white);
    setPalette(white);
    auto* node = new Node(CShellTreeItem(false, std::string(), *root, *root));
    node->setText(0, FromUtf8(m_source.DisplayName(*root)));
    node->setIcon(0, FolderIcon(*root));
    if (GetStyle() & TVS_EDITLABELS)
        node->setFlags(node->flags() | Qt::ItemIsEditable);
    // The button is shown before anything is read; Expand's RefreshItem then hides it again if the
    // folder has no children.
    SetExpandButton(node, true);
    addTopLevelItem(node);
    Expand(node, true);
    return true;
}

int CShellTreeCtrl::GetIconIndex(std::string_view path, UINT flags) const
{
    int index = 0;
    // index starts at 0 and is returned as it stands when the call leaves it alone.
    GetFileIconIndex(path, &index, flags);
    return index;
}

QIcon CShellTreeCtrl::FolderIcon(const std::string& path) const
{
    // The item's image, and its selected image while it is selected.
    const CSystemImageList* list = GetSystemImageList(FALSE);
    const QIcon normal = list->GetIcon(GetIconIndex(path, SHGFI_SMALLICON));
    const QIcon open = list->GetIcon(GetIconIndex(path, SHGFI_SMALLICON | SHGFI_OPENICON));
    QIcon icon;
    icon.addPixmap(normal.pixmap(list->GetIconSize()), QIcon::Normal);
    icon.addPixmap(open.pixmap(list->GetIconSize()), QIcon::Selected);
    return icon;
}

QTreeWidgetItem* CShellTreeCtrl::InsertFolder(QTreeWidgetItem* parent, const FolderEntry& entry)
{
    // The parent must be a Node; AsNode gives null for any other item.
    const std::string& parentPath = AsNode(parent)->Data().GetPath();
    // Under the desktop the relative name is the full path; elsewhere it is the folder's own name.
    const std::string relative = parentPath.empty() ? entry.path : m_source.DisplayName(entry.path);
    auto* node = new Node(CShellTreeItem(true, parentPath, relative, entry.path));
    node->setText(0, FromUtf8(m_source.DisplayName(entry.path)));
    node->setIcon(0, FolderIcon(entry.path));
    if (GetStyle() & TVS_EDITLABELS)
        node->setFlags(node->flags() | Qt::ItemIsEditable);
    SetExpandButton(node, entry.hasSubfolders);
    parent->addChild(node);
    return node;
}

void CShellTreeCtrl::SetExpandButton(QTreeWidgetItem* item, bool shown)
{
    item->setChildIndicatorPolicy(shown ? QTreeWidgetItem::ShowIndicator
                                        : QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

bool CShellTreeCtrl::RefreshItem(QTreeWidgetItem* item)
{
    const Node* node = AsNode(item);
    if (!node)
        return false;
    const std::optional<std::vector<FolderEntry>> entries = m_source.Enumerate(node->Data().GetPath());
    if (!entries)
        return false;
    // Only the children present before the merge are searched; inserted ones are appended past
    // before, and found is indexed by those old positions. Every child is a Node from
    // InsertFolder.
    const int before = item->childCount();
    std::vector<bool> found(size_t(before), false);
    for (const FolderEntry& entry : *entries) {
        int match = -1;
        for (int i = 0; i < before && match < 0; ++i) {
            if (AsNode(item->child(i))->Data().GetPath() == entry.path)
                match = i;
        }
        if (match < 0) {
            InsertFolder(item, entry);
            continue;
        }
        found[size_t(match)] = true;
        QTreeWidgetItem* child = item->child(match);
        // A child that already has loaded children keeps its button; only unread ones take the
        // listing's flag.
        if (child->childCount() == 0)
            SetExpandButton(child, entry.hasSubfolders);
    }
    // Folders that are gone; the selection, when it was among them, goes to the root first.
    for (int i = before - 1; i >= 0; --i) {
        if (found[size_t(i)])
            continue;
        QTreeWidgetItem* gone = item->child(i);
        if (IsWithin(currentItem(), gone))
            setCurrentItem(GetRootItem());
        delete gone;
    }
    // New folders were appended at the end, so the merged list is sorted again.
    item->sortChildren(0, Qt::AscendingOrder);
    SetExpandButton(item, item->childCount() > 0);
    if (item->childCount() == 0 && item->isExpanded()) {
        ++m_refreshing;
        item->setExpanded(false);
        --m_refreshing;
    }
    return true;
}

void CShellTreeCtrl::Expand(QTreeWidgetItem* item, bool expand)
{
    if (!item)
        return;
    if (!expand) {
        item->setExpanded(false);
        return;
    }
    // The folder is read first and expanded only if it has children, so an empty folder never
    // opens. The raised counter makes the itemExpanded that follows skip a second read.
    CWaitCursor wait;
    ++m_refreshing;
    if (RefreshItem(item) && item->childCount() > 0)
        item->setExpanded(true);
    --m_refreshing;
}

void CShellTreeCtrl::OnExpanded(QTreeWidgetItem* item)
{
    // Expansions made by the tree itself are ignored here; user expansions read the folder again.
    if (m_refreshing)
        return;
    CWaitCursor wait;
    ++m_refreshing;
    // A folder that cannot be read keeps what the tree showed.
    RefreshItem(item);
    --m_refreshing;
}

void CShellTreeCtrl::OnCollapsed(QTreeWidgetItem* item)
{
    if (item->childCount() == 0)
        SetExpandButton(item, false);
}

void CShellTreeCtrl::RefreshVisible()
{
    CWaitCursor wait;
    for (int i = 0; i < topLevelItemCount(); ++i)
        RefreshBranch(topLevelItem(i));
}

void CShellTreeCtrl::RefreshBranch(QTreeWidgetItem* item)
{
    // Collapsed items only get their button checked, and only while their children have never been
    // read. Loaded children stay as they are until the next expansion reads them.
    if (!item->isExpanded()) {
        if (item->childCount() == 0)
            SetExpandButton(item, m_source.HasSubfolders(AsNode(item)->Data().GetPath()));
        return;
    }
    if (!RefreshItem(item))
        return;
    std::vector<QTreeWidgetItem*> children;
    for (int i = 0; i < item->childCount(); ++i)
        children.push_back(item->child(i));
    for (QTreeWidgetItem* child : children)
        RefreshBranch(child);
}

bool CShellTreeCtrl::SelectPath(std::string_view path)
{
    // A path that names no folder returns before any item is expanded or selected.
    const std::optional<std::string> target = m_source.ParsePath(path);
    if (!target)
        return false;
    for (int i = 0; i < topLevelItemCount(); ++i) {
        if (SelectBelow(topLevelItem(i), *target))
            return true;
    }
    return false;
}

bool CShellTreeCtrl::SelectBelow(QTreeWidgetItem* item, const std::string& target)
{
    const std::string& path = AsNode(item)->Data().GetPath();
    // The desktop's empty path never matches, since ParsePath always returns a path starting with
    // "/".
    if (!path.empty() && path == target) {
        setCurrentItem(item);
        scrollToItem(item, PositionAtTop);
        return true;
    }
    // The desktop contains every path, so both of its branches can be searched. Example: with home
    // "/home/u", the target "/home/u/docs" is found under the home item, which sorts before the
    // root, and not under "/".
    if (!CFolderSource::ContainsPath(path, target))
        return false;
    // Collapsed ancestors on the way are read and opened as a user expansion would.
    if (!item->isExpanded())
        Expand(item, true);
    std::vector<QTreeWidgetItem*> children;
    for (int i = 0; i < item->childCount(); ++i)
        children.push_back(item->child(i));
    // Only whole path components lead further; a branch that does not hold the folder gives
    // way to its later siblings.
    for (QTreeWidgetItem* child : children) {
        if (SelectBelow(child, target))
            return true;
    }
    return false;
}

std::string CShellTreeCtrl::GetDisplayName(std::string_view path) const
{
    return m_source.DisplayName(std::string(path));
}

const CShellTreeItem* CShellTreeCtrl::GetItemData(const QTreeWidgetItem* item) const
{
    const Node* node = AsNode(item);
    return node ? &node->Data() : nullptr;
}

std::string CShellTreeCtrl::GetItemPath(const QTreeWidgetItem* item) const
{
    const CShellTreeItem* data = GetItemData(item);
    return data ? data->GetPath() : std::string();
}

bool CShellTreeCtrl::SelectItem(QTreeWidgetItem* item)
{
    if (!item || item->treeWidget() != this)
        return false;
    setCurrentItem(item);
    return true;
}

QTreeWidgetItem* CShellTreeCtrl::GetRightClickedItem() const
{
    // The persistent index becomes invalid if the item is deleted, and null is then returned.
    return m_rightClicked.isValid() ? itemFromIndex(m_rightClicked) : nullptr;
}

bool CShellTreeCtrl::EditLabel(QTreeWidgetItem* item)
{
    if (!item || item->treeWidget() != this)
        return false;
    setCurrentItem(item);
    return edit(indexFromItem(item), AllEditTriggers, nullptr);
}

bool CShellTreeCtrl::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    if (!(GetStyle() & TVS_EDITLABELS) || !index.isValid())
        return false;
    // A click on the selected item only arms the platform's delay; the edit proper comes back
    // here when it runs out. Triggers that start no edit are the base's business.
    if (trigger == SelectedClicked || (trigger != AllEditTriggers && !(editTriggers() & trigger)))
        return QTreeWidget::edit(index, trigger, event);
    // While an editor is already open, a second edit is refused.
    if (state() == EditingState)
        return false;
    QTreeWidgetItem* item = itemFromIndex(index);
    // notice.text points into this string, which lives until the end of the function.
    const std::string text = item->text(0).toStdString();
    NMTVDISPINFO notice;
    notice.item = item;
    notice.text = text.c_str();
    if (NotifyOwner(TVN_BEGINLABELEDIT, &notice.hdr) != 0)
        return false;
    if (!QTreeWidget::edit(index, trigger, event))
        return false;
    // The index is recorded only once the base has opened an editor; a text left over from an
    // earlier edit is dropped.
    m_editIndex = index;
    m_editText.reset();
    return true;
}

// The base is not called, so nothing is written to the item here; the text only waits for
// closeEditor.
void CShellTreeCtrl::commitData(QWidget* editor)
{
    // The owner decides what becomes of the text, when the editor has closed.
    if (auto* line = qobject_cast<QLineEdit*>(editor))
        m_editText = line->text().toStdString();
}

void CShellTreeCtrl::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    // The state is copied into locals and cleared before the base call and the notice, so the
    // members are free for the next edit whatever the owner does. RevertModelCache leaves text
    // null, which the owner reads as a cancel.
    const QPersistentModelIndex index = m_editIndex;
    std::optional<std::string> text;
    if (hint != QAbstractItemDelegate::RevertModelCache)
        text = m_editText;
    m_editIndex = QPersistentModelIndex();
    m_editText.reset();
    QTreeWidget::closeEditor(editor, hint);
    // No notice is sent when the item was deleted while it was being edited, or when no edit was
    // recorded.
    if (index.isValid())
        EndLabelEdit(index, text);
}

void CShellTreeCtrl::EndLabelEdit(const QPersistentModelIndex& index, const std::optional<std::string>& text)
{
    NMTVDISPINFO notice;
    notice.item = itemFromIndex(index);
    notice.text = text ? text->c_str() : nullptr;
    const LRESULT accepted = NotifyOwner(TVN_ENDLABELEDIT, &notice.hdr);
    // The owner may have read the folders again, and the item gone with its old name.
    if (text && accepted != 0 && index.isValid())
        itemFromIndex(index)->setText(0, FromUtf8(*text));
}

void CShellTreeCtrl::mousePressEvent(QMouseEvent* event)
{
    // A right press never reaches the base. It records the item under the pointer and, if enabled,
    // selects it as a mouse selection.
    if (event->button() == Qt::RightButton) {
        QTreeWidgetItem* item = itemAt(event->position().toPoint());
        m_rightClicked = item ? QPersistentModelIndex(indexFromItem(item)) : QPersistentModelIndex();
        if (item && m_selectOnRightClick) {
            m_selectCause = TVC_BYMOUSE;
            setCurrentItem(item);
            m_selectCause = TVC_UNKNOWN;
        }
        return;
    }
    // currentItemChanged fires during the base call, so the cause must be set around it.
    m_selectCause = TVC_BYMOUSE;
    QTreeWidget::mousePressEvent(event);
    m_selectCause = TVC_UNKNOWN;
}

void CShellTreeCtrl::keyPressEvent(QKeyEvent* event)
{
    // Key presses that move the current item report TVC_BYKEYBOARD in the same way.
    m_selectCause = TVC_BYKEYBOARD;
    QTreeWidget::keyPressEvent(event);
    m_selectCause = TVC_UNKNOWN;
}
