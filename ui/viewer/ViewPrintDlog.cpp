/*
 * Runs a print dialog that shows the printer page at preview scale and lets the user set the
 * printed size, either by resolution and millimetre sizes or fitted to the paper. The constructor
 * groups controls into three blocks, wires button commands and edit signals, and hooks a painter
 * onto the preview widget. `OnInitDialog` builds a printer and information context, reads the page
 * metrics, and fills the fields from `m_sizes`. An edit goes through `OnEdited` to `m_sizes`, back
 * through `WriteFields` (whose echoes are ignored) and into the shared `ViewerPageStyle` through
 * `ApplyValues`. Font, caption and printer changes go through `RecomputeLimits`, which clamps the
 * sizes to the page's room.
 */
#include "ui/viewer/ViewPrintDlog.h"

#include "media/draw/ColorScheme.h"
#include "platform/gui/CommandIds.h"
#include "platform/gui/DC.h"
#include "platform/gui/DrawGuards.h"
#include "platform/gui/FontDialog.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/Printing.h"
#include "platform/gui/Resources.h"
#include "platform/gui/SysMetrics.h"
#include "platform/gui/WaitCursor.h"
#include "ui/viewer/ViewerPageStyle.h"
#include "ui/viewer/ViewerView.h"

#include <QAbstractButton>
#include <QEvent>
#include <QIcon>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QResizeEvent>

namespace {

// Paints the preview for the dialog: the template's placeholder keeps its place and size.
class CPreviewPainter : public QObject {
public:
    explicit CPreviewPainter(CViewPrintDlog* dialog) : m_dialog(dialog) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Other events return false and keep the widget's own handling.
        if (event->type() != QEvent::Paint)
            return false;
        QPainter painter(static_cast<QWidget*>(watched));
        m_dialog->PaintPreview(painter);
        // Returning true marks the paint as handled, so the widget's own painting does not run
        // after the preview.
        return true;
    }

private:
    CViewPrintDlog* m_dialog;
};

RECT ToRect(const QRect& r)
{
    // Right and bottom are exclusive here, whereas `QRect::right()` is inclusive. For example,
    // left 16 and width 100 give right 116, not 115.
    return RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

// These controls are enabled only in resolution mode. The group box and the two mode buttons are
// not listed, so they stay usable.
const UINT kSizeControls[] = {IDC_VPRINT_DPI_LABEL,  IDC_VPRINT_HEIGHT_LABEL, IDC_VPRINT_HEIGHT, IDC_VPRINT_HEIGHT_UNIT,
                              IDC_VPRINT_WIDTH_LABEL, IDC_VPRINT_WIDTH,        IDC_VPRINT_WIDTH_UNIT, IDC_VPRINT_RESOLUTION};

} // namespace

QRect CViewPrintDlog::Block::Bounds(const CDialog& dialog) const
{
    // The result starts null, so the first widget's geometry is taken as it is. Ids with no widget
    // are skipped, and a block with none returns a null rectangle.
    QRect all;
    for (UINT id : ids)
        if (QWidget* w = dialog.GetDlgItem(id))
            all = all.isNull() ? w->geometry() : all.united(w->geometry());
    return all;
}

void CViewPrintDlog::Block::MoveBy(CDialog& dialog, QPoint offset) const
{
    // Every widget moves by the same offset, so the block keeps its inner arrangement.
    for (UINT id : ids)
        if (QWidget* w = dialog.GetDlgItem(id))
            w->move(w->pos() + offset);
}

