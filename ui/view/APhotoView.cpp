// The view's panes, its life and what the document asks of it.
#include "ui/view/APhotoView.h"

#include "controls/statushelp/StatusBarHelp.h"
#include "core/AppSettings.h"
#include "core/app/APhotoDoc.h"
#include "core/format/APhotoContent.h"
#include "media/draw/ColorScheme.h"
#include "media/util/ProfileSettings.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/Resources.h"
#include "platform/gui/WinApp.h"
#include "ui/docdialogs/DocumentDialogs.h"
#include "ui/panes/APhotoCommentPane.h"
#include "ui/panes/APhotoImgPane.h"
#include "ui/panes/APhotoTree.h"
#include "ui/panes/PaneOwner.h"

#include <QCloseEvent>
#include <QResizeEvent>
#include <QTimer>
#include <algorithm>
#include <utility>

namespace {

constexpr UINT kSettingsSection = 7; // "Preference"
constexpr UINT kZoomHelpText = 6255; // "クリックすると拡大します"
constexpr UINT kPictureNotOpened = 6049; // "ファイルを開けません"
constexpr UINT kOutlineCut = 6297;       // the rest of the annotations were left out
constexpr UINT kCutShort = 6298;         // the rest of the file could not be read

// The border a pane's frame adds around its client area (window minus client size).
QSize FrameOf(const QWidget* w)
{
    return w ? w->frameSize() - w->size() : QSize();
}

} // namespace

CAPhotoView::CAPhotoView(QWidget* parent, ProgramProfile profile) : CView(parent), m_profile(profile)
{
    RegisterCommands();
    RegisterNotices();
    if (IsReader())
        ReduceToReading();
}

CAPhotoView::~CAPhotoView()
{
    DestroyPanes();
}

CAPhotoDoc* CAPhotoView::GetPhotoDoc() const
{
    return dynamic_cast<CAPhotoDoc*>(GetDocument());
}

CAPhotoContent& CAPhotoView::Content() const
{
    if (CAPhotoDoc* doc = GetPhotoDoc())
        return doc->GetContent();
    // A view without its message document keeps a content of its own, so every command
    // finds one.
    auto& own = const_cast<std::unique_ptr<CAPhotoContent>&>(m_ownContent);
    if (!own)
        own = std::make_unique<CAPhotoContent>(GetCompressionSetting());
    return *own;
}

CWndBase* CAPhotoView::GetNotifyWnd() const
{
    return GetNotifyWindow(m_owner);
}

// ---- panes -----------------------------------------------------------------------------

void CAPhotoView::CreatePanes(bool resetOwner)
{
    if (!m_splitter) {
        int width = ReadSettingInt(kSettingsSection, kPaneWidthSetting, kDefaultPaneWidth);
        // A width the pane can't have been shown at is no width the user chose: a window that
        // never opened once stored one, and the picture would stay hidden behind a strip.
        if (width < kMinImagePaneWidth)
            width = kDefaultPaneWidth;
        m_splitter = new CSplitter(this);
        m_splitter->CreateStatic(this, 1, 2, WS_CHILD | WS_VISIBLE, kSplitterId);
        m_splitter->CreateView(0, 0, new APhotoImgPane(nullptr, m_profile), SIZE{width, 400});
        m_splitter->CreateView(0, 1, new APhotoCommentPane(nullptr, m_profile), SIZE{100, 100});
        m_splitter->SetColors(GetSchemeSysColor(COLOR_BTNFACE), GetSchemeSysColor(COLOR_MENU), RGB(0, 127, 170));
        m_splitter->SetSplitterOwner(this);
        m_splitter->setGeometry(rect());
        m_splitter->show();
    }
    m_imgPane = dynamic_cast<APhotoImgPane*>(m_splitter->GetPane(0, 0));
    m_commentPane = dynamic_cast<APhotoCommentPane*>(m_splitter->GetPane(0, 1));
    if (resetOwner) {
        CWndBase* owner = GetNotifyWnd();
        if (m_imgPane)
            m_imgPane->SetOwner(owner);
        if (m_commentPane)
            m_commentPane->SetOwner(owner);
    }
}

void CAPhotoView::ResetPanes()
{
    CWndBase* owner = GetNotifyWnd();
    if (m_imgPane)
        m_imgPane->SetOwner(owner);
    if (m_commentPane) {
        m_commentPane->SetOwner(owner);
        m_commentPane->SetContentLoaded(false);
    }
}

