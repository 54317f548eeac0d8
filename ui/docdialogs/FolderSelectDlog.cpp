/*
 * Runs a folder chooser with output options: a shell folder tree put in place of a placeholder, a
 * file type list, a JPEG quality slider, a TIFF bit depth choice and optional renaming by base
 * name and start number. UpdateControls recomputes every enable state and the selected folder path
 * from the controls and is called after each change. On OK, ReadControls copies the controls into
 * fields, and the base name, start number and folder go into a store kept for the whole run, which
 * seeds the next dialog. The tree also lets the user make and rename folders on disk.
 */
#include "ui/docdialogs/FolderSelectDlog.h"

#include "controls/bars/ButtonEx.h"
#include "controls/shelltree/ShellTreeCtrl.h"
#include "media/draw/ColorScheme.h"
#include "media/util/PathUtils.h"
#include "media/window/EditHelpers.h"
#include "platform/archive/Exceptions.h"
#include "platform/archive/File.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/Resources.h"
#include "platform/gui/SysMetrics.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPixmap>
#include <QSlider>
#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

constexpr UINT kBadNameString = 6001;
constexpr UINT kRenameFailedString = 6016;
constexpr UINT kFolderExistsString = 6139;
constexpr UINT kNewFolderString = 6167;

constexpr UINT kQualityControls[] = {IDC_FOLDER_QUALITY_LABEL, IDC_FOLDER_QUALITY, IDC_FOLDER_QUALITY_VALUE,
                                     IDC_FOLDER_QUALITY_LOW, IDC_FOLDER_QUALITY_HIGH};
constexpr UINT kBitControls[] = {IDC_FOLDER_BITS_LABEL, IDC_FOLDER_BITS24, IDC_FOLDER_BITS48};
constexpr UINT kRenameControls[] = {IDC_FOLDER_BASE_LABEL, IDC_FOLDER_BASE, IDC_FOLDER_SERIAL_LABEL,
                                    IDC_FOLDER_START_LABEL, IDC_FOLDER_START};

// Shared by every folder dialog of the run.
struct Remembered {
    // Written only by an accepted OK and cleared by ResetRemembered.
    std::string baseName;
    std::string startNumber;
    std::string folder;
};

Remembered& Last()
{
    // Function-local static: made on first use and kept until the program ends.
    static Remembered remembered;
    return remembered;
}

bool Exists(const std::string& path)
{
    std::error_code ec;
    // symlink_status makes a dangling link count as existing; an error gives an unknown status,
    // which counts as not existing.
    return fs::exists(fs::symlink_status(path, ec));
}

bool Contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

QString FromUtf8(const std::string& s)
{
    // The length is passed explicitly, so the whole string is converted without a strlen.
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

} // namespace

// The base name and start number start from the last accepted OK; the slider is inverted as in the
// save dialog (quality 80 gives position 21).
CFolderSelectDlog::CFolderSelectDlog(std::vector<std::string> typeNames, int typeIndex, int* quality, int sourceBits,
                                     std::string* folder, bool renameForced, bool showOptions, QWidget* parent)
    : CDialogEx(IDD_FOLDER_SELECT, parent), m_typeNames(std::move(typeNames)), m_typeIndex(typeIndex),
      m_baseName(Last().baseName), m_startNumber(Last().startNumber), m_quality(quality),
      m_sliderPosition(101 - std::clamp(quality ? *quality : 100, 1, 100)), m_folder(folder),
      m_sourceBits(sourceBits), m_renameForced(renameForced), m_showOptions(showOptions)
{
    AddCommand(IDC_FOLDER_NEW, [this] { OnNewFolder(); });
    // Toggling Rename only changes which rename fields are enabled.
    AddCommand(IDC_FOLDER_RENAME, [this] { UpdateControls(); });
    // The two depth buttons are kept exclusive by hand before the enable states are recomputed.
    AddCommand(IDC_FOLDER_BITS24, [this] {
        CheckDlgButton(IDC_FOLDER_BITS24, true);
        CheckDlgButton(IDC_FOLDER_BITS48, false);
        UpdateControls();
    });
    AddCommand(IDC_FOLDER_BITS48, [this] {
        CheckDlgButton(IDC_FOLDER_BITS24, false);
        CheckDlgButton(IDC_FOLDER_BITS48, true);
        UpdateControls();
    });
    // A new selection refreshes the selected path and the OK and New Folder states.
    AddNotify(IDC_FOLDER_TREE, TVN_SELCHANGED, [this](NMHDR*) {
        UpdateControls();
        return LRESULT(0);
    });
    AddNotify(IDC_FOLDER_TREE, TVN_BEGINLABELEDIT, [this](NMHDR* h) { return OnBeginLabelEdit(h); });
    AddNotify(IDC_FOLDER_TREE, TVN_ENDLABELEDIT, [this](NMHDR* h) { return OnEndLabelEdit(h); });
}