CViewPrintDlog::CViewPrintDlog(QWidget* parent, CViewerView* view, ViewerPageStyle& style)
    : CDialogEx(IDD_VIEW_PRINT, parent), m_view(view), m_style(style), m_page(std::make_unique<ViewerPage>()),
      m_sizes(style.screenDpi)
{
    // `Layout` moves these blocks as units.
    m_options.ids = {IDC_VPRINT_SIZE_GROUP,   IDC_VPRINT_BY_RESOLUTION, IDC_VPRINT_RESOLUTION, IDC_VPRINT_DPI_LABEL,
                     IDC_VPRINT_HEIGHT_LABEL, IDC_VPRINT_HEIGHT,        IDC_VPRINT_HEIGHT_UNIT, IDC_VPRINT_WIDTH_LABEL,
                     IDC_VPRINT_WIDTH,        IDC_VPRINT_WIDTH_UNIT,    IDC_VPRINT_FIT_PAPER};
    m_information.ids = {IDC_VPRINT_INFO_GROUP, IDC_VPRINT_INFO_ON, IDC_VPRINT_INFO_OFF};
    m_buttons.ids = {IDC_VPRINT_SETUP, IDC_VPRINT_PRINT, IDC_VPRINT_CLOSE};
    // The window can be resized: the template's size is where it starts.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);

    AddCommand(IDC_VPRINT_CLOSE, [this] { OnCancel(); });
    AddCommand(IDC_VPRINT_PRINT, [this] { OnPrint(); });
    AddCommand(IDC_VPRINT_FONT, [this] { OnFont(); });
    AddCommand(IDC_VPRINT_SETUP, [this] { OnPrinterSetup(); });
    AddCommand(IDC_VPRINT_BY_RESOLUTION, [this] {
        // `sizeMode` 1 means by resolution and 0 means fitted to the paper.
        m_style.sizeMode = 1;
        UpdateModeControls();
    });
    AddCommand(IDC_VPRINT_FIT_PAPER, [this] {
        m_style.sizeMode = 0;
        UpdateModeControls();
    });
    for (UINT id : {IDC_VPRINT_INFO_ON, IDC_VPRINT_INFO_OFF}) {
        AddCommand(id, [this, id] {
            m_style.showInfo = id == IDC_VPRINT_INFO_ON ? 1 : 0;
            CheckDlgButton(IDC_VPRINT_INFO_ON, m_style.showInfo != 0);
            CheckDlgButton(IDC_VPRINT_INFO_OFF, m_style.showInfo == 0);
            // The caption takes its room from the picture.
            RecomputeLimits();
        });
    }
    // `textChanged` also fires when the program sets the text; `OnEdited` ignores those through
    // `m_writing`.
    for (UINT id : {IDC_VPRINT_RESOLUTION, IDC_VPRINT_HEIGHT, IDC_VPRINT_WIDTH}) {
        if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(id)))
            QObject::connect(edit, &QLineEdit::textChanged, this, [this, id] { OnEdited(id); });
    }
    if (QWidget* preview = GetDlgItem(IDC_VPRINT_PREVIEW)) {
        m_preview = preview;
        m_preview->installEventFilter(new CPreviewPainter(this));
    }
}

CViewPrintDlog::~CViewPrintDlog()
{
    // The context goes before its printer.
    m_context.reset();
    m_printer.reset();
}

const ViewerPage& CViewPrintDlog::GetPage() const
{
    return *m_page;
}

bool CViewPrintDlog::MakePrintInfo(UINT page)
{
    // The old context is dropped before `m_printer` is replaced.
    m_context.reset();
    m_printer = CreatePrinter(false);
    if (!m_printer || !m_view)
        return false;
    m_info = CPrintInfo{};
    // A view that refuses to print makes this fail, and both callers then close the dialog.
    if (!m_view->OnPreparePrinting(&m_info))
        return false;
    m_context = std::make_unique<CPrinterIC>(*m_printer);
    // The save and restore keep whatever `OnBeginPrinting` sets on the context from carrying over
    // to later use.
    m_context->SaveDC();
    m_view->OnBeginPrinting(m_context.get(), &m_info);
    m_context->RestoreDC(-1);
    // The page is set after `m_info` was reset, so the caller's page survives the reset.
    m_info.m_nCurPage = page;
    return true;
}

void CViewPrintDlog::ReadPageMetrics()
{
    if (!m_context)
        return;
    ViewerPage& p = *m_page;
    // The page and offsets are in printer pixels, and the dpi values convert them to lengths.
    p.page = RECT{0, 0, m_context->GetDeviceCaps(HORZRES), m_context->GetDeviceCaps(VERTRES)};
    p.margins = POINT{m_context->GetDeviceCaps(PHYSICALOFFSETX), m_context->GetDeviceCaps(PHYSICALOFFSETY)};
    p.dpiX = m_context->GetDeviceCaps(LOGPIXELSX);
    p.dpiY = m_context->GetDeviceCaps(LOGPIXELSY);
    m_view->OnBeginPrinting(m_context.get(), &m_info);
    m_info.SetMaxPage(1);
    // The page is forced to 1, so 0 becomes 1 and 3 becomes 1.
    m_info.m_nCurPage = std::min<UINT>(std::max<UINT>(m_info.m_nCurPage, 1), 1);
    ComputeLimits();
}

