/*
 * Hosts an image control that shows the viewer document's picture, and routes the zoom, turning,
 * mouse-mode, copy, drop, save and print commands to it. ShowDocument loads the document's main
 * image and its display and print copies into the control, resets the turn, and reads the
 * picture's date and whether its file can be written back. Turns are counted in m_angle so that
 * saving applies the same turn to the document's unmatched main image. Printing lays out one page,
 * with the picture either fitted or at the chosen print size above a centred caption. OnDraw
 * produces it through DrawPage only when the DC is printing.
 */
#include "ui/viewer/ViewerView.h"

#include "controls/imagectrl/ImageCtrl.h"
#include "controls/statushelp/DibDataSource.h"
#include "core/AppSettings.h"
#include "core/app/ExportImage.h"
#include "media/draw/DibDraw.h"
#include "media/exif/ExifData.h"
#include "media/exif/ExifTags.h"
#include "media/exif/ProfileChoice.h"
#include "media/image/Dib.h"
#include "media/image/DibConvert.h"
#include "media/plugins/ExportBlocks.h"
#include "media/plugins/ExporterHost.h"
#include "platform/gui/Clipboard.h"
#include "platform/gui/DocTemplate.h"
#include "platform/gui/CommandIds.h"
#include "platform/gui/DrawGuards.h"
#include "platform/gui/FrameWnd.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/Resources.h"
#include "platform/gui/SysMetrics.h"
#include "platform/gui/WaitCursor.h"
#include "platform/gui/WinApp.h"
#include "platform/gui/FileDialog.h"
#include "ui/dialogs/ExportProgressDlog.h"
#include "ui/docdialogs/FileSaveDlog.h"
#include "ui/viewer/ViewPrintDlog.h"
#include "ui/viewer/ViewerDoc.h"

#include <QMenu>
#include <QCursor>
#include <QResizeEvent>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <sys/stat.h>

namespace {

// The steps are in ascending order, which NextZoomStep and PreviousZoomStep rely on; 10000 is
// actual size, so the list runs from a quarter to four times.
constexpr int64_t kZoomSteps[] = {2500, 5000, 7500, 10000, 20000, 40000};
// Commands 320 to 325 and the zoom each sets.
constexpr int64_t kZoomCommands[] = {40000, 20000, 10000, 5000, 7500, 2500};

// Cursor resources of the modes.
constexpr int kHandCursor = 2109;
constexpr int kLoupeCursor = 2181;
constexpr int kLoupeOutCursor = 2315;
constexpr int kLoupeLimitCursor = 2353;
constexpr int kRangeCursor = 2313;

constexpr int kWriteBackQuality = 95;
constexpr UINT kNoMemoryString = 6066; // "メモリが足りません"

// A date without a year, month or day takes this one's.
constexpr SYSTEMTIME kDefaultDate{2003, 1, 0, 1, 0, 0, 0, 0};

// The DIB of a picture; pictures without a DIB form of their own (C, M, Y, K) through a
// B, G, R copy.
std::unique_ptr<CDib> MakeDib(const CImageBuffer& image)
{
    // An empty image gives null, so a slot with no matched copy reaches the control as null.
    if (!image.IsValid())
        return nullptr;
    auto dib = std::make_unique<CDib>();
    // When the image has no DIB form of its own, a B, G, R conversion is tried before giving up.
    if (CreateDibFromImage(image, *dib))
        return dib;
    CImageBuffer bgr;
    if (ConvertImageToBgr24(image, bgr) && CreateDibFromImage(bgr, *dib))
        return dib;
    return nullptr;
}

// "YYYY:MM:DD HH:MM:SS" and whatever is left of it: the numbers in order; a part that is
// missing or 0 (an unknown date is written as zeros) takes the default's.
SYSTEMTIME ParseExifDate(const std::string& text)
{
    // Each run of digits fills the next part, up to six parts. For example "2004:07:15 13:05:09"
    // gives {2004, 7, 15, 13, 5, 9}, while "0000:00:00 00:00:00" keeps the default's year, month
    // and day with the time at 00:00:00.
    int parts[6] = {};
    int count = 0;
    bool inNumber = false;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            if (!inNumber && count < 6)
                ++count;
            inNumber = true;
            // A part stops growing once it reaches 100000, so a long run of digits cannot overflow
            // the int.
            if (count > 0 && parts[count - 1] < 100000)
                parts[count - 1] = parts[count - 1] * 10 + (c - '0');
        } else {
            inNumber = false;
        }
    }
    SYSTEMTIME t = kDefaultDate;
    if (count > 0 && parts[0] > 0)
        t.wYear = WORD(std::min(parts[0], 9999));
    if (count > 1 && parts[1] >= 1 && parts[1] <= 12)
        t.wMonth = WORD(parts[1]);
    if (count > 2 && parts[2] >= 1 && parts[2] <= 31)
        t.wDay = WORD(parts[2]);
    if (count > 3 && parts[3] < 24)
        t.wHour = WORD(parts[3]);
    if (count > 4 && parts[4] < 60)
        t.wMinute = WORD(parts[4]);
    if (count > 5 && parts[5] < 60)
        t.wSecond = WORD(parts[5]);
    return t;
}

