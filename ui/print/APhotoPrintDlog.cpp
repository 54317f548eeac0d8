/*
 * Runs a print preview over a view's printing hooks and edits the shared CAnoTextStyle while it is
 * open. The constructor loads the header and footer texts from settings and binds every command to
 * a handler. OnInitDialog collects the control groups, builds the annotation tree and the column
 * arrows, asks the view to prepare printing, then creates a printer and print information through
 * MakePrintInfo. Each style edit writes the style and calls Rerender, which reruns the view's
 * OnBeginPrinting, clamps the current page and repaints; DrawPreview maps the printer page onto
 * the preview control for the view to draw. done calls OnEndPrinting at most once, and the
 * destructor saves the header and footer texts.
 */
#include "ui/print/APhotoPrintDlog.h"

#include "media/draw/ColorScheme.h"
#include "media/util/ProfileSettings.h"
#include "media/util/RectUtils.h"
#include "media/window/EditHelpers.h"
#include "platform/gui/CommandIds.h"
#include "platform/gui/DC.h"
#include "platform/gui/DrawGuards.h"
#include "platform/gui/FontDialog.h"
#include "platform/gui/Messages.h"
#include "platform/gui/Printing.h"
#include "platform/gui/Resources.h"
#include "platform/gui/View.h"
#include "ui/panes/APhotoTree.h"
#include "ui/print/AnoPrintPages.h"
#include "ui/style/AnoTextStyle.h"

#include <QIntValidator>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>

namespace {

// Settings section holding the header and footer texts; the constructor reads them and the
// destructor writes them back, so the texts carry over to the next dialog.
constexpr UINT kPreferenceSection = 7;
constexpr const char* kHeaderValue = "AnoPrintHeader";
constexpr const char* kFooterValue = "AnoPrintFooter";
constexpr UINT kPrintText = 6282;
constexpr UINT kSaveText = 6281;
constexpr UINT kSmallIcon = 129;
constexpr UINT kHeaderLabel = 2718, kFooterLabel = 2719;
constexpr int kMargin = 16;
constexpr int kGap = 8;
constexpr int kTreeWidth = 190;
constexpr DWORD kTreeStyle = CAPhotoTree::WS_BORDER | 0x50000109;

// Returns the text of either kind of edit the header and footer may be; a null pointer or any
// other widget gives an empty string.
std::string PlainText(const QWidget* edit)
{
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(edit))
        return plain->toPlainText().toStdString();
    if (const auto* line = qobject_cast<const QLineEdit*>(edit))
        return line->text().toStdString();
    return {};
}

// Right and bottom are left + width and top + height, which are exclusive edges as RECT uses them,
// not QRect's inclusive right(): QRect(10, 20, 30, 40) becomes {10, 20, 40, 60}.
RECT ToRect(const QRect& r)
{
    return RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

} // namespace

CAPhotoPrintDlog::CAPhotoPrintDlog(CView* view, CAnoTextStyle& style, const CAnoEntryArray& entries,
                                   std::function<void(bool)> pause, bool saveMode, QWidget* parent)
    : CDialogEx(kTemplateId, parent), m_view(view), m_style(style), m_entries(entries), m_pause(std::move(pause)),
      m_saveMode(saveMode)
{
    // The stored texts replace whatever the style held, so the dialog always opens with the last
    // saved header and footer.
    m_style.m_header = ReadSettingString(kPreferenceSection, kHeaderValue);
    m_style.m_footer = ReadSettingString(kPreferenceSection, kFooterValue);

    // A pointer to an int member of the style lets one helper wire both buttons of each pair;
    // either button writes 1 or 0 into that field and rerenders.
    const auto radio = [this](UINT yes, UINT no, int CAnoTextStyle::*field) {
        AddCommand(yes, [this, yes, no, field] { ChooseRadio(yes, no, true, m_style.*field); });
        AddCommand(no, [this, yes, no, field] { ChooseRadio(yes, no, false, m_style.*field); });
    };
    radio(kSplitYes, kSplitNo, &CAnoTextStyle::m_splitPage);
    radio(kNumbersYes, kNumbersNo, &CAnoTextStyle::m_pageNumbers);
    radio(kAreaYes, kAreaNo, &CAnoTextStyle::m_areaMarkers);
    radio(kDateYes, kDateNo, &CAnoTextStyle::m_date);
    // The flag is cleared here before the dialog ends; done clears it again on every other way
    // out.
    AddCommand(kAction, [this] {
        m_style.m_inPrintDialog = 0;
        EndDialog(IDOK);
    });
    AddCommand(kClose, [this] { EndDialog(IDCANCEL); });
    // SetPage ignores targets outside 1..page count, so these commands are harmless even if the
    // buttons were enabled at an edge.
    AddCommand(kPrevPage, [this] { SetPage(GetCurrentPage() - 1); });
    AddCommand(kNextPage, [this] { SetPage(GetCurrentPage() + 1); });
    AddCommand(kFont, [this] { OnFont(); });
    AddCommand(kPrinterSetup, [this] { OnPrinterSetup(); });
    AddNotify(kTree, CAPhotoTree::kNotifyCheckChanged, [this](NMHDR*) -> LRESULT {
        OnTreeChecksChanged();
        return 0;
    });
}