void CViewPrintDlog::ComputeLimits()
{
    m_sizes.SetPicture(m_style.pictureWidth, m_style.pictureHeight);
    if (m_context) {
        // The room is what the view leaves for the picture on this page, in printer pixels at the
        // page's dpi.
        const RECT room = m_view->GetPageImageRect(*m_context, *m_page);
        m_sizes.SetRoom(room.Width(), room.Height(), m_page->dpiX, m_page->dpiY);
    } else {
        m_sizes.SetRoom(0, 0, 0, 0);
    }
    // A page without room for the picture prints nothing.
    EnableDlgItem(IDC_VPRINT_PRINT, m_sizes.CanPrint());
    if (m_preview)
        m_preview->update();
}

void CViewPrintDlog::RecomputeLimits()
{
    ComputeLimits();
    CViewPrintSize::Fields fields = GetFields();
    // If the width field is over the largest width, it is rewritten to that largest width.
    // `WidthEdited` then lets `m_sizes` adjust the other fields; the height check below works the
    // same way.
    if (m_sizes.MmToPixels(ParseFieldNumber(fields.width)) > m_sizes.GetLargestWidth()) {
        fields.width = m_sizes.PixelsToMmText(m_sizes.GetLargestWidth());
        m_sizes.WidthEdited(fields);
    }
    if (m_sizes.MmToPixels(ParseFieldNumber(fields.height)) > m_sizes.GetLargestHeight()) {
        fields.height = m_sizes.PixelsToMmText(m_sizes.GetLargestHeight());
        m_sizes.HeightEdited(fields);
    }
    // Written once after both checks, then stored into the style.
    WriteFields(fields);
    ApplyValues();
}

CViewPrintSize::Fields CViewPrintDlog::GetFields() const
{
    return CViewPrintSize::Fields{GetDlgItemText(IDC_VPRINT_RESOLUTION), GetDlgItemText(IDC_VPRINT_HEIGHT),
                                  GetDlgItemText(IDC_VPRINT_WIDTH)};
}

void CViewPrintDlog::WriteFields(const CViewPrintSize::Fields& fields)
{
    // While set, `OnEdited` returns at once, so setting a text does not feed back into another
    // recomputation.
    m_writing = true;
    const std::pair<UINT, const std::string*> texts[] = {
        {IDC_VPRINT_RESOLUTION, &fields.resolution}, {IDC_VPRINT_HEIGHT, &fields.height}, {IDC_VPRINT_WIDTH, &fields.width}};
    for (const auto& [id, text] : texts) {
        // The edit being typed into keeps its cursor unless its text must change.
        if (GetDlgItemText(id) != *text)
            SetDlgItemText(id, *text);
    }
    m_writing = false;
}

void CViewPrintDlog::ApplyValues()
{
    const CViewPrintSize::Fields fields = GetFields();
    // Sizes are stored in pixels converted from the millimetre fields.
    m_style.printDpi = ParseFieldNumber(fields.resolution);
    m_style.printWidth = m_sizes.MmToPixels(ParseFieldNumber(fields.width));
    m_style.printHeight = m_sizes.MmToPixels(ParseFieldNumber(fields.height));
    if (m_preview)
        m_preview->update();
}

void CViewPrintDlog::OnEdited(UINT id)
{
    if (m_writing)
        return;
    CViewPrintSize::Fields fields = GetFields();
    // The field that changed picks the recomputation; any other id is the resolution field.
    if (id == IDC_VPRINT_HEIGHT)
        m_sizes.HeightEdited(fields);
    else if (id == IDC_VPRINT_WIDTH)
        m_sizes.WidthEdited(fields);
    else
        m_sizes.ResolutionEdited(fields);
    // `m_sizes` may have changed other fields, so they are written back before being applied.
    WriteFields(fields);
    ApplyValues();
}

void CViewPrintDlog::UpdateModeControls()
{
    CheckDlgButton(IDC_VPRINT_BY_RESOLUTION, m_style.sizeMode == 1);
    CheckDlgButton(IDC_VPRINT_FIT_PAPER, m_style.sizeMode != 1);
    for (UINT id : kSizeControls)
        EnableDlgItem(id, m_style.sizeMode == 1);
    if (m_preview)
        m_preview->update();
}