SYSTEMTIME FromTimeValue(int64_t value, bool local)
{
    const time_t t = static_cast<time_t>(value);
    struct tm parts{};
    // A file's modification time is shown in local time. The document's date comes from timegm on
    // wall-clock fields, so reading it back with gmtime recovers the same fields.
    if (!(local ? localtime_r(&t, &parts) : gmtime_r(&t, &parts)))
        return kDefaultDate;
    SYSTEMTIME s{};
    s.wYear = WORD(parts.tm_year + 1900);
    s.wMonth = WORD(parts.tm_mon + 1);
    s.wDay = WORD(parts.tm_mday);
    s.wDayOfWeek = WORD(parts.tm_wday);
    s.wHour = WORD(parts.tm_hour);
    s.wMinute = WORD(parts.tm_min);
    s.wSecond = WORD(parts.tm_sec);
    return s;
}

// Scales the picture to the largest size inside the area that keeps its proportions, and centres
// it. For example a 400x300 picture in a 200x200 area gives w 200 and h 150, which fits, so the
// result is inset 25 from the top and bottom. An empty picture or area gives an empty rectangle at
// the area's corner.
RECT FitInto(SIZE picture, const RECT& area)
{
    if (picture.cx <= 0 || picture.cy <= 0 || area.Width() <= 0 || area.Height() <= 0)
        return RECT{area.left, area.top, area.left, area.top};
    int64_t w = area.Width();
    // The product is computed in 64 bits so large pictures on high-resolution pages cannot
    // overflow.
    int64_t h = int64_t(picture.cy) * w / picture.cx;
    if (h > area.Height()) {
        h = area.Height();
        w = int64_t(picture.cx) * h / picture.cy;
    }
    const LONG left = area.left + LONG((area.Width() - w) / 2);
    const LONG top = area.top + LONG((area.Height() - h) / 2);
    return RECT{left, top, left + LONG(w), top + LONG(h)};
}

} // namespace