CAPhotoPrintDlog::~CAPhotoPrintDlog()
{
    WriteSettingString(kPreferenceSection, kHeaderValue, m_style.m_header);
    WriteSettingString(kPreferenceSection, kFooterValue, m_style.m_footer);
}

int CAPhotoPrintDlog::GetCurrentPage() const
{
    // Before MakePrintInfo has succeeded there is no print information, and both page queries
    // report 1.
    return m_info ? int(m_info->m_nCurPage) : 1;
}

int CAPhotoPrintDlog::GetPageCount() const
{
    return m_info ? int(m_info->GetMaxPage()) : 1;
}

bool CAPhotoPrintDlog::OnInitDialog()
{
    CDialogEx::OnInitDialog();
    // Stays 1 while the preview runs; the action command and done reset it.
    m_style.m_inPrintDialog = 1;

    // The groups the layout moves together.
    for (UINT id : {1041u, 1032u, 1033u, 1042u, 1040u, 1034u, 1035u, 1044u, 1045u, 1046u, 1039u, 1036u, 1037u, 1047u,
                    1048u, 1049u})
        m_options.push_back(GetDlgItem(id));
    // Order matters: Layout places m_actions from the right edge leftward in reverse order, so
    // kClose ends up rightmost, and m_pageRow is laid out left to right.
    for (UINT id : {kPrinterSetup, kAction, kClose})
        m_actions.push_back(GetDlgItem(id));
    for (UINT id : {kPrevPage, kPageText, kNextPage})
        m_pageRow.push_back(GetDlgItem(id));
    // The union of the option controls' template geometries; Layout moves the controls and this
    // box together. Null entries add nothing.
    m_optionsBox = QRect();
    for (const auto& w : m_options) {
        if (w)
            m_optionsBox |= w->geometry();
    }

    // Which annotations print: a check mark per row of the outline.
    m_tree = new CAPhotoTree(this);
    m_tree->Create(kTreeStyle, RECT{0, 0, kTreeWidth, 100}, this, kTree);
    m_tree->SetReadOnly(true);
    m_tree->SetHoverTracking(false);
    m_tree->LoadItems(m_entries);
    // A stored check list whose length differs from the entry count selects every entry; the list
    // is then rebuilt as one 0 or 1 per entry. Example: 3 entries and stored checks {1, 0} give
    // rows {0, 1, 2}, all checked.
    const std::vector<int> printed = CAnoPrintPages::MakePrintList(m_style.m_expanded, m_entries.size());
    m_style.m_expanded.assign(m_entries.size(), 0);
    for (int row : printed) {
        m_style.m_expanded[size_t(row)] = 1;
        // Tree items are addressed from 1, so row r is item r + 1; OnTreeChecksChanged maps item i
        // back to row i - 1.
        m_tree->SetCheckState(row + 1, 1, false);
    }

    // The column count steps with the arrows beside its edit.
    m_updating = true;
    if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(kColumnEdit))) {
        // The validator and the one-character limit keep the text to a single digit in
        // 1..kMaxColumns, which OnColumnsChanged relies on when it reads one character.
        edit->setValidator(new QIntValidator(1, kMaxColumns, edit));
        edit->setMaxLength(1);
        // A stored count outside the range is clamped before it is shown, for example 5 becomes 3.
        m_style.m_columns = std::clamp(m_style.m_columns, 1, kMaxColumns);
        edit->setText(QString::number(m_style.m_columns));
        QObject::connect(edit, &QLineEdit::textChanged, this, [this] { OnColumnsChanged(); });
    }
    // The spin control gets two stacked auto-repeating arrows, up stepping +1 and down -1; with no
    // focus policy a click leaves focus in the edit.
    if (QWidget* spin = GetDlgItem(kColumnSpin)) {
        auto* box = new QVBoxLayout(spin);
        box->setContentsMargins(0, 0, 0, 0);
        box->setSpacing(0);
        for (int step : {+1, -1}) {
            auto* arrow = new QToolButton(spin);
            arrow->setArrowType(step > 0 ? Qt::UpArrow : Qt::DownArrow);
            arrow->setAutoRepeat(true);
            arrow->setFocusPolicy(Qt::NoFocus);
            arrow->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
            box->addWidget(arrow);
            QObject::connect(arrow, &QToolButton::clicked, this, [this, step] { StepColumns(step); });
        }
    }
    // Each pair gets exactly one checked button, matching the style's current 0 or nonzero value.
    CheckDlgButton(kSplitYes, m_style.m_splitPage != 0);
    CheckDlgButton(kSplitNo, m_style.m_splitPage == 0);
    CheckDlgButton(kNumbersYes, m_style.m_pageNumbers != 0);
    CheckDlgButton(kNumbersNo, m_style.m_pageNumbers == 0);
    CheckDlgButton(kAreaYes, m_style.m_areaMarkers != 0);
    CheckDlgButton(kAreaNo, m_style.m_areaMarkers == 0);
    CheckDlgButton(kDateYes, m_style.m_date != 0);
    CheckDlgButton(kDateNo, m_style.m_date == 0);
    // The control id is captured so one handler serves both edits and knows which text to store.
    for (UINT id : {kHeaderEdit, kFooterEdit}) {
        if (auto* edit = qobject_cast<QPlainTextEdit*>(GetDlgItem(id))) {
            edit->setPlainText(QString::fromStdString(id == kHeaderEdit ? m_style.m_header : m_style.m_footer));
            QObject::connect(edit, &QPlainTextEdit::textChanged, this, [this, id] { OnTextChanged(id); });
        }
    }
    m_updating = false;
    if (const QImage icon = LoadImageResource(kSmallIcon); !icon.isNull())
        setWindowIcon(QPixmap::fromImage(icon));

    // The view prepares its print copy of the picture; without it, or without a printer, there
    // is nothing to preview.
    CPrintInfo prepare;
    // Without a view, or if the view declines, the dialog ends cancelled with m_prepared still
    // false, so done does not call OnEndPrinting.
    if (!m_view || !m_view->OnPreparePrinting(&prepare)) {
        EndDialog(IDCANCEL);
        return true;
    }
    // Set before the printer is made so that a failed MakePrintInfo still reaches OnEndPrinting in
    // done.
    m_prepared = true;
    if (!MakePrintInfo(1)) {
        EndDialog(IDCANCEL);
        return true;
    }
    SetDlgItemText(kAction, m_saveMode ? LoadStringResource(kSaveText) : LoadStringResource(kPrintText));
    // The minimum size adds the tree width and fixed margins to the options box, leaving width for
    // a preview column on its left.
    setMinimumSize(m_optionsBox.width() + kTreeWidth + 80 + 160, m_optionsBox.height() + 148 + 120);
    Layout();
    UpdatePageControls();
    return true;
}

