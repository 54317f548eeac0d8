/*
 * Implements the file-browsing editor base. OnInitDialog swaps in the up button and the file list,
 * gives the subclass's extensions to the CFolderListing and opens the stored or user folder. Every
 * folder change goes through SetCurrentFolder, which rereads the listing, refills the list, runs
 * the selection hook and refreshes the buttons. The constructor registers handlers for the list's
 * double-click and selection notices. The destructor writes the current folder back under the
 * setting name, and the add command is enabled from the file path that DoDataExchange copies into
 * m_text.
 */
#include "ui/editors/FileAnoEditor.h"

#include "controls/bars/ButtonEx.h"
#include "media/util/ProfileSettings.h"
#include "media/draw/ColorScheme.h"
#include "platform/gui/Resources.h"
#include "platform/system/XdgFolders.h"
#include "resources/VelostraPI/ResourceIds.h"
#include "ui/AnoCommandIds.h"
#include "ui/editors/FileListCtrl.h"

#include <filesystem>

namespace {

constexpr int kMargin = 5;
// String resource naming the settings section "Preference".
constexpr UINT kPreferenceSection = 7;

} // namespace

CFileAnoEditor::CFileAnoEditor(UINT templateId, std::string settingName, UserFolder userFolder, QWidget* parent)
    : CAnoEditor(templateId, parent), m_settingName(std::move(settingName)), m_userFolder(userFolder)
{
    AddCommand(IDC_ANO_UP, [this] { OnUp(); });
    AddNotify(IDC_ANO_FILES, NM_DBLCLK, [this](NMHDR* header) {
        // The list sends the header of an NMITEMACTIVATE, its first member, so the cast recovers
        // the item index.
        OnItemDoubleClicked(reinterpret_cast<NMITEMACTIVATE*>(header)->iItem);
        return LRESULT(0);
    });
    AddNotify(IDC_ANO_FILES, LVN_ITEMCHANGED, [this](NMHDR*) {
        OnSelectionChanged();
        return LRESULT(0);
    });
}

CFileAnoEditor::~CFileAnoEditor()
{
    // Only an editor whose list was created has a folder worth storing.
    if (m_list)
        WriteSettingString(kPreferenceSection, m_settingName, GetCurrentFolder());
}

bool CFileAnoEditor::OnInitDialog()
{
    CAnoEditor::OnInitDialog();
    CButtonEx* up = CButtonEx::SubclassDlgItem(IDC_ANO_UP, this, GetSchemeSysColor(COLOR_BTNFACE));
    if (up)
        up->setIcon(QIcon(QPixmap::fromImage(LoadImageResource(IDB_ANO_UP))));
    m_up = up;
    m_list = CFileListCtrl::SubclassDlgItem(IDC_ANO_FILES, this);
    std::vector<std::string> extensions;
    GetFileExtensions(extensions);
    // Any dot is removed, so ".WAV" and "WAV" both reach the listing as "WAV".
    for (std::string& e : extensions)
        std::erase(e, '.');
    m_listing.SetExtensions(std::move(extensions));
    SetCurrentFolder(GetDefaultFolder());
    return true;
}

std::string CFileAnoEditor::GetDefaultFolder() const
{
    const std::string stored = ReadSettingString(kPreferenceSection, m_settingName);
    std::error_code ec;
    // The error_code overload does not throw; a stored folder that is missing or unreadable falls
    // back to the user folder.
    if (!stored.empty() && std::filesystem::is_directory(stored, ec))
        return stored;
    return GetUserFolder();
}

std::string CFileAnoEditor::GetUserFolder() const
{
    const std::string folder =
        XdgUserFolder(m_userFolder == UserFolder::Music ? XdgUserDir::Music : XdgUserDir::Pictures);
    std::error_code ec;
    // The folder the desktop names (or its usual name) may never have been made.
    if (!folder.empty() && std::filesystem::is_directory(folder, ec))
        return folder;
    const std::string home = XdgHomeFolder();
    // With no home folder either, "/" is used rather than an empty path, which SetCurrentFolder
    // would take as the root list.
    return home.empty() ? std::string("/") : home;
}