CViewerView::CViewerView(QWidget* parent, ProgramProfile profile) : CView(parent), m_profile(profile)
{
    CFont face;
    face.CreatePointFont(kViewerPrintPointSize, LoadStringResource(kViewerPrintFaceString));
    // The caption font is kept as made for the screen; CaptionFont scales its height to each
    // printer's resolution.
    face.GetLogFont(&m_style.font);

    m_ctrl = new CImageCtrl;
    const QSize size = this->size();
    m_ctrl->Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, size.width(), size.height()}, this, IDC_IMAGECTRL);
    m_ctrl->SetBackColor(GetSysColor(COLOR_APPWORKSPACE));
    m_ctrl->SetZoomMode(TRUE, TRUE);
    m_ctrl->SetZoomLimits(kMinZoom, kMaxZoom);
    m_ctrl->SetLoupeFactor(kLoupeFactor);
    // Loupe clicks step through the viewer's own zoom list.
    m_ctrl->SetInternalZoom(FALSE);
    // The reader's viewer writes nothing and takes no drops.
    const bool reader = m_profile == ProgramProfile::Reader;
    if (!reader) {
        m_ctrl->EnableDrop(TRUE);
        m_ctrl->AddDropFormat(CF_HDROP);
        // The path-list format is added only when it is registered, that is when it is not 0.
        if (const uint32_t pathList = GetClipboardFormat(ClipboardFormat::PathList))
            m_ctrl->AddDropFormat(pathList);
    }
    SetMouseMode(kViewerRangeMode);

    AddNotify(IDC_IMAGECTRL, ICN_ZOOMIN, [this](NMHDR*) {
        ZoomIn();
        return 0;
    });
    AddNotify(IDC_IMAGECTRL, ICN_ZOOMOUT, [this](NMHDR*) {
        ZoomOut();
        return 0;
    });
    if (!reader) {
        AddNotify(IDC_IMAGECTRL, ICN_DROP, [this](NMHDR*) {
            OnDropped();
            return 0;
        });
    }
    AddNotify(IDC_IMAGECTRL, ICN_RBUTTONDOWN, [this](NMHDR*) {
        ShowContextMenu();
        return 0;
    });

    // One shared update handler enables the commands that need a picture.
    auto shown = [this](CCmdUI* ui) { ui->Enable(HasImage()); };
    AddCommand(ID_VIEWER_ZOOM_OUT, [this] { ZoomOut(); },
               [this](CCmdUI* ui) { ui->Enable(HasImage() && GetZoom() > kMinZoom); });
    AddCommand(ID_VIEWER_ZOOM_IN, [this] { ZoomIn(); },
               [this](CCmdUI* ui) { ui->Enable(HasImage() && GetZoom() < kMaxZoom); });
    AddCommand(ID_VIEWER_ROTATE_LEFT, [this] { Rotate(270); }, shown);
    AddCommand(ID_VIEWER_ROTATE_180, [this] { Rotate(180); }, shown);
    AddCommand(ID_VIEWER_ROTATE_RIGHT, [this] { Rotate(90); }, shown);
    AddCommandRange(
        ID_VIEWER_ZOOM_400, ID_VIEWER_ZOOM_25, [this](UINT id) { SetZoom(kZoomCommands[id - ID_VIEWER_ZOOM_400]); },
        [this](CCmdUI* ui) {
            ui->Enable(HasImage());
            ui->SetCheck(HasImage() && GetZoom() == kZoomCommands[ui->m_nID - ID_VIEWER_ZOOM_400]);
        });
    AddCommand(ID_VIEWER_FIT, [this] { FitToWindow(); }, shown);
    AddCommand(ID_VIEWER_ACTUAL_SIZE, [this] { SetZoom(10000); }, shown);
    const std::pair<UINT, int> modes[] = {
        {ID_VIEWER_LOUPE, kViewerLoupeMode}, {ID_VIEWER_HAND, kViewerHandMode}, {ID_VIEWER_RANGE, kViewerRangeMode}};
    for (const auto& [id, mode] : modes) {
        // Each mode is captured by value, so each of the three commands sets and checks its own
        // mode.
        AddCommand(id, [this, mode = mode] { SetMouseMode(mode); },
                   [this, mode = mode](CCmdUI* ui) {
                       ui->Enable(HasImage());
                       ui->SetCheck(m_mode == mode);
                   });
    }
    AddCommand(ID_EDIT_COPY, [this] { CopySelection(); },
               [this](CCmdUI* ui) { ui->Enable(HasImage() && m_ctrl->GetActiveIndex() >= 0); });
    AddCommand(ID_EDIT_SELECT_ALL, [this] { m_ctrl->SelectWholeImage(); }, shown);
    // Nothing in the viewer can be undone; the rules stay for commands that record themselves.
    AddCommand(ID_EDIT_UNDO, [] {}, [this](CCmdUI* ui) { ui->Enable(m_lastUndoable != 0); });
    // Redo is enabled only when the last undoable command is undo itself.
    AddCommand(ID_EDIT_REDO, [] {}, [this](CCmdUI* ui) { ui->Enable(m_lastUndoable == ID_EDIT_UNDO); });
    AddCommand(ID_FILE_PRINT_PREVIEW, [this] { OnFilePrintPreview(); }, shown);
    AddCommand(ID_FILE_PRINT, [this] { OnFilePrint(false); }, shown);
    AddCommand(ID_VIEWER_SAVE_IMAGE_AS, [this] { OnSaveImageAs(); }, shown);
    // These commands are posted to the main window, so its own handlers run after this handler has
    // returned.
    for (UINT id : {ID_FILE_SAVE_AS, ID_APP_EXIT}) {
        AddCommand(id, [id] {
            if (CWinApp* app = AfxGetApp())
                if (auto* main = CWndBase::FromWidget(app->GetMainWnd()))
                    main->PostMessage(WM_COMMAND, id, 0);
        });
    }
    AddUpdate(ID_VIEWER_STATUS, [this](CCmdUI* ui) { ui->SetText(GetStatusText()); });
    // The save commands are added first and then removed, so in the reader they have no handler
    // here.
    if (reader) {
        RemoveCommand(ID_VIEWER_SAVE_IMAGE_AS);
        RemoveCommand(ID_FILE_SAVE_AS);
    }
}

CViewerView::~CViewerView() = default;