bool CAPhotoPrintDlog::MakePrintInfo(int page)
{
    // The old information context is dropped before the printer it was made from is replaced.
    m_ic.reset();
    // Without a printer this returns false with m_ic empty, so Rerender and DrawPreview do nothing
    // until a later call succeeds.
    m_printer = CreatePrinter(false);
    if (!m_printer)
        return false;
    m_ic = std::make_unique<CPrinterIC>(*m_printer);
    m_info = std::make_unique<CPrintInfo>();
    m_info->m_bPreview = true;
    // The page is at least 1 here; Rerender then clamps it to the new page count, so page 5 under
    // a printer giving 3 pages shows page 3.
    m_info->m_nCurPage = UINT(std::max(1, page));
    Rerender();
    return true;
}

void CAPhotoPrintDlog::Rerender()
{
    if (!m_info || !m_ic || !m_view)
        return;
    // The view repaginates on the printer's information context; this is where every style change
    // takes effect.
    m_view->OnBeginPrinting(m_ic.get(), m_info.get());
    // The upper bound is at least the minimum page, so a page count of 0 leaves the current page
    // at the minimum.
    m_info->m_nCurPage = std::clamp(m_info->m_nCurPage, m_info->GetMinPage(), std::max(m_info->GetMinPage(), m_info->GetMaxPage()));
    UpdatePageControls();
    update();
}