BOOL CAPhotoView::CanRecalcLayout(CSplitter* splitter)
{
    // Before the window is shown the splitter has no real size yet: narrowing the image pane
    // for it would keep the pane at its smallest once the window opens.
    if (!m_commentPane || splitter->GetColumnCount() < 2 || !splitter->isVisible())
        return TRUE;
    int current = 0, min = 0;
    splitter->GetColumnInfo(0, current, min);
    const int ideal0 = splitter->GetIdealSize(0);
    // Both columns share what the splitter's width leaves beside its borders and bar (the
    // widths the layout is about to give them, where the last layout's may be stale after a
    // resize). The comment pane keeps at least its minimum width: the image pane gives up
    // the rest, but never below its own smallest width.
    const int both = splitter->width() - 2 * CSplitter::kBorder - CSplitter::kGap;
    const int minimum = m_commentPane->GetMinimumSize().width();
    if (both - ideal0 < minimum)
        splitter->SetColumnInfo(0, std::max(kMinImagePaneWidth, both - minimum), min);
    return TRUE;
}

QSize CAPhotoView::GetMinimumViewSize() const
{
    if (!m_imgPane || !m_commentPane)
        return QSize();
    const QSize img = m_imgPane->GetMinimumSize();
    const QSize comment = m_commentPane->GetMinimumSize();
    const QSize borders = FrameOf(this) + FrameOf(m_imgPane) + FrameOf(m_commentPane) +
                          QSize(4 * CSplitter::kBorder + CSplitter::kBar, 2 * CSplitter::kBorder);
    return QSize(img.width() + comment.width() + borders.width(),
                 std::max(img.height(), comment.height()) + borders.height());
}

void CAPhotoView::SavePaneWidth()
{
    if (!m_splitter || !m_imgPane || !m_commentPane)
        return;
    int current = 0, min = 0;
    m_splitter->GetColumnInfo(0, current, min);
    // Only a width the pane was laid out at in a shown window is kept: a window that never
    // opened (a start that ended on a refused file) has its column at 0 or -1.
    if (current >= kMinImagePaneWidth)
        WriteSettingInt(kSettingsSection, kPaneWidthSetting, current);
}

void CAPhotoView::DestroyPanes()
{
    if (m_destroyed)
        return;
    m_destroyed = true;
    if (m_commentPane)
        m_commentPane->CanClose();
    if (m_imgPane)
        m_imgPane->SetOwner(nullptr);
    SavePaneWidth();
    // The panes go with the splitter; nothing may reach them afterwards.
    m_imgPane = nullptr;
    m_commentPane = nullptr;
    delete m_splitter;
    m_splitter = nullptr;
}

void CAPhotoView::resizeEvent(QResizeEvent* event)
{
    CView::resizeEvent(event);
    if (m_splitter)
        m_splitter->setGeometry(rect());
}

void CAPhotoView::showEvent(QShowEvent* event)
{
    CView::showEvent(event);
    // The layouts before the window first showed kept the stored image pane width as it was
    // (CanRecalcLayout): one wider than the window gives the comment pane its room now.
    if (m_splitter)
        m_splitter->RecalcLayout();
}

void CAPhotoView::OnInitialUpdate()
{
    CView::OnInitialUpdate();
    // The document asks the program's dialogs where to save and how to mail.
    if (CAPhotoDoc* doc = GetPhotoDoc())
        InstallDocumentDialogs(*doc);
    CreatePanes(false);
    if (m_imgPane)
        m_imgPane->show();
    if (m_commentPane)
        m_commentPane->show();
    if (m_statusHelp)
        m_statusHelp->AddText(kTreeId, LoadStringResource(kZoomHelpText));
    setMinimumSize(GetMinimumViewSize());
    // The family's programs drag file names in their own path-list format too.
    if (const uint32_t pathList = GetClipboardFormat(ClipboardFormat::PathList))
        AddDropFormat(pathList);
}

void CAPhotoView::AddDropFormat(UINT format)
{
    CreatePanes(false);
    if (m_imgPane)
        m_imgPane->AddDropFormat(format);
}

// ---- the document's interface -----------------------------------------------------------

