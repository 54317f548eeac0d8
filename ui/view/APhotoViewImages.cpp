// The view's pictures: loading a main picture, a second one beside it, the screen copy with
// its colour matching, turns, the undo of the picture steps, paste, copy and drops.
#include "ui/view/APhotoView.h"

#include "controls/statushelp/DibDataSource.h"
#include "core/AppSettings.h"
#include "core/ColorMatching.h"
#include "core/app/APhotoDoc.h"
#include "core/app/APhotoDocTemplate.h"
#include "core/format/APhotoContent.h"
#include "media/exif/ExifDisplay.h"
#include "media/image/DibConvert.h"
#include "media/image/ImageLimits.h"
#include "media/plugins/ExportBlocks.h"
#include "media/util/PathUtils.h"
#include "platform/gui/Clipboard.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/WaitCursor.h"
#include "ui/dialogs/ImportProgressDlog.h"
#include "ui/panes/APhotoCommentPane.h"
#include "ui/panes/APhotoImgPane.h"
#include "ui/panes/DroppedFiles.h"

#include <QImage>
#include <algorithm>
#include <cstring>

namespace {

constexpr UINT kUnsupportedSize = 6260; // "サポート範囲外の画像サイズです"
constexpr float kScreenDpi = 96.0f;
constexpr int kFullQuality = 100;

// A picture in the main picture's storage: file-mapped pages, 96 dpi, full quality.
bool CopyToMapping(const CImageBuffer& from, CImageBuffer& out)
{
    std::vector<RGBQUAD> palette(size_t(std::max(0, from.GetPaletteSize())));
    if (!palette.empty())
        from.GetPalette(palette.data(), int(palette.size()));
    if (!out.Create(kStorageMapping, from.GetSize(), from.GetImageType(), from.GetBottomUp(), nullptr,
                    palette.empty() ? nullptr : palette.data(), kScreenDpi, kScreenDpi, kFullQuality,
                    from.GetPacked()))
        return false;
    const size_t bytes = size_t(std::min(from.GetStride(), out.GetStride()));
    for (int y = 0; y < from.GetHeight(); ++y) {
        const uint8_t* source = from.GetRowPointer(y);
        uint8_t* target = out.GetRowPointer(y);
        if (!source || !target) {
            out.Free();
            return false;
        }
        std::memcpy(target, source, bytes);
    }
    return true;
}

// The 24-bit DIB of a clipboard picture.
bool DibFromImage(const QImage& image, CDib& out)
{
    if (image.isNull())
        return false;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    if (!out.Create(SIZE{rgb.width(), rgb.height()}, 24))
        return false;
    for (int y = 0; y < rgb.height(); ++y) {
        const uchar* source = rgb.constScanLine(y);
        uint8_t* target = out.GetRow(y);
        for (int x = 0; x < rgb.width(); ++x) {
            target[3 * x] = source[3 * x + 2];
            target[3 * x + 1] = source[3 * x + 1];
            target[3 * x + 2] = source[3 * x];
        }
    }
    return true;
}

} // namespace

// ---- which picture ------------------------------------------------------------------------

const CImageBuffer& CAPhotoView::GetMainImage() const
{
    return m_screenImage.IsValid() ? m_screenImage : Content().GetMainImage();
}

const CImageBuffer& CAPhotoView::GetDisplayImage() const
{
    return m_printImage.IsValid() ? m_printImage : GetMainImage();
}

void CAPhotoView::FreeImages()
{
    if (m_imgPane)
        m_imgPane->SetImage(nullptr, false);
    m_screenImage.Free();
    m_printImage.Free();
    m_screenBitmap.Destroy();
    ForgetMatchingFailures();
}

void CAPhotoView::ForgetMatchingFailures()
{
    m_inputMatchingFailed = false;
    m_displayMatchingFailed = false;
}

// ---- loading -------------------------------------------------------------------------------

bool CAPhotoView::LoadImageFile(const std::string& path, bool progress, CImageBuffer& out)
{
    return ImportImageWithProgress(this, path, out, true, !progress) == 1;
}

bool CAPhotoView::LoadPicture(const std::string& path, int32_t loadMode, CImageBuffer& out)
{
    return LoadImageFile(path, loadMode != 0, out);
}

bool CAPhotoView::MakeMainImage(CImageBuffer& loaded, CImageBuffer& out) const
{
    out.Free();
    if (loaded.GetImageType() != kImageTypeBgr24) {
        // Every other kind becomes 24-bit colour through its DIB form.
        CImageBuffer bgr;
        if (!ConvertImageToBgr24(loaded, bgr))
            return false;
        loaded.Free();
        loaded.Attach(bgr);
    }
    if (loaded.GetStorageMode() == kStorageMapping) {
        // The loaded picture is taken over as it is, without a copy of its pixels.
        out.Attach(loaded);
        out.SetResolution(kScreenDpi, kScreenDpi);
        out.SetQuality(kFullQuality);
        return out.IsValid() != FALSE;
    }
    return CopyToMapping(loaded, out);
}

