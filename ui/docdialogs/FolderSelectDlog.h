// CFolderSelectDlog: the folder question of the exports: a folder tree with renaming in place and
// a button that makes a new folder, and beside it, when asked for, the export options (file type,
// JPEG compression, TIFF bit depth, renaming of the written files with a base name and a start
// number). The content export shows the narrow form, the tree and its buttons only.
#pragma once

#include "controls/dialog/DialogEx.h"

#include <string>
#include <vector>

class CShellTreeCtrl;
class QComboBox;
class QLineEdit;
class QSlider;
class QTreeWidgetItem;

constexpr UINT IDD_FOLDER_SELECT = 3020;
constexpr UINT IDC_FOLDER_TREE = 2105;
constexpr UINT IDC_FOLDER_NEW = 2195;
constexpr UINT IDC_FOLDER_TYPE_LABEL = 2072;
constexpr UINT IDC_FOLDER_TYPE = 2095;
constexpr UINT IDC_FOLDER_QUALITY_LABEL = 2160;
constexpr UINT IDC_FOLDER_QUALITY = 2161;
constexpr UINT IDC_FOLDER_QUALITY_VALUE = 2229;
constexpr UINT IDC_FOLDER_QUALITY_LOW = 2117;
constexpr UINT IDC_FOLDER_QUALITY_HIGH = 2172;
constexpr UINT IDC_FOLDER_BITS_LABEL = 2301;
constexpr UINT IDC_FOLDER_BITS24 = 2001;
constexpr UINT IDC_FOLDER_BITS48 = 2002;
constexpr UINT IDC_FOLDER_RENAME = 2045;
constexpr UINT IDC_FOLDER_BASE_LABEL = 2099;
constexpr UINT IDC_FOLDER_BASE = 2100;
constexpr UINT IDC_FOLDER_SERIAL_LABEL = 2273;
constexpr UINT IDC_FOLDER_START_LABEL = 2000;
constexpr UINT IDC_FOLDER_START = 2272;
// The new-folder button's picture.
constexpr UINT IDI_NEW_FOLDER = 4025;

class CFolderSelectDlog : public CDialogEx {
public:
    static constexpr int kMaxBaseName = 10;
    static constexpr int kMaxStartNumber = 5;
    // The gap between the two buttons of the narrow form, in pixels.
    static constexpr int kButtonGap = 8;

    // `quality` is the caller's JPEG quality, written on OK; `folder` is read at the start (an
    // empty one starts at the folder chosen last in this process) and written on OK.
    CFolderSelectDlog(std::vector<std::string> typeNames, int typeIndex, int* quality, int sourceBits,
                      std::string* folder, bool renameForced, bool showOptions, QWidget* parent = nullptr);
    ~CFolderSelectDlog() override;

    CShellTreeCtrl* GetTree() const { return m_tree; }
    // The folder the selection names ("" when it is no folder of the file system).
    const std::string& GetSelectedFolder() const { return m_selectedFolder; }
    int GetTypeIndex() const { return m_typeIndex; }
    int GetBitDepth() const { return m_bitDepth; } // 0: 24 bits, 1: 48 bits
    bool GetRename() const { return m_rename; }
    const std::string& GetBaseName() const { return m_baseName; }
    const std::string& GetStartNumber() const { return m_startNumber; }

    // Makes a new folder in the selected one: "新しいフォルダ", or with "(1)", "(2)"... when
    // that exists; selects it. The system's text for the error when it cannot be made.
    void OnNewFolder();
    void OnOK() override;

    // The values every new dialog starts from (the last accepted ones in this process).
    static std::string GetLastFolder();
    static void ResetRemembered();

protected:
    bool OnInitDialog() override;

private:
    void UpdateControls();
    void ReadControls();
    void ShowQuality(int position);
    void OnStartNumberEdited();
    void Narrow();
    LRESULT OnBeginLabelEdit(NMHDR* header);
    LRESULT OnEndLabelEdit(NMHDR* header);
    QTreeWidgetItem* SelectedFolderItem() const;

    CShellTreeCtrl* m_tree = nullptr;
    QComboBox* m_typeList = nullptr;
    QSlider* m_slider = nullptr;
    QLineEdit* m_baseEdit = nullptr;
    QLineEdit* m_startEdit = nullptr;
    std::vector<std::string> m_typeNames;
    int m_typeIndex;
    int m_bitDepth = 0;
    bool m_rename = false;
    std::string m_baseName;
    std::string m_startNumber;
    int* m_quality;
    int m_sliderPosition;
    std::string* m_folder;
    int m_sourceBits;
    bool m_renameForced;
    bool m_showOptions;
    std::string m_selectedFolder;
    bool m_filtering = false;
};