void CAPhotoPrintDlog::UpdatePageControls()
{
    char text[32];
    // Shows current and total, for example "3/7"; the arrows are disabled at either end.
    std::snprintf(text, sizeof text, "%d/%d", GetCurrentPage(), GetPageCount());
    SetDlgItemText(kPageText, text);
    EnableDlgItem(kPrevPage, GetCurrentPage() > 1);
    EnableDlgItem(kNextPage, GetCurrentPage() < GetPageCount());
}

void CAPhotoPrintDlog::SetPage(int page)
{
    // Only the page shown changes, so no repagination is needed, just new page controls and a
    // repaint.
    if (!m_info || page < 1 || page > GetPageCount())
        return;
    m_info->m_nCurPage = UINT(page);
    UpdatePageControls();
    update();
}

void CAPhotoPrintDlog::ChooseRadio(UINT yes, UINT no, bool on, int& field)
{
    CheckDlgButton(yes, on);
    CheckDlgButton(no, !on);
    field = on ? 1 : 0;
    Rerender();
}

// Only rewrites the edit; textChanged then reaches OnColumnsChanged, which stores the count and
// rerenders. Stepping up from 3 stays at 3.
void CAPhotoPrintDlog::StepColumns(int delta)
{
    const int columns = std::clamp(m_style.m_columns + delta, 1, kMaxColumns);
    SetDlgItemText(kColumnEdit, std::to_string(columns));
}

void CAPhotoPrintDlog::OnColumnsChanged()
{
    const std::string text = GetDlgItemText(kColumnEdit);
    // One character gives its digit value, anything else 0: "2" gives 2, "" gives 0, and a letter
    // gives a value far outside the range, so all but 1..kMaxColumns are rejected below.
    const int columns = text.size() == 1 ? text[0] - '0' : 0;
    if (m_updating || columns < 1 || columns > kMaxColumns || columns == m_style.m_columns)
        return; // an edit on its way to a valid count
    m_style.m_columns = columns;
    Rerender();
}

void CAPhotoPrintDlog::OnTextChanged(UINT id)
{
    if (m_updating)
        return;
    QWidget* edit = GetDlgItem(id);
    // Limiting the text can edit the widget and emit textChanged again; the flag makes that nested
    // call return at once.
    m_updating = true;
    LimitEditText(edit, kMaxHeaderChars);
    m_updating = false;
    (id == kHeaderEdit ? m_style.m_header : m_style.m_footer) = PlainText(edit);
    Rerender();
}

void CAPhotoPrintDlog::OnTreeChecksChanged()
{
    if (!m_tree)
        return;
    // Rebuilt from the tree's item count, one 0 or 1 per item, where only check state 1 counts as
    // printed.
    m_style.m_expanded.assign(size_t(m_tree->GetItemCount()), 0);
    for (int i = 1; i <= m_tree->GetItemCount(); ++i)
        m_style.m_expanded[size_t(i - 1)] = m_tree->GetCheckState(i) == 1 ? 1 : 0;
    Rerender();
}

void CAPhotoPrintDlog::OnFont()
{
    // The caller's pause wraps the modal font question; an empty function is skipped.
    if (m_pause)
        m_pause(true);
    // Only an answered dialog changes the style; cancelling leaves font and preview as they were.
    if (const std::optional<FontDialogAnswer> chosen = AskFont(FontDialogRequest{this, m_style.m_logFont})) {
        m_style.SetLogFont(chosen->font);
        m_style.m_font.CreateFontIndirect(chosen->font);
        Rerender();
    }
    if (m_pause)
        m_pause(false);
}

void CAPhotoPrintDlog::OnPrinterSetup()
{
    if (m_pause)
        m_pause(true);
    // To the window the view sits in, whose routing reaches the application's print setup.
    if (CWndBase* top = m_view ? CWndBase::FromWidget(m_view->window()) : nullptr)
        top->SendMessage(WM_COMMAND, ID_FILE_PRINT_SETUP, 0);
    // The current page is kept and clamped by Rerender to whatever the new printer's layout
    // allows.
    const bool made = MakePrintInfo(GetCurrentPage());
    if (m_pause)
        m_pause(false);
    // The pause is released first, then a dialog left without a printer ends cancelled.
    if (!made)
        EndDialog(IDCANCEL);
}