CViewerDoc* CViewerView::GetViewerDoc() const
{
    return dynamic_cast<CViewerDoc*>(GetDocument());
}

bool CViewerView::HasImage() const
{
    return CDib::IsValid(m_ctrl->GetImage());
}

void CViewerView::resizeEvent(QResizeEvent* event)
{
    CView::resizeEvent(event);
    m_ctrl->setGeometry(0, 0, event->size().width(), event->size().height());
}

// --- The picture ------------------------------------------------------------------------------

void CViewerView::OnInitialUpdate()
{
    ShowDocument();
}

void CViewerView::OnUpdate(CView*, LPARAM)
{
    ShowDocument();
}

void CViewerView::ShowDocument()
{
    CViewerDoc* doc = GetViewerDoc();
    // A newly shown picture starts unturned, so the count of turns starts again from zero.
    m_angle = 0;
    m_ctrl->ClearSelection();
    if (!doc || !doc->GetMainImage().IsValid()) {
        // With no picture, the control is cleared and write-back and the date go back to their
        // defaults.
        m_ctrl->SetImage(nullptr);
        m_canWriteBack = false;
        m_fileTime = kDefaultDate;
        return;
    }
    std::unique_ptr<CDib> main = MakeDib(doc->GetMainImage());
    std::unique_ptr<CDib> display = MakeDib(doc->GetDisplayImage());
    std::unique_ptr<CDib> print = MakeDib(doc->GetPrintImage());
    // The DIBs are released from their unique_ptrs, so this function no longer frees them.
    m_ctrl->SetImages(main.release(), display.release(), print.release(), TRUE, FALSE);
    ReadFileTime();
    UpdateWriteBack();
    // The picture starts at the zoom the viewer has, centred.
    const SIZE s = m_ctrl->GetImage() ? m_ctrl->GetImage()->GetSize() : SIZE{};
    // Keeps the current zoom and centres it on the middle of the new picture; for example 800x600
    // centres at (400, 300).
    if (m_ctrl->IsZoomMode())
        m_ctrl->SetZoomAt(m_ctrl->GetZoom(), s.cx / 2, s.cy / 2);
    m_ctrl->Invalidate();
    // Every new picture starts in range-selection mode.
    SetMouseMode(kViewerRangeMode);
}

void CViewerView::ReadFileTime()
{
    m_fileTime = kDefaultDate;
    const CViewerDoc* doc = GetViewerDoc();
    if (!doc)
        return;
    const std::string& path = doc->GetPathName();
    // A document without a path is an annotation picture; its stored date, where there is one, is
    // read back in UTC.
    if (path.empty()) {
        if (doc->GetDate() != 0)
            m_fileTime = FromTimeValue(doc->GetDate(), false);
        return;
    }
    struct stat st{};
    if (::stat(path.c_str(), &st) == 0)
        m_fileTime = FromTimeValue(st.st_mtime, true);
    // A camera's pictures carry the moment they were taken.
    const int type = GetImageFileType(path);
    if (type != kExifSourceJpeg && type != kExifSourceTiff)
        return;
    CExifData exif;
    // A non-zero return means the Exif data could not be read, and the file's modification time
    // stays.
    if (exif.ReadFile(path, type) != 0)
        return;
    // The last DateTimeOriginal entry, when present, overrides the file time.
    if (const CIfdEntry* taken = exif.FindLastOfTag(exif::kTagDateTimeOriginal))
        m_fileTime = ParseExifDate(taken->GetString());
}

void CViewerView::UpdateWriteBack()
{
    m_canWriteBack = false;
    const CViewerDoc* doc = GetViewerDoc();
    if (!doc || !doc->GetMainImage().IsValid() || doc->GetPathName().empty())
        return;
    const std::string ext = std::filesystem::path(doc->GetPathName()).extension().string();
    // The extension includes its dot, so a size below 2 means there is no usable extension.
    if (ext.size() < 2)
        return;
    CExporterHost host(GetExporterSearchPath().c_str());
    // Write-back is possible only when an exporter handles both the picture's image type and this
    // extension.
    m_canWriteBack = host.FindExporter(doc->GetMainImage().GetImageType(), ext);
}

std::string CViewerView::GetStatusText() const
{
    const CViewerDoc* doc = GetViewerDoc();
    const CDib* image = m_ctrl->GetImage();
    if (!doc || !CDib::IsValid(image))
        return std::string();
    char date[32];
    // The year prints with all its digits, so the status reads for example "photo.jpg 2004/07/15
    // 640x480".
    std::snprintf(date, sizeof date, "%02d/%02d/%02d", m_fileTime.wYear, m_fileTime.wMonth, m_fileTime.wDay);
    const SIZE s = image->GetSize();
    return doc->GetTitle() + " " + date + " " + std::to_string(s.cx) + "x" + std::to_string(s.cy);
}

