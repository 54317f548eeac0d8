/*
 * Image annotation editor built on the file editor. It lists picture files, builds a preview of
 * the selected one with MakeFilePreview, and paints that preview where the frame control stands.
 * When a picture is added, it is loaded under the import progress dialog into the annotation item.
 * m_preview is shared by selection, painting, clear and reset. m_frame only marks a place:
 * LayoutControls sets its geometry and paintEvent draws over it.
 */
#include "ui/editors/ImageAnoEditor.h"

#include "controls/bars/ButtonEx.h"
#include "core/format/AnoItem.h"
#include "core/AppSettings.h"
#include "media/image/ImageBuffer.h"
#include "media/draw/ColorScheme.h"
#include "media/draw/DibDraw.h"
#include "platform/gui/DC.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/WaitCursor.h"
#include "ui/AnoCommandIds.h"
#include "ui/dialogs/ImportProgressDlog.h"
#include "ui/editors/FileListCtrl.h"
#include "ui/editors/FilePreview.h"

#include <QPainter>

namespace {

constexpr int kMargin = 5;
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);

} // namespace

CImageAnoEditor::CImageAnoEditor(QWidget* parent)
    : CFileAnoEditor(IDD_IMAGE_ANO_EDITOR, "ImageAnoDefault", UserFolder::Pictures, parent)
{
    AddCommand(IDC_ANO_ADD, [this] { OnAdd(); });
    AddCommand(IDC_ANO_CLEAR, [this] { OnClear(); });
}

int CImageAnoEditor::GetAnoKind() const
{
    return kAnoKindImage;
}

bool CImageAnoEditor::OnInitDialog()
{
    CFileAnoEditor::OnInitDialog();
    // The preview is painted by the editor where the frame control stands.
    m_frame = GetDlgItem(IDC_ANO_PREVIEW);
    if (m_frame)
        m_frame->setAttribute(Qt::WA_TransparentForMouseEvents);
    WatchKeys();
    LayoutControls();
    return true;
}

void CImageAnoEditor::GetFileExtensions(std::vector<std::string>& out) const
{
    out = {"BMP", "TIF", "TIFF", "JPG", "JPE", "JPEG"};
}

QRect CImageAnoEditor::GetPreviewRect() const
{
    return m_frame ? m_frame->geometry() : QRect();
}

void CImageAnoEditor::LayoutControls()
{
    // Until OnInitDialog has found every control, layout is skipped.
    if (!m_add || !m_clear || !m_up || !m_frame)
        return;
    const QRect client = rect().adjusted(kMargin, kMargin, -kMargin, -kMargin);
    // The square side is two fifths of the smaller client dimension, but never narrower than the
    // add button. For example, a 590x250 client gives 2*250/5 = 100, and with an 80-pixel add
    // button the side stays 100.
    const int side = std::max(2 * std::min(client.width(), client.height()) / 5, m_add->width());
    const QRect column = LayoutFileControls(side);
    // QRect::right() and bottom() are inclusive, hence +1: the square sits flush with the column's
    // right edge and the client's bottom edge.
    m_frame->setGeometry(column.right() + 1 - side, client.bottom() + 1 - side, side, side);
    update();
}

int CImageAnoEditor::GetMinHeight() const
{
    if (!m_add || !m_up)
        return 0;
    // The minimum height has room for a preview as wide as the add button, plus the add and up
    // buttons and a 20-pixel gap.
    return m_add->width() + m_add->height() + m_up->height() + 20;
}

void CImageAnoEditor::OnSelectionChanged()
{
    // Dropped first, so an empty selection or a file with no preview shows an empty frame.
    m_preview.Destroy();
    const std::string file = GetSelectedFile();
    if (!file.empty()) {
        CWaitCursor wait;
        const QRect r = GetPreviewRect();
        // Before the frame has been laid out, its rectangle is empty and the default 160x120 is
        // used.
        const SIZE size = r.isEmpty() ? kDefaultPreviewSize : SIZE{r.width(), r.height()};
        // The source is ignored; on None m_preview stays invalid and paint draws only the frame.
        MakeFilePreview(file, m_preview, size);
    }
    update();
    UpdateCommandUI();
}

void CImageAnoEditor::ResetPreview()
{
    m_preview.Destroy();
    UpdateCommandUI();
    update();
}