CFolderSelectDlog::~CFolderSelectDlog() = default;

std::string CFolderSelectDlog::GetLastFolder()
{
    return Last().folder;
}

void CFolderSelectDlog::ResetRemembered()
{
    Last() = Remembered{};
}

bool CFolderSelectDlog::OnInitDialog()
{
    CDialogEx::OnInitDialog();
    // The tree takes the template's place and its place in the tab order.
    QWidget* placeholder = GetDlgItem(IDC_FOLDER_TREE);
    // TVS_EDITLABELS allows in-place renaming, which raises the begin and end label notices
    // handled below.
    const DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | TVS_HASBUTTONS | TVS_HASLINES |
                        TVS_LINESATROOT | TVS_EDITLABELS;
    m_tree = new CShellTreeCtrl(this);
    m_tree->Create(style, RECT{}, this, IDC_FOLDER_TREE);
    if (placeholder)
        ReplaceControl(placeholder, m_tree);
    SetStyleWord(m_tree, style);
    m_tree->InitTree();
    // The caller's folder wins over the remembered one; with neither, the tree keeps its own
    // initial selection.
    const std::string start = m_folder && !m_folder->empty() ? *m_folder : Last().folder;
    if (!start.empty())
        m_tree->SelectPath(start);

    m_slider = qobject_cast<QSlider*>(GetDlgItem(IDC_FOLDER_QUALITY));
    if (m_slider) {
        m_slider->setRange(1, 100);
        m_slider->setValue(m_sliderPosition);
        QObject::connect(m_slider, &QSlider::valueChanged, this, [this](int position) {
            m_sliderPosition = position;
            ShowQuality(position);
        });
    }
    // Called outside the slider check so the value text is set even without a slider; setValue ran
    // before connect, so the handler did not.
    ShowQuality(m_sliderPosition);
    if (QWidget* button = GetDlgItem(IDC_FOLDER_NEW)) {
        const QImage picture = LoadImageResource(IDI_NEW_FOLDER);
        // The button becomes an image button only when the picture loaded; otherwise its template
        // text stays.
        if (auto* push = qobject_cast<QPushButton*>(button); push && !picture.isNull()) {
            push->setIcon(QIcon(QPixmap::fromImage(picture)));
            push->setIconSize(picture.size());
            push->setText(QString());
        }
        CButtonEx::SubclassDlgItem(IDC_FOLDER_NEW, this, GetSchemeSysColor(COLOR_BTNFACE));
    }

    m_typeList = qobject_cast<QComboBox*>(GetDlgItem(IDC_FOLDER_TYPE));
    if (m_typeList) {
        for (const std::string& name : m_typeNames)
            m_typeList->addItem(FromUtf8(name));
        // Clamped to -1..size-1: a too large index selects the last type, and an empty list or a
        // value below 0 leaves no type selected.
        m_typeList->setCurrentIndex(std::clamp(m_typeIndex, -1, static_cast<int>(m_typeNames.size()) - 1));
        QObject::connect(m_typeList, &QComboBox::activated, this, [this] { UpdateControls(); });
    }
    CheckDlgButton(IDC_FOLDER_BITS24, m_bitDepth == 0);
    CheckDlgButton(IDC_FOLDER_BITS48, m_bitDepth == 1);
    CheckDlgButton(IDC_FOLDER_RENAME, m_rename);
    m_baseEdit = qobject_cast<QLineEdit*>(GetDlgItem(IDC_FOLDER_BASE));
    if (m_baseEdit) {
        m_baseEdit->setMaxLength(kMaxBaseName);
        m_baseEdit->setText(FromUtf8(m_baseName));
    }
    m_startEdit = qobject_cast<QLineEdit*>(GetDlgItem(IDC_FOLDER_START));
    if (m_startEdit) {
        m_startEdit->setMaxLength(kMaxStartNumber);
        m_startEdit->setText(FromUtf8(m_startNumber));
        QObject::connect(m_startEdit, &QLineEdit::textChanged, this, [this] { OnStartNumberEdited(); });
    }
    // Narrowing comes before UpdateControls, so the hidden options still receive their enable
    // states.
    if (!m_showOptions)
        Narrow();
    UpdateControls();
    UpdateControlColors();
    m_tree->setFocus();
    return true;
}