bool CAPhotoView::OnDocumentLoaded(CAPhotoContent& content)
{
    EndUndo();
    CreatePanes(true);
    FreeImages();
    m_rotation = 0;
    m_textStyle.m_expanded.clear();
    if (!m_commentPane || !m_imgPane || !m_commentPane->SetContent(content.GetEntries()))
        return false;
    // A document stored read-only opens so: nothing in it may change, not even by saving.
    m_commentPane->SetOpenReadOnly(content.IsReadOnly());
    MakeScreenImage();
    MakeScreenBitmap();
    m_imgPane->SetImage(m_screenBitmap.IsValid() ? &m_screenBitmap : nullptr, false);
    SetTitleText(content.GetTitleText());
    m_commentPane->SetContentLoaded(true);
    m_imgPane->SetAreas({});
    m_imgPane->UpdateZoomBounds();
    OnCommentSelChanged();
    // Told after the open has finished, over the opened document: it stays open as far as it
    // could be read.
    m_pictureDamaged = content.IsMainImageDamaged();
    m_outlineCut = content.IsOutlineCut();
    m_cutShort = content.IsCutShort();
    if (m_pictureDamaged || m_outlineCut || m_cutShort)
        QTimer::singleShot(0, this, [this] { ReportLoadProblems(); });
    return true;
}

void CAPhotoView::ReportLoadProblems()
{
    // A file that broke off is told once: what could not be read may be the picture too.
    const bool cutShort = std::exchange(m_cutShort, false);
    if (std::exchange(m_pictureDamaged, false) && !cutShort)
        AfxMessageBox(kPictureNotOpened, MB_OK | MB_ICONEXCLAMATION);
    if (std::exchange(m_outlineCut, false))
        AfxMessageBox(kOutlineCut, MB_OK | MB_ICONEXCLAMATION);
    if (cutShort)
        AfxMessageBox(kCutShort, MB_OK | MB_ICONEXCLAMATION);
}

void CAPhotoView::FillContent(CAPhotoContent& content)
{
    content.SetTitleText(GetTitleText());
    content.SetJpegQuality(GetCompressionSetting());
    if (m_commentPane)
        m_commentPane->FillContent(content);
}

void CAPhotoView::AppendTopLevelItem(const CAnoItem& item)
{
    CreatePanes(false);
    if (!m_commentPane)
        return;
    // A linked annotation of a description file joins the outline at its top level.
    m_commentPane->ClearSelection(false);
    m_commentPane->InsertItem(item);
}

void CAPhotoView::ClearContent()
{
    m_pictureDamaged = false;
    m_outlineCut = false;
    m_cutShort = false;
    EndUndo();
    FreeImages();
    Content().GetMainImage().Free();
    Content().GetExifData() = CExifData();
    m_rotation = 0;
    m_textStyle.m_expanded.clear();
    if (m_splitter) {
        ResetPanes();
        // Text typed for an annotation of the old document must not be added to the next one.
        if (m_imgPane)
            m_imgPane->ClearEditors();
        if (m_commentPane) {
            m_commentPane->SetOpenReadOnly(false);
            m_commentPane->SetReadOnly(false);
        }
        if (m_imgPane)
            m_imgPane->SetReadOnly(false);
    }
}

bool CAPhotoView::CanCloseView()
{
    return !m_commentPane || m_commentPane->CanClose();
}

void CAPhotoView::SetReadOnly(bool readOnly)
{
    CreatePanes(false);
    if (m_commentPane)
        m_commentPane->SetReadOnly(readOnly);
    if (m_imgPane) {
        m_imgPane->SetReadOnly(readOnly);
        m_imgPane->UpdateUI();
    }
}

void CAPhotoView::SetOpenReadOnly(bool openReadOnly)
{
    CreatePanes(false);
    if (m_commentPane && openReadOnly)
        m_commentPane->SetOpenReadOnly(true);
    if (m_imgPane) {
        m_imgPane->SetReadOnly(openReadOnly);
        m_imgPane->UpdateUI();
    }
}

void CAPhotoView::SetTitleText(const std::string& title)
{
    CreatePanes(false);
    if (m_commentPane)
        m_commentPane->SetTitleText(title);
}

std::string CAPhotoView::GetTitleText() const
{
    return m_commentPane ? m_commentPane->GetTitleText() : std::string();
}

const CAnoItem* CAPhotoView::GetCurrentAnnotation() const
{
    if (!m_commentPane)
        return nullptr;
    const CAPhotoTree* tree = m_commentPane->GetTree();
    const int index = tree->GetCurrent() ? tree->GetCurrent() : tree->GetHoverItem();
    return index ? &m_commentPane->GetItemAt(index) : nullptr;
}

void CAPhotoView::InsertAnnotation(const CAnoItem& item)
{
    if (item.GetKind() < kAnoKindText || item.GetKind() > kAnoKindImage || !m_commentPane || !m_imgPane)
        return;
    // A new entry changes the outline under the undo of a picture step.
    EndUndo();
    if (m_commentPane->InsertItem(item) == 0)
        return;
    m_imgPane->ClearEditors();
    SetModified();
    m_imgPane->UpdateUI();
}
