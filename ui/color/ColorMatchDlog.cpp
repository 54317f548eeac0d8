/*
 * Edits the colour-matching settings. OnInitDialog loads the stored settings into members and
 * writes them to the controls. Every checkbox or colour-space change reads the controls back and
 * re-enables the dependent ones. The browse buttons change only a profile's path and shown name.
 * OK checks the members, stores them and posts commands to the notify window or, failing that, the
 * main window.
 */
#include "ui/color/ColorMatchDlog.h"

#include "controls/bars/ButtonEx.h"
#include "core/AppSettings.h"
#include "media/color/ColorSettings.h"
#include "media/draw/ColorScheme.h"
#include "platform/gui/FileDialog.h"
#include "platform/gui/Messages.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/Resources.h"
#include "platform/gui/SysMetrics.h"
#include "platform/gui/WinApp.h"

#include <QComboBox>
#include <QPixmap>
#include <filesystem>

namespace {

constexpr UINT kProfileFilterString = 6020;
constexpr UINT kNoProfileString = 6245;
constexpr UINT kNoColorSpaceString = 6246;
constexpr UINT kSmallIconId = 129;
// The kinds are in the order the combo box lists its items: camera original, sRGB, AdobeRGB.
// KindOfIndex and IndexOfKind translate between the two.
constexpr int kKinds[] = {17, 14, 7};

std::string FileNameOf(const std::string& path)
{
    // Only the last path part is shown, for example "x.icc" for "/p/x.icc"; an empty path gives an
    // empty name.
    return std::filesystem::path(path).filename().string();
}

} // namespace

CColorMatchDlog::CColorMatchDlog(QWidget* parent) : CDialogEx(IDD_COLOR_MATCH, parent)
{
    SetBkColor(GetSchemeSysColor(COLOR_MENU));
    // All three checkboxes share one handler, because any of them can change which other controls
    // are enabled.
    for (UINT id : {IDC_CM_MASTER, IDC_CM_DISPLAY, IDC_CM_PRINTER})
        AddCommand(id, [this] {
            ReadControls();
            UpdateControls();
        });
    AddCommand(IDC_CM_DISPLAY_BROWSE, [this] { OnBrowseDisplay(); });
    AddCommand(IDC_CM_PRINTER_BROWSE, [this] { OnBrowsePrinter(); });
}

int CColorMatchDlog::KindOfIndex(int index)
{
    // An index outside the list, such as -1 for no selection, gives kind 0, which OK rejects while
    // matching is on.
    return index >= 0 && index < static_cast<int>(std::size(kKinds)) ? kKinds[index] : 0;
}

int CColorMatchDlog::IndexOfKind(int kind)
{
    for (int i = 0; i < static_cast<int>(std::size(kKinds)); ++i)
        if (kKinds[i] == kind)
            return i;
    // For a stored kind not in the list, -1 is returned. Passed to setCurrentIndex, it leaves the
    // list with no selection.
    return -1;
}

bool CColorMatchDlog::OnInitDialog()
{
    CDialogEx::OnInitDialog();
    ColorSettings settings;
    GetColorSettings(settings);
    m_master = settings.master != 0;
    m_display = settings.display != 0;
    m_printer = settings.printer != 0;
    // Kind 14, for example, gives index 1, which selects "sRGB".
    m_spaceIndex = IndexOfKind(settings.colorSpaceKind);
    m_displayPath = settings.displayProfilePath;
    m_printerPath = settings.printerProfilePath;
    m_displayName = FileNameOf(m_displayPath);
    m_printerName = FileNameOf(m_printerPath);
    const QImage icon = LoadImageResource(kSmallIconId);
    if (!icon.isNull())
        setWindowIcon(QIcon(QPixmap::fromImage(icon)));
    for (UINT id : {IDC_CM_DISPLAY_BROWSE, IDC_CM_PRINTER_BROWSE})
        CButtonEx::SubclassDlgItem(id, this, GetSchemeSysColor(COLOR_MENU));
    m_spaceList = qobject_cast<QComboBox*>(GetDlgItem(IDC_CM_SPACE));
    if (m_spaceList) {
        // The items must stay in the order of kKinds, or the stored kinds map to the wrong names.
        m_spaceList->addItems({QString::fromUtf8("カメラオリジナル色空間"), "sRGB", "AdobeRGB"});
        QObject::connect(m_spaceList, &QComboBox::activated, this, [this] {
            ReadControls();
            UpdateControls();
        });
    }
    // The controls are filled first, then enabled from the same member values.
    WriteControls();
    UpdateControls();
    UpdateControlColors();
    return true;
}