bool CViewPrintDlog::OnInitDialog()
{
    CWaitCursor wait;
    CDialogEx::OnInitDialog();
    // Without a printer (or a view that prints) there is nothing to preview.
    if (!MakePrintInfo(1)) {
        EndDialog(IDCANCEL);
        return true;
    }
    const QImage icon = LoadImageResource(kVPrintIcon);
    if (!icon.isNull())
        setWindowIcon(QIcon(QPixmap::fromImage(icon)));
    // `ReadPageMetrics` sets the room through `ComputeLimits` before `m_sizes.Start()` supplies
    // the first field texts.
    ReadPageMetrics();
    WriteFields(m_sizes.Start());
    ApplyValues();
    CheckDlgButton(IDC_VPRINT_INFO_ON, m_style.showInfo != 0);
    CheckDlgButton(IDC_VPRINT_INFO_OFF, m_style.showInfo == 0);
    UpdateModeControls();
    // The smallest size keeps the buttons and both blocks whole.
    const QRect buttons = m_buttons.Bounds(*this);
    const QRect options = m_options.Bounds(*this);
    const QRect information = m_information.Bounds(*this);
    const QWidget* close = GetDlgItem(IDC_VPRINT_CLOSE);
    // For example, with buttons 240 wide the smallest width is 320. The height is both blocks, one
    // close button and 80 more.
    setMinimumSize(buttons.width() + 80, options.height() + information.height() + (close ? close->height() : 0) + 80);
    // Set only now, so resizes during setup skip `Layout`, which moves blocks relative to where
    // they are.
    m_laidOut = true;
    Layout();
    UpdateControlColors();
    return true;
}

void CViewPrintDlog::resizeEvent(QResizeEvent* event)
{
    CDialogEx::resizeEvent(event);
    if (m_laidOut)
        Layout();
}

void CViewPrintDlog::Layout()
{
    const int w = width();
    const int h = height();
    const QRect buttons = m_buttons.Bounds(*this);
    // The buttons' union is moved so its right edge sits 16 from the dialog's right and its bottom
    // 8 from the bottom. For example, with w=800 and a union ending at 600, it moves right by 184.
    m_buttons.MoveBy(*this, QPoint(w - 16 - (buttons.x() + buttons.width()), h - 8 - (buttons.y() + buttons.height())));
    const QRect options = m_options.Bounds(*this);
    // The options go 16 from the right and 16 from the top. The information block takes the same
    // offset, keeping its place under the options.
    const QPoint offset(w - 16 - (options.x() + options.width()), 16 - options.y());
    m_options.MoveBy(*this, offset);
    m_information.MoveBy(*this, offset);
    const QRect information = m_information.Bounds(*this);
    const QRect movedButtons = m_buttons.Bounds(*this);
    QWidget* font = GetDlgItem(IDC_VPRINT_FONT);
    // The font button sits 48 above the button row, in line with the information block.
    if (font)
        font->move(information.x(), movedButtons.y() - 48);
    if (m_preview) {
        // The preview spans from (16,16) to 26 left of the options and down to the font button, or
        // 8 above the buttons. `max(0, ...)` keeps a tiny window from giving negative sizes.
        const int right = m_options.Bounds(*this).x() - 26;
        const int bottom = font ? font->geometry().bottom() + 1 : movedButtons.y() - 8;
        m_preview->setGeometry(16, 16, std::max(0, right - 16), std::max(0, bottom - 16));
    }
    UpdateControlColors();
    update();
}

void CViewPrintDlog::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    CDC dc(&painter);
    const QWidget* close = GetDlgItem(IDC_VPRINT_CLOSE);
    // Above the split the dialog takes the workspace colour and below it the button face; without
    // a close button, all of it takes the workspace colour.
    const int split = close ? close->y() - 8 : height();
    dc.FillSolidRect(RECT{0, 0, width(), split}, GetSchemeSysColor(COLOR_APPWORKSPACE));
    dc.FillSolidRect(RECT{0, split, width(), height()}, GetSchemeSysColor(COLOR_BTNFACE));
    CBrush label;
    label.CreateSolidBrush(GetDialogBkColor());
    // The black pen and the background brush are selected for `DrawLabelFrames`.
    CSelectGdiObject pen(dc, CDC::GetStockObject(BLACK_PEN));
    CSelectGdiObject brush(dc, &label);
    DrawLabelFrames(dc);
}