// --- Zoom, turning, modes ---------------------------------------------------------------------

int64_t CViewerView::NextZoomStep(int64_t zoom)
{
    // Returns the first step above `zoom`: 8000 gives 10000, and anything at or above 40000 gives
    // kMaxZoom.
    for (int64_t step : kZoomSteps)
        if (step > zoom)
            return step;
    return kMaxZoom;
}

int64_t CViewerView::PreviousZoomStep(int64_t zoom)
{
    // Returns the last step below `zoom`: 8000 gives 7500, and anything at or below 2500 gives
    // kMinZoom.
    int64_t previous = kMinZoom;
    for (int64_t step : kZoomSteps)
        if (step < zoom)
            previous = step;
    return previous;
}

int64_t CViewerView::GetZoom() const
{
    return m_ctrl->GetZoom();
}

void CViewerView::SetZoom(int64_t zoom)
{
    if (!HasImage())
        return;
    // The picture point in the middle of the window stays there.
    const RECT c = m_ctrl->GetClientRect();
    POINT centre{};
    m_ctrl->ClientToImage(c.Width() / 2, c.Height() / 2, &centre);
    const SIZE s = m_ctrl->GetImage()->GetSize();
    // The clamp keeps the centre on the picture when the window is larger than the picture, for
    // example when the middle of the window falls on the background.
    centre.x = std::clamp<LONG>(centre.x, 0, s.cx);
    centre.y = std::clamp<LONG>(centre.y, 0, s.cy);
    // A key or menu zoom under a held button ends the drag first, as releasing it would.
    m_ctrl->EndDrag();
    m_ctrl->SetZoomMode(TRUE, TRUE);
    m_ctrl->SetZoomAt(zoom, centre.x, centre.y);
}

void CViewerView::ZoomIn()
{
    if (HasImage() && GetZoom() < kMaxZoom)
        SetZoom(NextZoomStep(GetZoom()));
}

void CViewerView::ZoomOut()
{
    if (HasImage() && GetZoom() > kMinZoom)
        SetZoom(PreviousZoomStep(GetZoom()));
}

void CViewerView::FitToWindow()
{
    m_ctrl->EndDrag();
    // Switching off zoom mode makes the control fit the picture to the window.
    m_ctrl->SetZoomMode(FALSE, TRUE);
    m_ctrl->Invalidate();
}

void CViewerView::Rotate(int degrees)
{
    if (!HasImage())
        return;
    CWaitCursor wait;
    m_ctrl->EndDrag();
    // Turns accumulate modulo 360; for example 270 then 180 gives 450 % 360 = 90.
    m_angle = (m_angle + degrees) % 360;
    m_ctrl->Rotate(degrees);
    // The document is marked modified only when its file can be written back.
    if (m_canWriteBack)
        if (CViewerDoc* doc = GetViewerDoc())
            doc->SetModifiedFlag(true);
}

void CViewerView::SetMouseMode(int mode)
{
    m_ctrl->EndDrag();
    m_mode = mode;
    switch (mode) {
    case kViewerHandMode:
        m_ctrl->SetCursors(kHandCursor, -1, -1);
        m_ctrl->SetMouseMode(kMouseModeHand);
        break;
    case kViewerLoupeMode:
        m_ctrl->SetCursors(kLoupeCursor, kLoupeOutCursor, kLoupeLimitCursor);
        m_ctrl->SetMouseMode(kMouseModeZoomStep);
        break;
    // Any unknown mode falls back to range selection and stores that mode.
    default:
        m_mode = kViewerRangeMode;
        m_ctrl->SetCursors(kRangeCursor, -1, -1);
        m_ctrl->SetMouseMode(kMouseModeArea);
        break;
    }
}

// --- Copy, drop, context menu -----------------------------------------------------------------

