// The save questions of the authoring program: the file dialog with controls of the program's own
// below it. CFileSaveDlog saves a picture through the exporters (JPEG compression, TIFF bit
// depth); CAPhotoSaveDlog saves a message document (saving it read-only). Both ask through the
// file-dialog service, so tests answer them as they answer every file question.
#pragma once

#include "platform/gui/Dialog.h"

#include <memory>
#include <string>
#include <vector>

// Both panels are child templates: controls inside the file dialog.
constexpr UINT IDD_FILE_SAVE_PANEL = 3002;
constexpr UINT IDC_SAVE_QUALITY_LABEL = 2160;
constexpr UINT IDC_SAVE_QUALITY = 2161;
constexpr UINT IDC_SAVE_QUALITY_LOW = 2117;
constexpr UINT IDC_SAVE_QUALITY_HIGH = 2172;
constexpr UINT IDC_SAVE_QUALITY_VALUE = 2229;
constexpr UINT IDC_SAVE_BITS_LABEL = 2301;
constexpr UINT IDC_SAVE_BITS24 = 2001;
constexpr UINT IDC_SAVE_BITS48 = 2002;
constexpr UINT IDD_PHOTO_SAVE_PANEL = 910;
constexpr UINT IDC_SAVE_READ_ONLY = 1062;
constexpr UINT IDC_SAVE_READ_ONLY_NOTE = 1119;

class CFileSaveDlog {
public:
    // `quality` follows the slider while the dialog runs; `filter` is in the platform's form
    // ("description|*.A;*.B|", as the exporter host builds it); the initial entry is the one
    // listing the source's extension (the TIFF one for a camera raw source).
    CFileSaveDlog(int* quality, int sourceBits, std::string sourceExt, std::string fileName, std::string filter,
                  QWidget* parent = nullptr);
    ~CFileSaveDlog();

    // IDOK with the name chosen, completed with the selected entry's first extension when it
    // had none of that entry's; IDCANCEL when the user cancelled or declined to replace.
    int DoModal();
    const std::string& GetPathName() const { return m_path; }
    int GetFilterIndex() const { return m_filterIndex; } // 0-based
    int GetBitDepth() const { return m_bitDepth; }       // 0: 24 bits, 1: 48 bits

    // The panel of the program's controls, made for the question (tests reach it through the
    // file-dialog service's request).
    CDialog* GetPanel() const { return m_panel.get(); }
    // The enable rule for the selected entry (0-based).
    void SelectFilter(int index);
    // The name with the entry's first extension appended when it has none of the entry's.
    std::string CompleteName(const std::string& chosen, int index) const;

private:
    std::string EntryText(int index) const; // description and patterns, upper case
    void UpdateControls();

    int* m_quality;
    int m_sliderPosition;
    std::string m_sourceExt;
    int m_sourceBits;
    int m_bitDepth = 1;
    std::string m_fileName;
    std::string m_filter;
    QWidget* m_parent;
    int m_filterIndex = 0;
    std::string m_path;
    std::unique_ptr<CDialog> m_panel;
};

class CAPhotoSaveDlog {
public:
    // `filter` in the file dialog's form.
    CAPhotoSaveDlog(std::string title, std::string fileName, std::string filter, QWidget* parent = nullptr);
    ~CAPhotoSaveDlog();

    // IDOK with the name as the user chose it (the document completes and checks it).
    int DoModal();
    const std::string& GetPathName() const { return m_path; }
    bool GetSaveReadOnly() const { return m_saveReadOnly; }
    CDialog* GetPanel() const { return m_panel.get(); }

private:
    std::string m_title;
    std::string m_fileName;
    std::string m_filter;
    QWidget* m_parent;
    std::string m_path;
    bool m_saveReadOnly = false;
    std::unique_ptr<CDialog> m_panel;
};