void CAPhotoPrintDlog::done(int result)
{
    // Cleared before the call so OnEndPrinting runs once even if done is reached again.
    if (m_prepared && m_view) {
        m_prepared = false;
        m_view->OnEndPrinting(m_ic.get(), m_info.get());
    }
    // The flag marks a running preview, however it ended.
    m_style.m_inPrintDialog = 0;
    CDialogEx::done(result);
}

void CAPhotoPrintDlog::resizeEvent(QResizeEvent* event)
{
    CDialogEx::resizeEvent(event);
    // m_options stays empty until OnInitDialog has filled it, so resizes before that do not lay
    // out.
    if (!m_options.empty())
        Layout();
}

void CAPhotoPrintDlog::Layout()
{
    const int w = width(), h = height();
    // Action buttons at the bottom right.
    int x = w - kMargin;
    int actionsTop = h;
    // Buttons go from the right margin leftward, 6 pixels apart, bottoms kGap above the dialog's
    // bottom. At width 800 with three 80-pixel buttons: close at 704, action at 618, printer setup
    // at 532; actionsTop is the highest top.
    for (auto it = m_actions.rbegin(); it != m_actions.rend(); ++it) {
        if (QWidget* b = *it) {
            x -= b->width();
            b->move(x, h - kGap - b->height());
            actionsTop = std::min(actionsTop, b->y());
            x -= 6;
        }
    }
    // The options at the top right.
    const QPoint shift(w - kMargin - (m_optionsBox.x() + m_optionsBox.width()), kMargin - m_optionsBox.y());
    for (const auto& o : m_options) {
        if (o)
            o->move(o->pos() + shift);
    }
    m_optionsBox.translate(shift);
    // Under them the font button, and header and footer sharing what is left.
    const int left = m_optionsBox.x(), columnWidth = m_optionsBox.width();
    QWidget* font = GetDlgItem(kFont);
    // The font button sits just above the action buttons, at the left of the options column.
    const int fontTop = actionsTop - kGap - (font ? font->height() : 0);
    if (font)
        font->move(left, fontTop);
    QWidget* labels[] = {GetDlgItem(kHeaderLabel), GetDlgItem(kFooterLabel)};
    QWidget* edits[] = {GetDlgItem(kHeaderEdit), GetDlgItem(kFooterEdit)};
    const int labelHeight = labels[0] ? labels[0]->height() : 0;
    int y = m_optionsBox.y() + m_optionsBox.height() + kGap;
    // Header and footer edits share the height between the options box and the font button after
    // two label rows, at least 24 each. With y 300, fontTop 600 and labels 16 high: (600 - 8 - 300
    // - 36 - 8) / 2 = 124.
    const int editHeight = std::max(24, (fontTop - kGap - y - 2 * (labelHeight + 2) - kGap) / 2);
    for (int i = 0; i < 2; ++i) {
        if (labels[i])
            labels[i]->setGeometry(left, y, columnWidth, labelHeight);
        y += labelHeight + 2;
        if (edits[i])
            edits[i]->setGeometry(left, y, columnWidth, editHeight);
        y += editHeight + kGap;
    }
    // The annotation outline left of the options, the preview left of it.
    const int treeLeft = left - kMargin - kTreeWidth;
    if (m_tree)
        m_tree->setGeometry(treeLeft, kMargin, kTreeWidth, std::max(40, actionsTop - kGap - kMargin));
    const int previewRight = treeLeft - kMargin;
    // Each page-row control counts with a 6-pixel gap, so the row's width carries one trailing
    // gap.
    int rowHeight = 0, rowWidth = 0;
    for (const auto& c : m_pageRow) {
        if (c) {
            rowHeight = std::max(rowHeight, c->height());
            rowWidth += c->width() + 6;
        }
    }
    const int rowTop = h - kGap - rowHeight;
    // Adding 6 back removes that trailing gap, centring the row between kMargin and the preview's
    // right edge.
    x = kMargin + (previewRight - kMargin - rowWidth + 6) / 2;
    for (const auto& c : m_pageRow) {
        if (c) {
            c->move(x, rowTop + (rowHeight - c->height()) / 2);
            x += c->width() + 6;
        }
    }
    if (QWidget* preview = GetDlgItem(kPreview))
        preview->setGeometry(kMargin, kMargin, std::max(1, previewRight - kMargin), std::max(1, rowTop - kGap - kMargin));
    UpdateControlColors();
    update();
}