void CFolderSelectDlog::Narrow()
{
    QWidget* ok = GetDlgItem(IDOK);
    QWidget* cancel = GetDlgItem(IDCANCEL);
    const QRect tree = m_tree->geometry();
    // Cancel's right edge is lined up with the tree's right edge, and OK goes to its left with
    // kButtonGap between them.
    if (cancel)
        cancel->move(tree.right() + 1 - cancel->width(), cancel->y());
    if (ok && cancel)
        ok->move(cancel->x() - kButtonGap - ok->width(), ok->y());
    // The options are cut off, and out of the tab order with them.
    std::vector<UINT> options{IDC_FOLDER_TYPE_LABEL, IDC_FOLDER_TYPE, IDC_FOLDER_RENAME};
    options.insert(options.end(), std::begin(kQualityControls), std::end(kQualityControls));
    options.insert(options.end(), std::begin(kBitControls), std::end(kBitControls));
    options.insert(options.end(), std::begin(kRenameControls), std::end(kRenameControls));
    for (UINT id : options)
        if (QWidget* w = GetDlgItem(id))
            w->hide();
    // The width is the tree's right edge plus its left margin, so both margins match; the height
    // is kept.
    setFixedSize(tree.right() + 1 + tree.left(), height());
}

void CFolderSelectDlog::ShowQuality(int position)
{
    SetDlgItemText(IDC_FOLDER_QUALITY_VALUE, std::to_string(position));
}

QTreeWidgetItem* CFolderSelectDlog::SelectedFolderItem() const
{
    QTreeWidgetItem* item = m_tree ? m_tree->GetSelectedItem() : nullptr;
    const CShellTreeItem* data = m_tree ? m_tree->GetItemData(item) : nullptr;
    // Only items backed by a file-system path count; any other item gives null, which disables OK
    // and New Folder.
    return data && data->IsFileSystem() ? item : nullptr;
}

void CFolderSelectDlog::UpdateControls()
{
    // A forced rename is checked and disabled again on every update, so it cannot be turned off.
    if (m_renameForced) {
        CheckDlgButton(IDC_FOLDER_RENAME, true);
        EnableDlgItem(IDC_FOLDER_RENAME, false);
    }
    const int index = m_typeList ? m_typeList->currentIndex() : -1;
    const std::string type =
        index >= 0 && index < static_cast<int>(m_typeNames.size()) ? m_typeNames[static_cast<size_t>(index)] : "";
    const bool bits = Contains(type, "TIFF") && m_sourceBits > 24;
    for (UINT id : kBitControls)
        EnableDlgItem(id, bits);
    const bool quality = Contains(type, "JPEG");
    for (UINT id : kQualityControls)
        EnableDlgItem(id, quality);
    const bool rename = IsDlgButtonChecked(IDC_FOLDER_RENAME);
    for (UINT id : kRenameControls)
        EnableDlgItem(id, rename);
    QTreeWidgetItem* folder = SelectedFolderItem();
    // Empty when no file-system folder is selected, which OnOK treats as nothing to accept.
    m_selectedFolder = folder ? m_tree->GetItemPath(folder) : std::string();
    EnableDlgItem(IDOK, folder != nullptr);
    EnableDlgItem(IDC_FOLDER_NEW, folder != nullptr);
}

void CFolderSelectDlog::ReadControls()
{
    m_typeIndex = m_typeList ? m_typeList->currentIndex() : m_typeIndex;
    m_bitDepth = IsDlgButtonChecked(IDC_FOLDER_BITS48) ? 1 : 0;
    m_rename = IsDlgButtonChecked(IDC_FOLDER_RENAME);
    m_baseName = GetDlgItemText(IDC_FOLDER_BASE);
    m_startNumber = GetDlgItemText(IDC_FOLDER_START);
}

void CFolderSelectDlog::OnStartNumberEdited()
{
    // The flag stops a nested call in case filtering changes the text and raises textChanged
    // again.
    if (m_filtering)
        return;
    m_filtering = true;
    FilterEditDigits(m_startEdit);
    m_filtering = false;
}

