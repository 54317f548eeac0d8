// CAPhotoPrintDlog: the print preview of a message document. A sizeable dialog that shows one
// printed page at a time and edits the print style: columns, extracted images, contents area,
// page numbers, date, header and footer texts, the text font, and which annotations print
// (check marks in an annotation outline). It ends with IDOK from its action button, "印刷", or
// in save mode "保存" (the page shown is then the one saved), and with IDCANCEL otherwise.
//
// The pages are the view's: the dialog runs the view's printing virtuals, OnPreparePrinting once,
// OnBeginPrinting on an information context of the printer after every change, OnPrepareDC and
// OnDraw on the window with the printer page mapped onto the preview, and OnEndPrinting when it
// ends.
#pragma once

#include "controls/dialog/DialogEx.h"
#include "core/format/AnoEntry.h"
#include "platform/gui/PrintInfo.h"

#include <QPointer>
#include <QRect>
#include <functional>
#include <memory>
#include <vector>

class CAnoTextStyle;
class CAPhotoTree;
class CDC;
class CPrinterIC;
class CView;
class QPrinter;

class CAPhotoPrintDlog : public CDialogEx {
public:
    static constexpr UINT kTemplateId = 914;
    // Controls of the template.
    static constexpr UINT kColumnSpin = 1032, kColumnEdit = 1033;
    static constexpr UINT kSplitYes = 1034, kSplitNo = 1035;
    static constexpr UINT kNumbersYes = 1036, kNumbersNo = 1037;
    static constexpr UINT kPreview = 1038, kPageText = 1043;
    static constexpr UINT kAreaYes = 1045, kAreaNo = 1046;
    static constexpr UINT kDateYes = 1048, kDateNo = 1049;
    static constexpr UINT kTree = 1051, kAction = 1059, kClose = 1060;
    static constexpr UINT kHeaderEdit = 2086, kFooterEdit = 2717;
    static constexpr UINT kPrevPage = 2329, kNextPage = 2330, kFont = 2331, kPrinterSetup = 2332;
    static constexpr int kMaxColumns = 3;
    static constexpr int kMaxHeaderChars = 64;

    // pause(true) before and pause(false) after the font and printer questions (may be empty).
    CAPhotoPrintDlog(CView* view, CAnoTextStyle& style, const CAnoEntryArray& entries,
                     std::function<void(bool paused)> pause, bool saveMode, QWidget* parent = nullptr);
    ~CAPhotoPrintDlog() override;

    // The page shown (1 before there is a preview).
    int GetCurrentPage() const;
    int GetPageCount() const;
    // The page rectangle of the preview, in dialog pixels (tests).
    QRect GetPageRect() const { return m_pageRect; }
    CAPhotoTree* GetTree() const { return m_tree; }

    bool OnInitDialog() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void done(int result) override;

private:
    // A new print information for the page on a fresh printer; false without a printer.
    bool MakePrintInfo(int page);
    // Lays the pages out again after a change of the style and repaints.
    void Rerender();
    void UpdatePageControls();
    void SetPage(int page);
    void ChooseRadio(UINT yes, UINT no, bool on, int& field);
    void OnColumnsChanged();
    void OnTextChanged(UINT id);
    void OnTreeChecksChanged();
    void OnFont();
    void OnPrinterSetup();
    void StepColumns(int delta);
    void Layout();
    void DrawPreview(CDC& dc);

    CView* m_view;
    CAnoTextStyle& m_style;
    const CAnoEntryArray& m_entries;
    std::function<void(bool)> m_pause;
    bool m_saveMode;
    std::unique_ptr<QPrinter> m_printer;
    std::unique_ptr<CPrinterIC> m_ic;
    std::unique_ptr<CPrintInfo> m_info;
    bool m_prepared = false;
    bool m_updating = false;
    CAPhotoTree* m_tree = nullptr;
    // The layout's groups, as the template placed them.
    std::vector<QPointer<QWidget>> m_options, m_actions, m_pageRow;
    QRect m_optionsBox;
    QRect m_pageRect;
};