void CViewerView::CopySelection()
{
    const CDib* shown = m_ctrl->GetShownImage();
    if (!CDib::IsValid(shown))
        return;
    CWaitCursor wait;
    const CCornerRect selection = m_ctrl->GetActiveArea();
    const RECT box = selection.GetBoundingRect();
    CDib copy;
    // With no selection the whole shown picture is copied.
    if (box.IsEmpty()) {
        copy = *shown;
    } else {
        // White where the selection does not reach; the picture inside it.
        if (!copy.Create(SIZE{box.Width(), box.Height()}, 24))
            return;
        CRgn region;
        if (!selection.CreateRgn(region))
            return;
        // The region is shifted to the box's origin, so its rectangles index the rows of `copy`
        // and `part`; for example a box at (10, 20) moves a region rectangle there to (0, 0).
        region.OffsetRgn(-box.left, -box.top);
        CDib part;
        if (!part.CreateFromRect(*shown, RECT{0, 0, box.Width(), box.Height()}, box, 24))
            return;
        // Only the region's rectangles are copied, 3 bytes per pixel of a 24-bit row; the rest of
        // `copy` stays as Create left it.
        for (const QRect& r : region.GetRegion()) {
            const QRect inside = r.intersected(QRect(0, 0, box.Width(), box.Height()));
            // QRect::bottom() is inclusive, hence `<=`.
            for (int y = inside.top(); y <= inside.bottom(); ++y)
                std::copy_n(part.GetRow(y) + inside.left() * 3, inside.width() * 3, copy.GetRow(y) + inside.left() * 3);
        }
    }
    CDibDataSource source;
    if (source.CacheDib(copy))
        source.SetClipboard();
}

void CViewerView::OnDropped()
{
    const QMimeData* data = m_ctrl->GetDropData();
    if (!data)
        return;
    std::vector<std::string> names = GetMimeFileList(data, GetClipboardFormat(ClipboardFormat::PathList));
    std::vector<std::string> pictures;
    for (std::string& name : names) {
        // Quotes around the names are stripped before the importability check.
        name.erase(std::remove(name.begin(), name.end(), '"'), name.end());
        if (!name.empty() && CanImportFile(name))
            pictures.push_back(name);
    }
    // A drop opens a picture only when exactly one importable file came with it; none or several
    // do nothing.
    if (pictures.size() != 1)
        return;
    if (CViewerDoc* doc = GetViewerDoc())
        if (CDocTemplate* docTemplate = doc->GetDocTemplate())
            docTemplate->OpenDocumentFile(pictures.front());
}

void CViewerView::ShowContextMenu()
{
    CFrameWnd* frame = nullptr;
    // The menu is built by the nearest ancestor that is a CFrameWnd.
    for (QWidget* w = parentWidget(); w && !frame; w = w->parentWidget())
        frame = dynamic_cast<CFrameWnd*>(w);
    if (!frame)
        return;
    // The commands go to the viewer's own window: they act on this picture.
    std::vector<CFrameWnd::MenuEntry> entries = frame->BuildMenu(kViewerContextMenu, this);
    // The first entry must be a popup to show; otherwise no menu appears.
    if (entries.empty() || !entries.front().popup)
        return;
    QMenu* popup = entries.front().popup;
    popup->exec(QCursor::pos());
    // The popups are deleted after exec returns, once the chosen command has been sent.
    for (const CFrameWnd::MenuEntry& entry : entries)
        delete entry.popup;
}

// --- Writing ----------------------------------------------------------------------------------

bool CViewerView::MakeTurnedMainImage(CImageBuffer& out) const
{
    // `out` is freed first, so on failure it holds nothing.
    out.Free();
    const CViewerDoc* doc = GetViewerDoc();
    if (!doc || !doc->GetMainImage().IsValid())
        return false;
    CImageBuffer copy(doc->GetMainImage());
    if (!copy.IsValid())
        return false;
    // The accumulated turn is applied to a copy of the main image, so the file gets the picture as
    // it is shown on screen.
    if (m_angle != 0)
        copy.Rotate(m_angle);
    out.Attach(copy);
    return out.IsValid();
}

bool CViewerView::WriteBack(const std::string& path)
{
    const CViewerDoc* doc = GetViewerDoc();
    // Messages go to the document's notify window, or to this window when there is no document.
    QWidget* owner = doc ? doc->GetNotifyWnd() : window();
    CImageBuffer turned;
    if (!MakeTurnedMainImage(turned)) {
        // Nothing was written: the picture could not be copied.
        AfxMessageBox(kNoMemoryString, MB_OK | MB_ICONEXCLAMATION, {}, owner);
        return false;
    }
    turned.SetQuality(kWriteBackQuality);
    // The file keeps its own colour profile.
    ProfileChoice profile;
    profile.SetKind(ProfileChoice::kKindEmbedded);
    // The file is both the source and the destination, and 0 means the export succeeded.
    return ExportImageFile(owner, &RunExportProgress, turned, profile, path, path) == 0;
}