void CImageAnoEditor::paintEvent(QPaintEvent* event)
{
    CFileAnoEditor::paintEvent(event);
    if (!m_frame)
        return;
    QPainter painter(this);
    CDC dc(&painter);
    const QRect q = GetPreviewRect();
    // RECT takes exclusive right and bottom edges, so they are computed from width and height
    // rather than from QRect::right().
    RECT frame{q.left(), q.top(), q.left() + q.width(), q.top() + q.height()};
    dc.Draw3dRect(frame, kBlack, kWhite);
    RECT inside = frame;
    // Leaves the two-pixel 3D border untouched.
    inside.Inflate(-2, -2);
    dc.FillSolidRect(inside, GetDialogBkColor());
    if (!m_preview.IsValid())
        return;
    // Fitted with its aspect ratio kept, centred.
    const SIZE size = m_preview.GetSize();
    const int w = inside.Width(), h = inside.Height();
    if (size.cx <= 0 || size.cy <= 0 || w <= 0 || h <= 0)
        return;
    // Scaling is done in 64-bit to avoid overflow. A 160x120 preview in a 96x96 inside gives fh =
    // 120*96/160 = 72, which fits, so it is drawn 96x72 and centred 12 pixels down. A 120x160
    // preview gives fh = 128 > 96, so it becomes 72x96 instead.
    int fw = w, fh = static_cast<int>(int64_t(size.cy) * w / size.cx);
    if (fh > h) {
        fh = h;
        fw = static_cast<int>(int64_t(size.cx) * h / size.cy);
    }
    const int x = inside.left + (w - fw) / 2, y = inside.top + (h - fh) / 2;
    const RECT source{0, 0, size.cx, size.cy};
    // A very thin picture still gets at least one pixel in each direction.
    const RECT target{x, y, x + std::max(1, fw), y + std::max(1, fh)};
    // Averaging takes 24-bit pictures only; the file-icon picture has a colour table.
    if (m_preview.GetBitCount() == 24)
        DrawDibAveraged(dc, m_preview, source, target);
    else
        DrawDib(dc, m_preview, source, target);
}

void CImageAnoEditor::OnAdd()
{
    const std::string path = GetText();
    // Checked before posting, so the owner only hears of files the importers claim.
    if (!IsImportableImageFile(path)) {
        AfxMessageBox(kUnsupportedImageMessage, MB_OK | MB_ICONEXCLAMATION, {}, this);
        return;
    }
    PostToOwner(ID_ADDANOTATION);
}

void CImageAnoEditor::OnClear()
{
    // Clearing the selection and the preview before the owner is told keeps the editor empty.
    SelectItemByName({}, false);
    m_preview.Destroy();
    update();
    PostToOwner(ID_CLEARANOTATION);
}

CImageAnoEditor::PictureLoad CImageAnoEditor::LoadPicture(const std::string& path, CImageBuffer& picture)
{
    CImportProgressDlog::Request request;
    request.path = path;
    request.pattern = MakeImporterPattern();
    request.image = &picture;
    // DoModal blocks until the dialog ends; the dialog fills `picture` through the pointer in the
    // request.
    CImportProgressDlog dialog(this, IDD_IMPORT_PROGRESS, std::move(request));
    dialog.DoModal();
    if (dialog.IsLoaded())
        return PictureLoad::Loaded;
    // Cancel is kept apart from failure so that FillAnnotation can stay silent on a cancel.
    return dialog.IsCancelled() ? PictureLoad::Cancelled : PictureLoad::Failed;
}

bool CImageAnoEditor::FillAnnotation(CAnoItem& item)
{
    const std::string path = GetText();
    CImageBuffer picture;
    // The menu's add command comes here without the add button's check.
    const bool importable = !path.empty() && IsImportableImageFile(path);
    // A path that is empty or not importable counts as a failed load, without opening the dialog.
    switch (importable ? LoadPicture(path, picture) : PictureLoad::Failed) {
    case PictureLoad::Cancelled: return false;
    case PictureLoad::Loaded:
        // SetImage can still refuse a loaded picture; that falls through to the same message as a
        // failed load.
        if (item.SetImage(path, picture))
            return true;
        break;
    case PictureLoad::Failed: break;
    }
    AfxMessageBox(kUnsupportedImageMessage, MB_OK | MB_ICONEXCLAMATION, {}, this);
    return false;
}