QRect CViewPrintDlog::GetPreviewPageRect() const
{
    if (!m_preview)
        return QRect();
    // The page is fitted inside a 4-pixel inset.
    const QRect inner = m_preview->rect().adjusted(4, 4, -4, -4);
    const int64_t pageW = m_page->page.Width();
    const int64_t pageH = m_page->page.Height();
    // Zero or negative sizes return an empty rectangle and avoid dividing by zero.
    if (pageW <= 0 || pageH <= 0 || inner.width() <= 0 || inner.height() <= 0)
        return QRect();
    // The width is fitted first; if the scaled height is too tall, the height is fitted instead.
    // For inner 400x300 and page 4960x7016, h=565 exceeds 300, so h=300 and w=212, centred at
    // x+94. `int64_t` keeps `pageH*w` from overflowing.
    int64_t w = inner.width();
    int64_t h = pageH * w / pageW;
    if (h > inner.height()) {
        h = inner.height();
        w = pageW * h / pageH;
    }
    return QRect(inner.x() + int(inner.width() - w) / 2, inner.y() + int(inner.height() - h) / 2, int(w), int(h));
}

void CViewPrintDlog::PaintPreview(QPainter& painter)
{
    CDC dc(&painter);
    // The background is filled before the checks, so an empty preview is still painted.
    dc.FillSolidRect(ToRect(m_preview->rect()), GetSchemeSysColor(COLOR_APPWORKSPACE));
    if (!m_context)
        return;
    const QRect fitted = GetPreviewPageRect();
    if (fitted.isEmpty())
        return;
    const RECT page = ToRect(fitted);
    RECT frame = page;
    // The frame sits one pixel outside the page, with a two-pixel shadow on its right and bottom.
    frame.Inflate(1, 1);
    CBrush edge;
    edge.CreateSolidBrush(GetSysColor(COLOR_WINDOWFRAME));
    dc.FrameRect(frame, &edge);
    dc.FillSolidRect(RECT{frame.right, frame.top + 2, frame.right + 2, frame.bottom + 2}, GetSysColor(COLOR_BTNSHADOW));
    dc.FillSolidRect(RECT{frame.left + 2, frame.bottom, frame.right, frame.bottom + 2}, GetSysColor(COLOR_BTNSHADOW));
    dc.FillSolidRect(page, RGB(255, 255, 255));

    // The printer's page mapped onto the rectangle, drawn as the printer gets it.
    const int saved = dc.SaveDC();
    dc.IntersectClipRect(page);
    dc.SetPrinting(true);
    dc.SetBkMode(TRANSPARENT);
    // Printer pixels map onto the preview rectangle; a page 4960 pixels wide fills 212.
    dc.SetMapMode(MM_ANISOTROPIC);
    dc.SetWindowOrg(0, 0);
    dc.SetWindowExt(m_page->page.Width(), m_page->page.Height());
    dc.SetViewportOrg(page.left, page.top);
    dc.SetViewportExt(page.Width(), page.Height());
    // The view adjusts the DC as it would for a printed page.
    m_view->OnPrepareDC(&dc, &m_info);
    // A page without room for the picture is shown without it.
    if (m_sizes.CanPrint())
        m_view->DrawPage(dc, *m_page);
    dc.RestoreDC(saved);
}

void CViewPrintDlog::OnPrint()
{
    // The print button is also disabled in this case.
    if (!m_sizes.CanPrint())
        return;
    // Fitted to the paper, the resolution is not used.
    if (m_style.sizeMode == 1) {
        CViewPrintSize::Fields fields = GetFields();
        // `CheckResolution` may rewrite the fields. They are written back and applied after the
        // message, and the dialog stays open.
        if (!m_sizes.CheckResolution(fields)) {
            AfxMessageBox(kVPrintLowResolutionString, MB_OK | MB_ICONEXCLAMATION, {}, this);
            WriteFields(fields);
            ApplyValues();
            return;
        }
    }
    EndDialog(IDOK);
}

void CViewPrintDlog::OnFont()
{
    const std::optional<FontDialogAnswer> chosen = AskFont({this, m_style.font});
    // Cancelling the font choice leaves everything as it was.
    if (!chosen)
        return;
    m_style.font = chosen->font;
    // The font changes the caption's room, so the limits are recomputed.
    RecomputeLimits();
}

void CViewPrintDlog::OnPrinterSetup()
{
    // To the window the view sits in: a view's own routing stops at its document, the frame's
    // reaches the application's print setup.
    if (CWndBase* top = m_view ? CWndBase::FromWidget(m_view->window()) : nullptr)
        top->SendMessage(WM_COMMAND, ID_FILE_PRINT_SETUP, 0);
    // A new printer may have been chosen, so the context is rebuilt on the current page; failure
    // closes the dialog.
    if (!MakePrintInfo(m_info.m_nCurPage)) {
        EndDialog(IDCANCEL);
        return;
    }
    ReadPageMetrics();
    RecomputeLimits();
}