void CViewerView::OnSaveImageAs()
{
    CViewerDoc* doc = GetViewerDoc();
    if (!doc || !doc->GetMainImage().IsValid())
        return;
    std::string filter;
    CExporterHost host(GetExporterSearchPath().c_str());
    host.BuildFilter(filter, doc->GetMainImage().GetImageType());
    int quality = GetCompressionSetting();
    // The source's name is proposed in the source's folder on the entry of its type. A picture
    // from an annotation has no file: its name has no extension, the annotation holds it as a
    // JPEG, and it came from the message document's folder.
    const std::filesystem::path name(doc->GetTitle());
    const std::filesystem::path source(doc->GetPathName());
    // An annotation picture proposes "JPG"; otherwise the title's extension without its dot, so
    // "pic.tif" proposes "tif".
    std::string sourceExt = source.empty() ? std::string("JPG") : name.extension().string();
    if (!source.empty() && !sourceExt.empty())
        sourceExt.erase(0, 1);
    const std::filesystem::path folder = source.empty() ? std::filesystem::path(doc->GetSourceFolder())
                                                        : source.parent_path();
    // The proposed path is the folder joined with the title.
    const std::string proposed = (folder / name).string();
    CFileSaveDlog dialog(&quality, doc->GetBitsPerPixel(), sourceExt, proposed, filter, doc->GetNotifyWnd());
    if (dialog.DoModal() != IDOK)
        return;
    CImageBuffer turned;
    // The main image, never a matched copy: the file gets the picture's own samples; a deep
    // picture keeps its 16 bits a sample only when the user chose 48 bits.
    const bool reduce = dialog.GetBitDepth() == 0 && doc->GetMainImage().GetBitsPerSample() > 8;
    if (!MakeTurnedMainImage(turned) || (reduce && !turned.ConvertToBitCount(24))) {
        AfxMessageBox(kNoMemoryString, MB_OK | MB_ICONEXCLAMATION, {}, doc->GetNotifyWnd());
        return;
    }
    turned.SetQuality(quality);
    // A picture from a file keeps that file's colour profile.
    ProfileChoice profile;
    // An annotation picture keeps the default profile choice.
    if (!doc->GetPathName().empty())
        profile.SetKind(ProfileChoice::kKindEmbedded);
    // The export reports its own failures.
    ExportImageFile(doc->GetNotifyWnd(), &RunExportProgress, turned, profile, doc->GetPathName(), dialog.GetPathName());
}

// --- Printing ---------------------------------------------------------------------------------

void CViewerView::OnFilePrintPreview()
{
    const CDib* dib = GetPrintDib();
    if (!CDib::IsValid(dib))
        return;
    // The dialog is given the size of the picture that will be printed, as it is shown (turned).
    m_style.pictureWidth = dib->GetSize().cx;
    m_style.pictureHeight = dib->GetSize().cy;
    CViewPrintDlog dialog(this, this, m_style);
    if (dialog.DoModal() != IDOK)
        return;
    // After OK, the print command is posted to the nearest frame, so printing starts after the
    // dialog has closed.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* frame = dynamic_cast<CFrameWnd*>(w)) {
            frame->PostMessage(WM_COMMAND, ID_FILE_PRINT, 0);
            return;
        }
    }
}

const CDib* CViewerView::GetPrintDib() const
{
    const CDib* print = m_ctrl->GetThirdImage();
    // The print-matched picture when there is one; otherwise the picture the control shows.
    return CDib::IsValid(print) ? print : m_ctrl->GetImage();
}

std::string CViewerView::CaptionText() const
{
    if (m_style.showInfo)
        return GetStatusText();
    const CViewerDoc* doc = GetViewerDoc();
    return doc ? doc->GetTitle() : std::string();
}

void CViewerView::CaptionFont(CFont& font, int dpiY) const
{
    LOGFONTA logFont = m_style.font;
    // The stored height is scaled from the screen's resolution to the device's; for example -11 at
    // 96 dpi becomes -11*600/96 = -68 at 600 dpi.
    const int base = m_style.screenDpi > 0 ? m_style.screenDpi : 96;
    logFont.lfHeight = static_cast<LONG>(int64_t(logFont.lfHeight) * dpiY / base);
    font.CreateFontIndirect(logFont);
}