void CFileAnoEditor::SetCurrentFolder(const std::string& folder)
{
    m_listing.SetCurrentFolder(folder);
    RefreshList();
}

void CFileAnoEditor::RefreshList()
{
    m_listing.Read();
    // Before OnInitDialog there is no list, but the listing is still read.
    if (m_list)
        m_list->SetItems(m_listing.GetFolders(), m_listing.GetFiles(), m_listing.IsRootList());
    // Nothing is selected in the new listing.
    OnSelectionChanged();
    UpdateCommandUI();
}

std::string CFileAnoEditor::GetSelectedFile() const
{
    if (!m_list)
        return {};
    const int item = m_list->GetSelectedItem();
    // A folder row or no selection (-1) gives an empty path, which keeps the add command disabled.
    return m_list->IsFileItem(item) ? m_list->GetItemPath(item) : std::string();
}

void CFileAnoEditor::SelectItemByName(const std::string& name, bool ensureVisible)
{
    if (m_list)
        m_list->SelectByName(name, ensureVisible);
}

void CFileAnoEditor::DoDataExchange(bool save)
{
    // Loading does nothing, so ClearText empties m_text without touching the list's selection.
    if (save)
        m_text = GetSelectedFile();
}

bool CFileAnoEditor::IsCommandEnabled(UINT id)
{
    // The selection is read again on every query, so the answer is never stale.
    UpdateData(true);
    return id == ID_ADDANOTATION && !IsReadOnly() && !m_text.empty();
}

void CFileAnoEditor::OnItemDoubleClicked(int item)
{
    if (!m_list)
        return;
    // A folder row opens that folder and a file row goes to the subclass; anything else, such as
    // -1, is ignored.
    if (m_list->IsFolderItem(item))
        SetCurrentFolder(m_list->GetItemPath(item));
    else if (m_list->IsFileItem(item))
        ActivateFile(m_list->GetItemPath(item));
}

void CFileAnoEditor::OnUp()
{
    SetCurrentFolder(CFolderListing::GetParentFolder(GetCurrentFolder()));
    // The selection is gone after the folder change, so the subclass's preview is reset too.
    ResetPreview();
}

void CFileAnoEditor::OnShowWindow(bool show)
{
    CAnoEditor::OnShowWindow(show);
    // Focus goes to the list so the keyboard works in it at once.
    if (show && m_list)
        m_list->setFocus();
}

QRect CFileAnoEditor::LayoutFileControls(int columnWidth)
{
    const QRect client = rect().adjusted(kMargin, kMargin, -kMargin, -kMargin);
    // Example: a 400-wide panel gives a client area from x 5 to 394; a column 100 wide gives
    // columnLeft 394 + 1 - 100 = 295.
    const int columnLeft = client.right() + 1 - columnWidth;
    if (m_up)
        m_up->move(columnLeft - kMargin - m_up->width(), client.top());
    const int upBottom = m_up ? m_up->geometry().bottom() + 1 : client.top();
    if (m_list) {
        // The list ends where the up button ends (290, so 285 wide in the example), or one margin
        // left of the column when there is no up button.
        const int right = m_up ? m_up->geometry().right() + 1 : columnLeft - kMargin;
        m_list->setGeometry(client.left(), upBottom + kMargin, std::max(0, right - client.left()),
                            std::max(0, client.bottom() + 1 - upBottom - kMargin));
    }
    if (m_add)
        m_add->move(columnLeft, upBottom + kMargin);
    if (m_add && m_clear)
        m_clear->move(columnLeft, m_add->geometry().bottom() + 1 + kMargin);
    return QRect(columnLeft, client.top(), columnWidth, client.height());
}