bool CAPhotoView::OpenImage(const std::string& path, bool progress)
{
    CreatePanes(true);
    CImageBuffer loaded;
    if (!LoadImageFile(path, progress, loaded))
        return false;
    if (!IsImageSizeValid(loaded.GetWidth(), loaded.GetHeight())) {
        AfxMessageBox(kUnsupportedSize, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    CAPhotoContent& content = Content();
    content.GetMainImage().Free();
    content.GetExifData() = CExifData();
    FreeImages();
    m_rotation = 0;
    m_textStyle.m_expanded.clear();
    if (!MakeMainImage(loaded, content.GetMainImage()))
        return false;

    // What the source file tells about the picture: EXIF data, camera model, colour profile.
    const int fileType = GetImageFileType(path);
    content.SetFileType(fileType);
    content.SetModelText(std::string());
    CByteBlob profile;
    CExifData exif;
    if (exif.ReadFile(path, fileType) == 0) {
        content.SetModelText(GetExifModelText(exif, 0));
        profile.SetFromExif(exif);
        content.GetExifData() = std::move(exif);
    } else if (profile.SetFromExif(exif)) {
        // The profile is kept even when the EXIF part could not be read.
    }
    content.SetProfileBytes(profile);

    if (m_commentPane) {
        // A picture opened as the document is the user's to change.
        m_commentPane->SetOpenReadOnly(false);
        m_commentPane->SetReadOnly(false);
    }
    RefreshImages();
    EndUndo();
    return true;
}

bool CAPhotoView::AddParentImage(const std::string& path)
{
    CAPhotoContent& content = Content();
    CImageBuffer& current = content.GetMainImage();
    if (!current.IsValid() || !m_commentPane)
        return false;
    CImageBuffer loaded;
    if (!LoadImageFile(path, false, loaded))
        return false;
    if (!IsImageSizeValid(loaded.GetWidth(), loaded.GetHeight())) {
        AfxMessageBox(kUnsupportedSize, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    CImageBuffer added;
    if (!MakeMainImage(loaded, added))
        return false;

    const int w1 = current.GetWidth(), h1 = current.GetHeight();
    const int w2 = added.GetWidth(), h2 = added.GetHeight();
    int64_t a = std::max(w1, w2), h = std::max(h1, h2);
    int64_t total = 2 * a + a / 10;
    int64_t sw1 = w1, sh1 = h1, sw2 = w2, sh2 = h2;
    if (!IsImageSizeValid(total, h)) {
        // Both pictures shrink so that the pair fits the largest picture there may be.
        constexpr int64_t kLimit = 3840;
        sw1 = w1 * kLimit / total, sh1 = h1 * kLimit / total;
        sw2 = w2 * kLimit / total, sh2 = h2 * kLimit / total;
        a = std::max(sw1, sw2), h = std::max(sh1, sh2);
        total = 2 * a + a / 10;
    }
    const int64_t gap = a / 10;
    const RECT left{LONG((a - sw1) / 2), LONG((h - sh1) / 2), LONG((a - sw1) / 2 + sw1), LONG((h - sh1) / 2 + sh1)};
    const LONG rightX = LONG(a + gap + (a - sw2) / 2);
    const RECT right{rightX, LONG((h - sh2) / 2), LONG(rightX + sw2), LONG((h - sh2) / 2 + sh2)};
    if (!IsImageSizeValid(total, h) || left.IsEmpty() || right.IsEmpty()) {
        AfxMessageBox(kUnsupportedSize, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }

    CImageBuffer composed;
    if (!composed.Create(kStorageMapping, SIZE{LONG(total), LONG(h)}, current.GetImageType(), current.GetBottomUp(),
                         nullptr, nullptr, kScreenDpi, kScreenDpi, kFullQuality))
        return false;
    composed.Fill(255);
    auto place = [&composed](const CImageBuffer& picture, const RECT& at) {
        if (picture.GetWidth() == at.Width() && picture.GetHeight() == at.Height())
            return picture.CopyToRect(composed, at) != FALSE;
        CImageBuffer resized(picture);
        return resized.ResizeTo(SIZE{at.Width(), at.Height()}, kResampleAverage) && resized.CopyToRect(composed, at);
    };
    if (!place(current, left) || !place(added, right))
        return false;

    // The undo keeps the single picture and the areas on it.
    m_commentPane->SaveAreas(m_areasBefore);
    m_undoImage.Free();
    m_undoImage.Attach(current);
    current.Attach(composed);

    // The areas follow the first picture: scaled with it and moved to its place.
    m_commentPane->ScaleAreas(w1, int(sw1));
    m_commentPane->OffsetAreas(left.left, left.top);
    m_commentPane->SaveAreas(m_areasAfter);
    m_rotation = 0;
    ForgetMatchingFailures();
    RefreshImages();
    return true;
}

// ---- the screen picture --------------------------------------------------------------------

void CAPhotoView::MakeScreenImage()
{
    m_screenImage.Free();
    const CAPhotoContent& content = Content();
    CColorMatching* matching = GetColorMatching();
    // The reader matches no colours, whatever colour matching the process may have.
    if (IsReader() || !matching || !matching->IsInputMatchingOn() || !content.GetMainImage().IsValid() ||
        m_inputMatchingFailed)
        return;
    // Input matching works on a copy; a cancel or a failure leaves the picture unmatched.
    CImageBuffer work(content.GetMainImage());
    if (!work.IsValid())
        return;
    CMPictureRecord input;
    input.image = &work;
    input.source.SetBytes(content.GetProfileBytes());
    input.fileKind = content.GetFileType();
    input.cameraModel = content.GetModelText();
    const CColorMatching::Outcome outcome = matching->MatchPictures(this, &input, nullptr, nullptr);
    if (outcome == CColorMatching::Outcome::Matched)
        m_screenImage.Attach(work);
    m_inputMatchingFailed = outcome == CColorMatching::Outcome::Failed;
}

void CAPhotoView::MakeScreenBitmap()
{
    m_screenBitmap.Destroy();
    const CImageBuffer& image = GetMainImage();
    // The bitmap reads the picture's own pages; display matching and turns write into pages of
    // the bitmap's own, so the document's picture never takes their changes.
    if (!image.IsValid() || !CreateDibSharingImage(image, m_screenBitmap))
        return;
    CColorMatching* matching = GetColorMatching();
    // Display matching starts from the working colour space (from the picture's own profile
    // only when that space says so): it runs even where input matching from that profile failed.
    if (IsReader() || !matching || !matching->IsDisplayMatchingOn() || m_displayMatchingFailed)
        return;
    CMPictureRecord display;
    display.bitmap = &m_screenBitmap;
    display.source.SetBytes(Content().GetProfileBytes());
    m_displayMatchingFailed =
        matching->MatchPictures(this, nullptr, &display, nullptr) == CColorMatching::Outcome::Failed;
}

void CAPhotoView::RefreshImages()
{
    MakeScreenImage();
    MakeScreenBitmap();
    if (!m_imgPane || !m_commentPane)
        return;
    m_imgPane->SetImage(m_screenBitmap.IsValid() ? &m_screenBitmap : nullptr, true);
    m_commentPane->SetContentLoaded(true);
    m_imgPane->SetSingleArea(CAnoArea());
    m_imgPane->UpdateZoomBounds();
    m_imgPane->UpdateUI();
    OnCommentSelChanged();
}

// ---- turns, undo, paste, copy --------------------------------------------------------------

void CAPhotoView::OnRotate(bool right)
{
    if (!m_imgPane || !m_commentPane || !HasMainImage())
        return;
    CWaitCursor wait;
    const int degrees = right ? 90 : 270;
    m_rotation = (m_rotation + degrees) % 360;
    const CImageBuffer& shown = GetMainImage();
    m_commentPane->RotateAreas(degrees, shown.GetWidth(), shown.GetHeight());
    if (right)
        m_imgPane->RotateRight();
    else
        m_imgPane->RotateLeft();
    if (m_screenImage.IsValid())
        m_screenImage.Rotate(degrees);
    // The bitmap the pane shows was turned by the pane's picture control.
    Content().GetMainImage().Rotate(degrees);
    // An undo would put back an unturned picture with unturned areas.
    EndUndo();
    SetModified();
}

void CAPhotoView::EndUndo()
{
    m_undoImage.Free();
    m_areasBefore.clear();
    m_areasAfter.clear();
}

void CAPhotoView::CheckUndo()
{
    if (!m_undoImage.IsValid() || !m_commentPane)
        return;
    std::vector<CAnoArea> areas;
    m_commentPane->SaveAreas(areas);
    CAPhotoDoc* doc = GetPhotoDoc();
    const bool composed = !doc || doc->GetImageState() == 2;
    if (areas != (composed ? m_areasAfter : m_areasBefore))
        EndUndo();
}

void CAPhotoView::OnUndo()
{
    if (!m_undoImage.IsValid() || !m_commentPane)
        return;
    CheckUndo();
    if (!m_undoImage.IsValid())
        return;
    CAPhotoDoc* doc = GetPhotoDoc();
    const int current = doc ? doc->GetImageState() : 2;
    const int target = current == 1 ? 2 : 1;
    CImageBuffer& main = Content().GetMainImage();
    CImageBuffer swap;
    swap.Attach(main);
    main.Attach(m_undoImage);
    m_undoImage.Attach(swap);
    m_commentPane->RestoreAreas(target == 2 ? m_areasAfter : m_areasBefore);
    ForgetMatchingFailures();
    RefreshImages();
    if (doc)
        doc->SetImageState(target);
    // The picture differs from the one last saved: an exit or a close asks before it goes.
    SetModified();
}

void CAPhotoView::OnPaste()
{
    CWaitCursor wait;
    CDib dib;
    const QMimeData* data = GetClipboardMimeData();
    if (!data || !IsFormatAvailable(data, CF_DIB) || !DibFromImage(GetMimeImage(data), dib) ||
        !IsImageSizeValid(dib.GetSize().cx, dib.GetSize().cy)) {
        AfxMessageBox(kUnsupportedSize, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    CAPhotoDoc* doc = GetPhotoDoc();
    if (!doc || !doc->SaveModified() || !doc->OnNewDocument())
        return;
    CImageBuffer& main = Content().GetMainImage();
    main.Free();
    if (!main.Create(kStorageMapping, dib.GetSize(), kImageTypeBgr24, 1, dib.GetBits(), nullptr, kScreenDpi,
                     kScreenDpi, kFullQuality))
        return;
    EndUndo();
    m_rotation = 0;
    CreatePanes(false);
    ForgetMatchingFailures();
    RefreshImages();
    const std::string name = doc->GetDocTemplate() ? doc->GetDocTemplate()->GetDocString(CDocTemplate::docName)
                                                   : std::string();
    SetTitleText(name);
    doc->SetTitle(name);
    doc->SetReadOnly(false);
    doc->SetModifiedFlag(true);
    doc->SetImageState(1);
    SetReadOnly(false);
}

void CAPhotoView::OnCopy()
{
    if (!m_screenBitmap.IsValid())
        return;
    CWaitCursor wait;
    CDibDataSource source;
    const CAnoArea area = m_imgPane ? m_imgPane->GetFirstArea() : CAnoArea();
    if (area.GetRect().IsEmpty()) {
        source.CacheDib(m_screenBitmap);
    } else {
        // The part of the picture inside the area's bounds.
        const SIZE size = m_screenBitmap.GetSize();
        RECT cut = area.GetRect();
        cut.left = std::max<LONG>(cut.left, 0), cut.top = std::max<LONG>(cut.top, 0);
        cut.right = std::min<LONG>(cut.right, size.cx), cut.bottom = std::min<LONG>(cut.bottom, size.cy);
        CDib part;
        if (cut.IsEmpty() || !part.CreateFromRect(m_screenBitmap, RECT{0, 0, cut.Width(), cut.Height()}, cut))
            return;
        source.CacheDib(part);
    }
    source.SetClipboard();
}

// ---- drops ---------------------------------------------------------------------------------

void CAPhotoView::OnFileDropped()
{
    if (!m_imgPane)
        return;
    OpenDroppedFiles(CountDroppedFiles(m_imgPane->GetDropData()));
}

void CAPhotoView::OpenDroppedFiles(const DroppedFiles& files)
{
    const std::vector<std::string>& documents = files.documentNames;
    const std::vector<std::string>& images = files.imageNames;
    CAPhotoDoc* doc = GetPhotoDoc();
    auto* docTemplate = doc ? dynamic_cast<CAPhotoDocTemplate*>(doc->GetDocTemplate()) : nullptr;
    if (!docTemplate || (!documents.empty() && !images.empty()))
        return;
    // The reader opens one message document and nothing else.
    if (IsReader() && !images.empty())
        return;
    // Only the names that counted open, in the order they were dropped.
    if (documents.size() == 1 && images.empty()) {
        if (docTemplate->CanCloseDocument())
            docTemplate->OpenDocumentFile(documents.front());
    } else if (images.size() == 1 && documents.empty()) {
        if (doc->GetImageState() == 1)
            docTemplate->AddParentImageFile(images.front());
        else if (docTemplate->CanCloseDocument())
            docTemplate->OpenDocumentFile(images.front());
    } else if (images.size() == 2 && documents.empty()) {
        // The second picture joins the first only once the first opened.
        if (docTemplate->CanCloseDocument() && docTemplate->OpenDocumentFile(images.front()))
            docTemplate->AddParentImageFile(images.back());
    }
}