RECT CViewerView::GetPageImageRect(CDC& dc, const ViewerPage& page, RECT* pictureRect) const
{
    // The margins are taken off each side, and the rectangle is clamped so that it never turns
    // inside out.
    RECT printable{page.page.left + page.margins.x, page.page.top + page.margins.y, page.page.right - page.margins.x,
                   page.page.bottom - page.margins.y};
    if (printable.right < printable.left)
        printable.right = printable.left;
    if (printable.bottom < printable.top)
        printable.bottom = printable.top;
    CFont font;
    CaptionFont(font, page.dpiY);
    RECT caption{printable.left, 0, printable.right, 0};
    {
        CSelectFont select(dc, &font);
        // DT_CALCRECT only measures, so `caption` gets the height of the wrapped text across the
        // printable width.
        dc.DrawText(CaptionText(), &caption, DT_CALCRECT | DT_WORDBREAK | DT_CENTER | DT_NOPREFIX);
    }
    RECT area = printable;
    // The picture area is what remains above the caption, and never ends above the printable top.
    area.bottom = std::max(printable.top, printable.bottom - caption.Height());
    if (pictureRect) {
        const CDib* dib = GetPrintDib();
        const SIZE picture = CDib::IsValid(dib) ? dib->GetSize() : SIZE{};
        RECT placed = FitInto(picture, area);
        // In size mode 1 the chosen size is converted from screen pixels to device pixels; for
        // example 1024 at 96 dpi on a 600 dpi printer gives 6400. When that does not fit, the
        // fitted rectangle stays.
        if (m_style.sizeMode == 1 && m_style.screenDpi > 0) {
            // The chosen size; never beyond the room the page has.
            const SIZE chosen{LONG(int64_t(m_style.printWidth) * page.dpiX / m_style.screenDpi),
                              LONG(int64_t(m_style.printHeight) * page.dpiY / m_style.screenDpi)};
            if (chosen.cx > 0 && chosen.cy > 0 && chosen.cx <= area.Width() && chosen.cy <= area.Height()) {
                const LONG left = area.left + (area.Width() - chosen.cx) / 2;
                const LONG top = area.top + (area.Height() - chosen.cy) / 2;
                placed = RECT{left, top, left + chosen.cx, top + chosen.cy};
            }
        }
        *pictureRect = placed;
    }
    return area;
}

void CViewerView::DrawPage(CDC& dc, const ViewerPage& page) const
{
    RECT picture{};
    const RECT area = GetPageImageRect(dc, page, &picture);
    const CDib* dib = GetPrintDib();
    if (CDib::IsValid(dib) && !picture.IsEmpty()) {
        const SIZE s = dib->GetSize();
        DrawDib(dc, *dib, RECT{0, 0, s.cx, s.cy}, picture);
    }
    const RECT printable{page.page.left + page.margins.x, page.page.top + page.margins.y,
                         page.page.right - page.margins.x, page.page.bottom - page.margins.y};
    // The caption fills the space from the bottom of the picture area to the printable bottom.
    RECT caption{printable.left, area.bottom, printable.right, printable.bottom};
    CFont font;
    CaptionFont(font, page.dpiY);
    CSelectFont select(dc, &font);
    // The text is drawn black on a transparent background, and both settings are restored
    // afterwards.
    const int oldMode = dc.SetBkMode(TRANSPARENT);
    const COLORREF oldColor = dc.SetTextColor(RGB(0, 0, 0));
    dc.DrawText(CaptionText(), &caption, DT_CENTER | DT_WORDBREAK | DT_NOPREFIX);
    dc.SetTextColor(oldColor);
    dc.SetBkMode(oldMode);
}

bool CViewerView::OnPreparePrinting(CPrintInfo* info)
{
    if (!HasImage())
        return false;
    // A viewer printout is always one page.
    info->SetMaxPage(1);
    return true;
}

void CViewerView::OnBeginPrinting(CDC* dc, CPrintInfo*)
{
    // The printer's physical offsets become the margins that OnDraw hands to DrawPage.
    m_margins = POINT{dc->GetDeviceCaps(PHYSICALOFFSETX), dc->GetDeviceCaps(PHYSICALOFFSETY)};
}

void CViewerView::OnDraw(CDC* dc)
{
    // The screen shows the image control; only pages are drawn here.
    if (!dc || !dc->IsPrinting())
        return;
    ViewerPage page;
    // The page is the device's printable area in device pixels.
    page.page = RECT{0, 0, dc->GetDeviceCaps(HORZRES), dc->GetDeviceCaps(VERTRES)};
    page.margins = m_margins;
    page.dpiX = dc->GetDeviceCaps(LOGPIXELSX);
    page.dpiY = dc->GetDeviceCaps(LOGPIXELSY);
    DrawPage(*dc, page);
}