void CColorMatchDlog::WriteControls()
{
    CheckDlgButton(IDC_CM_MASTER, m_master);
    CheckDlgButton(IDC_CM_DISPLAY, m_display);
    CheckDlgButton(IDC_CM_PRINTER, m_printer);
    if (m_spaceList)
        m_spaceList->setCurrentIndex(m_spaceIndex);
    SetDlgItemText(IDC_CM_DISPLAY_NAME, m_displayName);
    SetDlgItemText(IDC_CM_PRINTER_NAME, m_printerName);
}

void CColorMatchDlog::ReadControls()
{
    m_master = IsDlgButtonChecked(IDC_CM_MASTER);
    m_display = IsDlgButtonChecked(IDC_CM_DISPLAY);
    m_printer = IsDlgButtonChecked(IDC_CM_PRINTER);
    if (m_spaceList)
        m_spaceIndex = m_spaceList->currentIndex();
}

void CColorMatchDlog::UpdateControls()
{
    // With the master switch off, every control but the switch itself is disabled. The browse
    // button and name of a profile also need that profile's own checkbox.
    for (UINT id : {IDC_CM_SPACE_LABEL, IDC_CM_SPACE, IDC_CM_DISPLAY, IDC_CM_PRINTER})
        EnableDlgItem(id, m_master);
    for (UINT id : {IDC_CM_DISPLAY_BROWSE, IDC_CM_DISPLAY_NAME})
        EnableDlgItem(id, m_master && m_display);
    for (UINT id : {IDC_CM_PRINTER_BROWSE, IDC_CM_PRINTER_NAME})
        EnableDlgItem(id, m_master && m_printer);
}

bool CColorMatchDlog::BrowseProfile(std::string& path, std::string& name)
{
    FileDialogRequest request{this, false, std::string(), MakeFileFilter(LoadStringResource(kProfileFilterString)),
                              GetProfilesFolder()};
    const std::optional<std::string> chosen = AskFilePath(request);
    // When the question is dismissed, path and name keep their previous values.
    if (!chosen)
        return false;
    path = *chosen;
    name = FileNameOf(path);
    return true;
}

void CColorMatchDlog::OnBrowseDisplay()
{
    if (BrowseProfile(m_displayPath, m_displayName))
        SetDlgItemText(IDC_CM_DISPLAY_NAME, m_displayName);
}

void CColorMatchDlog::OnBrowsePrinter()
{
    if (BrowseProfile(m_printerPath, m_printerName))
        SetDlgItemText(IDC_CM_PRINTER_NAME, m_printerName);
}

void CColorMatchDlog::OnOK()
{
    ReadControls();
    // An enabled display or printer step needs a profile. For example, with master and display on
    // and no display path, the message shows and the dialog stays open.
    if (m_master && ((m_display && m_displayPath.empty()) || (m_printer && m_printerPath.empty()))) {
        AfxMessageBox(kNoProfileString, MB_OK | MB_ICONEXCLAMATION, {}, this);
        return;
    }
    // Without a working colour space no matching can run: the user hears of it here, not as a
    // failure after the picture is redrawn.
    if (m_master && KindOfIndex(m_spaceIndex) == 0) {
        AfxMessageBox(kNoColorSpaceString, MB_OK | MB_ICONEXCLAMATION, {}, this);
        return;
    }
    ColorSettings settings;
    settings.master = m_master ? 1 : 0;
    settings.display = m_display ? 1 : 0;
    settings.printer = m_printer ? 1 : 0;
    settings.colorSpaceKind = KindOfIndex(m_spaceIndex);
    // The profile paths are stored even when their step is off, so switching it on later finds
    // them again.
    settings.printerProfilePath = m_printerPath;
    settings.displayProfilePath = m_displayPath;
    const bool changed = SetColorSettings(settings);
    // The dialog ends before the commands are posted; posting queues them rather than handling
    // them here.
    EndDialog(IDOK);
    CWndBase* main = m_notify;
    if (!main && AfxGetApp())
        main = CWndBase::FromWidget(AfxGetApp()->GetMainWnd());
    if (main) {
        main->PostMessage(WM_COMMAND, ID_PREFCHANGED, 0);
        // ID_CMCHANGED is posted only when SetColorSettings reports that the settings changed.
        if (changed)
            main->PostMessage(WM_COMMAND, ID_CMCHANGED, 0);
    }
}
