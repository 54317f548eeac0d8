// CColorMatchDlog: where the colour-matching settings are set: input matching with its working
// colour space, and display and printer matching with their profiles. The settings live while
// the program runs; OK stores them and tells the main window that the preferences, and when
// they changed the colour matching, have changed.
#pragma once

#include "controls/dialog/DialogEx.h"

#include <string>

class QComboBox;

constexpr UINT IDD_COLOR_MATCH = 217;
constexpr UINT IDC_CM_MASTER = 2083;
constexpr UINT IDC_CM_SPACE_LABEL = 1070;
constexpr UINT IDC_CM_SPACE = 2056;
constexpr UINT IDC_CM_DISPLAY = 2327;
constexpr UINT IDC_CM_DISPLAY_NAME = 2081;
constexpr UINT IDC_CM_DISPLAY_BROWSE = 2233;
constexpr UINT IDC_CM_PRINTER = 2328;
constexpr UINT IDC_CM_PRINTER_NAME = 2225;
constexpr UINT IDC_CM_PRINTER_BROWSE = 2237;
// Commands the dialog posts to the main window.
constexpr UINT ID_PREFCHANGED = 310;
constexpr UINT ID_CMCHANGED = 229;

class CColorMatchDlog : public CDialogEx {
public:
    explicit CColorMatchDlog(QWidget* parent = nullptr);

    // The window told about the change; the program's main window when none is set.
    void SetNotifyWindow(CWndBase* window) { m_notify = window; }

    // The colour-space kind of a list index (0 camera original 17, 1 sRGB 14, 2 AdobeRGB 7);
    // anything else, the list without a selection among them, is kind 0.
    static int KindOfIndex(int index);
    // The list index of a kind; -1 (no selection) for the other kinds.
    static int IndexOfKind(int kind);

    void OnBrowseDisplay();
    void OnBrowsePrinter();
    void OnOK() override;

protected:
    bool OnInitDialog() override;

private:
    void ReadControls();
    void WriteControls();
    void UpdateControls();
    // The open question for a profile; true when one was chosen.
    bool BrowseProfile(std::string& path, std::string& name);

    QComboBox* m_spaceList = nullptr;
    CWndBase* m_notify = nullptr;
    int m_spaceIndex = 1;
    bool m_master = false;
    bool m_display = false;
    bool m_printer = false;
    std::string m_displayName;
    std::string m_printerName;
    std::string m_displayPath;
    std::string m_printerPath;
};
