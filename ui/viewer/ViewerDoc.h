// CViewerDoc: the image viewer's document: the picture shown (the main image) with its copies
// matched for the display and for the printer, the shooting date, and the viewer frame made for
// it. Pictures come from an image annotation (SetImage) or from a file opened through the
// importers; a turned picture is written back over its file through the exporters.
#pragma once

#include "core/ProgramProfile.h"
#include "media/image/ImageBuffer.h"
#include "platform/gui/Document.h"

#include <cstdint>
#include <string>

class CFrameWnd;
class CViewerView;
class QWidget;

// Strings of the viewer's document.
inline constexpr UINT kViewerCannotOpenString = 6049;   // "ファイルを開けません"
inline constexpr UINT kViewerOverwriteString = 6269;    // "ファイルを上書きしてよろしいですか？"
inline constexpr UINT kViewerSizeRefusedString = 6260;  // "サポート範囲外の画像サイズです"

class CViewerDoc : public CDocument {
public:
    // How the last open by path failed, so the template reports it once: whether the file
    // could not be read or its picture did not load, the user is told the same.
    enum class OpenFailure { None, Failed, Cancelled };

    explicit CViewerDoc(ProgramProfile profile = ProgramProfile::Authoring);
    ~CViewerDoc() override;

    // Takes over a picture: the main image is copied, the display and print copies when they
    // are valid (else they stay empty), and the date; the title becomes `title`, the document
    // is unmodified and the views show the new picture. An invalid main image leaves all three
    // empty.
    void SetImage(const std::string& title, const CImageBuffer& main, const CImageBuffer& display,
                  const CImageBuffer& print, int64_t date);

    CImageBuffer& GetMainImage() { return m_main; }
    const CImageBuffer& GetMainImage() const { return m_main; }
    const CImageBuffer& GetDisplayImage() const { return m_display; }
    const CImageBuffer& GetPrintImage() const { return m_print; }
    // Seconds since 1970-01-01 of the picture's wall-clock date; 0 for none.
    int64_t GetDate() const { return m_date; }
    // Channels x bits per sample of the main image (what the save dialog offers).
    int GetBitsPerPixel() const { return m_bitsPerPixel; }

    CFrameWnd* GetFrame() const { return m_frame; }
    void SetFrame(CFrameWnd* frame) { m_frame = frame; }
    // The parent of the document's dialogs: its frame, or the program's main window.
    QWidget* GetNotifyWnd() const;

    // The folder a picture without a file of its own came from (an annotation's message
    // document), where saving it under another name starts; empty when unknown.
    const std::string& GetSourceFolder() const { return m_sourceFolder; }
    void SetSourceFolder(std::string folder) { m_sourceFolder = std::move(folder); }

    OpenFailure GetOpenFailure() const { return m_openFailure; }
    ProgramProfile GetProfile() const { return m_profile; }

    bool OnNewDocument() override;
    // Loads the file through the importers under the import progress dialog (in the reader at
    // once, without it). A failure leaves the document without a picture and says how it
    // failed (GetOpenFailure); the template reports it.
    bool OnOpenDocument(const std::string& path) override;
    // Writes the turned picture back over its file after the user agreed (6269). False,
    // with the document still modified, when the user declined, the picture cannot be
    // written back, or the export failed (which reported itself).
    bool OnSaveDocument(const std::string& path) override;
    // Refuses a file the user cannot write (6274) before anything happens; adds no message of
    // its own to a declined or failed write-back.
    bool DoFileSave() override;
    void DeleteContents() override;

    // Command 57601: the open question over the importers' types; the program opens the
    // chosen file with the template that claims it.
    void OnFileOpen();

private:
    CViewerView* GetViewerView() const;
    // The reader's open: the importers load the file at once, without the progress dialog.
    bool LoadDirectly(const std::string& path);

    CImageBuffer m_main;
    CImageBuffer m_display;
    CImageBuffer m_print;
    int64_t m_date = 0;
    int m_bitsPerPixel = 0;
    std::string m_sourceFolder;
    CFrameWnd* m_frame = nullptr;
    OpenFailure m_openFailure = OpenFailure::None;
    ProgramProfile m_profile;
};
