// CViewPrintDlog: the image viewer's print preview: the printed page as the default printer
// will print it, the print size of the picture by resolution or fitted to the paper, the
// caption line with or without the picture's information, its font, and the printer setup.
// "印刷" ends it with IDOK and the view prints. The page is laid out and drawn by the view; the
// dialog keeps the size arithmetic (CViewPrintSize) and the preview.
#pragma once

#include "controls/dialog/DialogEx.h"
#include "platform/gui/PrintInfo.h"
#include "ui/viewer/ViewPrintSize.h"

#include <memory>
#include <vector>

class CPrinterIC;
class CViewerView;
class QPrinter;
struct ViewerPageStyle;
struct ViewerPage;

inline constexpr UINT IDD_VIEW_PRINT = 3053;
inline constexpr UINT IDC_VPRINT_SIZE_GROUP = 2724;
inline constexpr UINT IDC_VPRINT_BY_RESOLUTION = 2725;
inline constexpr UINT IDC_VPRINT_FIT_PAPER = 2726;
inline constexpr UINT IDC_VPRINT_RESOLUTION = 2727;
inline constexpr UINT IDC_VPRINT_HEIGHT = 2728;
inline constexpr UINT IDC_VPRINT_WIDTH = 2729;
inline constexpr UINT IDC_VPRINT_HEIGHT_LABEL = 2730;
inline constexpr UINT IDC_VPRINT_WIDTH_LABEL = 2731;
inline constexpr UINT IDC_VPRINT_DPI_LABEL = 2732;
inline constexpr UINT IDC_VPRINT_HEIGHT_UNIT = 2733;
inline constexpr UINT IDC_VPRINT_WIDTH_UNIT = 2734;
inline constexpr UINT IDC_VPRINT_INFO_GROUP = 2721;
inline constexpr UINT IDC_VPRINT_INFO_ON = 2722;
inline constexpr UINT IDC_VPRINT_INFO_OFF = 2723;
inline constexpr UINT IDC_VPRINT_FONT = 2331;
inline constexpr UINT IDC_VPRINT_SETUP = 2332;
inline constexpr UINT IDC_VPRINT_PRINT = 1059;
inline constexpr UINT IDC_VPRINT_CLOSE = 1060;
inline constexpr UINT IDC_VPRINT_PREVIEW = 1038;
inline constexpr UINT kVPrintLowResolutionString = 6293; // "入力された解像度は低すぎます"
inline constexpr UINT kVPrintIcon = 130;

class CViewPrintDlog : public CDialogEx {
public:
    // The view fills the picture's size into the style first; the dialog edits the style.
    CViewPrintDlog(QWidget* parent, CViewerView* view, ViewerPageStyle& style);
    ~CViewPrintDlog() override;

    // DoModal: IDOK when the user chose to print; IDCANCEL when closed, or at once when there
    // is no printer or the view refuses to print.

    // The size arithmetic and the edits' texts as they stand.
    const CViewPrintSize& GetSizes() const { return m_sizes; }
    CViewPrintSize::Fields GetFields() const;
    // The printer page the preview shows (device units of the printer) and its margins.
    const ViewerPage& GetPage() const;
    // Where the preview draws the page, in the preview control's pixels.
    QRect GetPreviewPageRect() const;
    // Paints the preview (the page frame and the page) into the preview control.
    void PaintPreview(QPainter& painter);

protected:
    bool OnInitDialog() override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The controls that move together when the dialog is resized.
    struct Block {
        std::vector<UINT> ids;
        QRect Bounds(const CDialog& dialog) const;
        void MoveBy(CDialog& dialog, QPoint offset) const;
    };

    bool MakePrintInfo(UINT page);
    void ReadPageMetrics();
    void ComputeLimits();
    // After a change of the printer, the font or the caption: sizes above the new largest are
    // brought down through the edits' own handling.
    void RecomputeLimits();
    void WriteFields(const CViewPrintSize::Fields& fields);
    void ApplyValues();
    void UpdateModeControls();
    void OnEdited(UINT id);
    void OnPrint();
    void OnFont();
    void OnPrinterSetup();
    void Layout();

    CViewerView* m_view;
    ViewerPageStyle& m_style;
    std::unique_ptr<QPrinter> m_printer;
    std::unique_ptr<CPrinterIC> m_context;
    CPrintInfo m_info;
    std::unique_ptr<ViewerPage> m_page;
    CViewPrintSize m_sizes;
    Block m_options;
    Block m_information;
    Block m_buttons;
    QWidget* m_preview = nullptr;
    bool m_writing = false;
    bool m_laidOut = false;
};