void CAPhotoPrintDlog::paintEvent(QPaintEvent* event)
{
    (void)event;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    CDC dc(&painter);
    // The band of the options in the button face, the rest in the workspace colour.
    const int band = m_optionsBox.isNull() ? 0 : m_optionsBox.y() + m_optionsBox.height() + kGap / 2;
    dc.FillSolidRect(RECT{0, 0, width(), band}, GetSchemeSysColor(COLOR_BTNFACE));
    dc.FillSolidRect(RECT{0, band, width(), height()}, GetSchemeSysColor(COLOR_APPWORKSPACE));
    {
        // Label frames draw with a black pen and a dialog-background brush; the guards restore the
        // old objects when the block ends.
        CBrush label(GetDialogBkColor());
        CSelectGdiObject pen(dc, CDC::GetStockObject(BLACK_PEN));
        CSelectGdiObject brush(dc, &label);
        DrawLabelFrames(dc);
    }
    DrawPreview(dc);
}

void CAPhotoPrintDlog::DrawPreview(CDC& dc)
{
    const QWidget* area = GetDlgItem(kPreview);
    if (!area)
        return;
    // A background 4 pixels wider than the preview area on each side, drawn even when there is
    // nothing to preview.
    RECT outer = ToRect(area->geometry());
    outer.Inflate(4, 4);
    dc.FillSolidRect(outer, GetPreviewBkColor());
    // Reset first so it stays empty whenever no page is drawn below.
    m_pageRect = QRect();
    if (!m_ic || !m_info || !m_view)
        return;
    // The page size in printer device pixels, which the mapping below scales onto the screen.
    const int pageWidth = m_ic->GetDeviceCaps(HORZRES), pageHeight = m_ic->GetDeviceCaps(VERTRES);
    RECT room = ToRect(area->geometry());
    room.Inflate(-5, -5); // the frame and the shadow stay inside the area
    if (pageWidth <= 0 || pageHeight <= 0 || room.IsEmpty())
        return;
    // The printer page's rectangle is fitted into the room by StretchRectToFit.
    const RECT page = StretchRectToFit(room, RECT{0, 0, pageWidth, pageHeight}, 1);
    RECT frame = page;
    frame.Inflate(2, 2);
    // A 3-pixel shadow below and right of a 2-pixel frame, then the white page inside it.
    dc.FillSolidRect(RECT{frame.left + 3, frame.bottom, frame.right + 3, frame.bottom + 3}, GetSchemeSysColor(COLOR_BTNSHADOW));
    dc.FillSolidRect(RECT{frame.right, frame.top + 3, frame.right + 3, frame.bottom + 3}, GetSchemeSysColor(COLOR_BTNSHADOW));
    dc.FillSolidRect(frame, GetSchemeSysColor(COLOR_WINDOWFRAME));
    dc.FillSolidRect(page, 0xFFFFFF);
    m_pageRect = QRect(page.left, page.top, page.Width(), page.Height());

    // The printer page mapped onto the frame; the view draws its page there.
    const int saved = dc.SaveDC();
    // Printer coordinates 0..pageWidth map onto the page rectangle: 4800 device pixels across 240
    // screen pixels gives 20 to one. The clip, in those printer units, keeps the view's drawing on
    // the page.
    dc.SetMapMode(MM_ANISOTROPIC);
    dc.SetWindowOrg(0, 0);
    dc.SetWindowExt(pageWidth, pageHeight);
    dc.SetViewportOrg(page.left, page.top);
    dc.SetViewportExt(page.Width(), page.Height());
    dc.IntersectClipRect(RECT{0, 0, pageWidth, pageHeight});
    const bool printing = dc.IsPrinting();
    // The printing flag makes the view draw as it would for the printer; the previous flag and DC
    // state are restored afterwards.
    dc.SetPrinting(true);
    m_view->OnPrepareDC(&dc, m_info.get());
    m_view->OnDraw(&dc);
    dc.SetPrinting(printing);
    dc.RestoreDC(saved);
}