void CFolderSelectDlog::OnNewFolder()
{
    QTreeWidgetItem* item = SelectedFolderItem();
    if (!item)
        return;
    const std::string parent = m_tree->GetItemPath(item);
    const std::string base = LoadStringResource(kNewFolderString);
    std::string target;
    for (int n = 0;; ++n) {
        // Tries the base name, then base(1), base(2) and so on under the selected folder until one
        // is free and made.
        target = JoinPath(parent, n == 0 ? base : base + "(" + std::to_string(n) + ")");
        if (Exists(target))
            continue;
        std::error_code ec;
        // create_directory returns false without an error when the directory already exists, which
        // the next check treats as taken.
        if (fs::create_directory(target, ec))
            break;
        // Made by someone else since the check: the next name.
        if (!ec || ec == std::errc::file_exists)
            continue;
        // Any other failure shows the system message and leaves the tree unchanged.
        AfxMessageBox(ec.message(), MB_OK | MB_ICONEXCLAMATION, this);
        return;
    }
    // Refreshed first so the new folder exists in the tree before the parent is expanded and the
    // folder selected.
    m_tree->RefreshVisible();
    m_tree->Expand(item, true);
    m_tree->SelectPath(target);
    UpdateControls();
}

LRESULT CFolderSelectDlog::OnBeginLabelEdit(NMHDR* header)
{
    const auto* notice = reinterpret_cast<NMTVDISPINFO*>(header);
    const CShellTreeItem* data = m_tree->GetItemData(notice->item);
    // A nonzero return refuses the edit, so only file-system items can be renamed.
    return data && data->IsFileSystem() ? 0 : 1;
}

LRESULT CFolderSelectDlog::OnEndLabelEdit(NMHDR* header)
{
    const auto* notice = reinterpret_cast<NMTVDISPINFO*>(header);
    const CShellTreeItem* data = m_tree->GetItemData(notice->item);
    // An empty or cancelled edit, or a non-file-system item, returns 0, which keeps the old label.
    if (!notice->text || !*notice->text || !data || !data->IsFileSystem())
        return 0;
    std::string name = notice->text;
    if (HasInvalidFileNameChar(name)) {
        AfxMessageBox(kBadNameString, MB_OK | MB_ICONEXCLAMATION, {}, this);
        return 0;
    }
    // Trailing dots are dropped: "new.." becomes "new", and "..." becomes empty and is refused
    // below.
    while (!name.empty() && name.back() == '.')
        name.pop_back();
    const std::string oldPath = data->GetPath();
    const std::string newPath = JoinPath(fs::path(oldPath).parent_path().string(), name);
    if (name.empty() || newPath == oldPath)
        return 0;
    if (Exists(newPath)) {
        AfxMessageBox(kFolderExistsString, MB_OK | MB_ICONEXCLAMATION, {}, this);
        return 0;
    }
    try {
        // CFile::Rename reports failure by throwing CFileException, which is shown and refuses the
        // label.
        CFile::Rename(oldPath, newPath);
    } catch (const CFileException&) {
        AfxMessageBox(kRenameFailedString, MB_OK | MB_ICONEXCLAMATION, {}, this);
        return 0;
    }
    m_tree->RefreshVisible();
    m_tree->SelectPath(newPath);
    UpdateControls();
    // Returning 1 accepts the new label; the tree has already been refreshed and the renamed
    // folder selected.
    return 1;
}

void CFolderSelectDlog::OnOK()
{
    ReadControls();
    // A bad base name is caught before anything is stored, and the dialog stays open.
    if (HasInvalidFileNameChar(m_baseName)) {
        AfxMessageBox(kBadNameString, MB_OK | MB_ICONEXCLAMATION, {}, this);
        return;
    }
    // Reads the current selection once more so m_selectedFolder matches the tree.
    UpdateControls();
    // With no file-system folder selected OK does nothing and the dialog stays open.
    if (m_selectedFolder.empty())
        return;
    // The remembered values change only on an accepted OK, never on Cancel.
    Last().baseName = m_baseName;
    Last().startNumber = m_startNumber;
    Last().folder = m_selectedFolder;
    if (m_quality)
        *m_quality = 101 - m_sliderPosition;
    if (m_folder)
        *m_folder = m_selectedFolder;
    EndDialog(IDOK);
}
