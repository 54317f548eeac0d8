// CViewerView: the image viewer's view: an image control filling the window with the
// document's picture (the display-matched copy on the screen), zoom by steps, quarter turns,
// hand, loupe and range cursors, copy of the selection, one dropped picture, the status line,
// printing (the print-matched copy, by resolution or fitted to the paper, with a caption) and
// saving under another name. Everything written comes from the document's main image, turned
// as the screen shows it.
#pragma once

#include "core/ProgramProfile.h"
#include "platform/gui/View.h"
#include "ui/viewer/ViewerPageStyle.h"

#include <cstdint>
#include <string>

class CDib;
class CImageBuffer;
class CImageCtrl;
class CViewerDoc;

// The viewer's commands.
inline constexpr UINT ID_VIEWER_ZOOM_OUT = 315;
inline constexpr UINT ID_VIEWER_ZOOM_IN = 316;
inline constexpr UINT ID_VIEWER_ROTATE_LEFT = 317;
inline constexpr UINT ID_VIEWER_ROTATE_180 = 318;
inline constexpr UINT ID_VIEWER_ROTATE_RIGHT = 319;
inline constexpr UINT ID_VIEWER_ZOOM_400 = 320;
inline constexpr UINT ID_VIEWER_ZOOM_25 = 325;
inline constexpr UINT ID_VIEWER_FIT = 209;
inline constexpr UINT ID_VIEWER_ACTUAL_SIZE = 210;
inline constexpr UINT ID_VIEWER_LOUPE = 262;
inline constexpr UINT ID_VIEWER_HAND = 263;
inline constexpr UINT ID_VIEWER_RANGE = 347;
inline constexpr UINT ID_VIEWER_SAVE_IMAGE_AS = 32786;
inline constexpr UINT ID_VIEWER_STATUS = 32790;
inline constexpr UINT ID_EDIT_SELECT_ALL = 57642;
inline constexpr UINT ID_EDIT_REDO = 57644;
// The context menu (its first popup).
inline constexpr UINT kViewerContextMenu = 163;

// Cursor modes.
inline constexpr int kViewerHandMode = 1;
inline constexpr int kViewerLoupeMode = 2;
inline constexpr int kViewerRangeMode = 4;

// Where a page is drawn: the page in device units of the printer, the margins the printer
// keeps, and its resolution (the caption's font and the fixed print size follow it).
struct ViewerPage {
    RECT page{};
    POINT margins{};
    int dpiX = 96;
    int dpiY = 96;
};

class CViewerView : public CView {
public:
    static constexpr int64_t kMinZoom = 2500;
    static constexpr int64_t kMaxZoom = 40000;
    // The loupe magnifies at most the smallest zoom times this.
    static constexpr int kLoupeFactor = 16;

    explicit CViewerView(QWidget* parent = nullptr, ProgramProfile profile = ProgramProfile::Authoring);
    ~CViewerView() override;

    CViewerDoc* GetViewerDoc() const;
    CImageCtrl* GetImageCtrl() const { return m_ctrl; }
    ProgramProfile GetProfile() const { return m_profile; }
    bool HasImage() const;

    // Zoom steps: the smallest step above the zoom (40000 at most), the largest below it
    // (2500 at least).
    static int64_t NextZoomStep(int64_t zoom);
    static int64_t PreviousZoomStep(int64_t zoom);
    int64_t GetZoom() const;
    void SetZoom(int64_t zoom);
    void ZoomIn();
    void ZoomOut();
    void FitToWindow();

    // Turns the picture by 90, 180 or 270 degrees; the document becomes modified when the
    // turned picture can be written back to its file.
    void Rotate(int degrees);
    int GetAngle() const { return m_angle; }

    int GetMouseMode() const { return m_mode; }
    void SetMouseMode(int mode);

    // "name date widthxheight" of the picture as shown; empty without one.
    std::string GetStatusText() const;
    const SYSTEMTIME& GetFileTime() const { return m_fileTime; }

    // A picture is shown, the document has a file, and an exporter takes the file's extension
    // and the picture's type.
    bool CanWriteBack() const { return m_canWriteBack; }
    // Writes the main image, turned as shown, over the file (its type, resolution and profile
    // kept; JPEG quality 95). False when the export failed (it reported that itself).
    bool WriteBack(const std::string& path);
    // The main image turned as shown.
    bool MakeTurnedMainImage(CImageBuffer& out) const;

    // Copy of the selection (or of the whole picture without one) to the clipboard.
    void CopySelection();

    ViewerPageStyle& GetPageStyle() { return m_style; }
    // The picture printed: the print-matched copy when there is one, else the image, as shown.
    const CDib* GetPrintDib() const;
    // Where the picture goes on the page (under the caption, inside the margins), without
    // drawing; with `pictureRect` also the picture's own rectangle in it.
    RECT GetPageImageRect(CDC& dc, const ViewerPage& page, RECT* pictureRect = nullptr) const;
    // Draws the page: the caption at the bottom of the printable area, the picture above it.
    void DrawPage(CDC& dc, const ViewerPage& page) const;
    // The margins the last begin-printing step read from the printer.
    POINT GetPrintMargins() const { return m_margins; }

    void OnInitialUpdate() override;
    void OnUpdate(CView* sender, LPARAM hint) override;
    void OnDraw(CDC* dc) override;
    bool OnPreparePrinting(CPrintInfo* info) override;
    void OnBeginPrinting(CDC* dc, CPrintInfo* info) override;

    // Command 57609: the print dialog, then the print command posted to the frame.
    void OnFilePrintPreview();
    // Command 32786: the picture as shown, saved under a name the user chooses.
    void OnSaveImageAs();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void ShowDocument();
    void ReadFileTime();
    void UpdateWriteBack();
    void OnDropped();
    void ShowContextMenu();
    void CaptionFont(CFont& font, int dpiY) const;
    std::string CaptionText() const;

    CImageCtrl* m_ctrl = nullptr;
    ViewerPageStyle m_style;
    SYSTEMTIME m_fileTime{};
    int m_angle = 0;
    int m_mode = kViewerRangeMode;
    UINT m_lastUndoable = 0;
    bool m_canWriteBack = false;
    POINT m_margins{};
    ProgramProfile m_profile;
};
