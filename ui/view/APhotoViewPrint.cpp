// The view's printing: the pages of the print layout on the printer, in the print preview and
// in a saved page; the printer-matched copy of the picture while a job runs.
#include "ui/view/APhotoView.h"

#include "core/ColorMatching.h"
#include "core/app/APhotoDoc.h"
#include "core/format/APhotoContent.h"
#include "platform/gui/CommandIds.h"
#include "platform/gui/DC.h"
#include "ui/panes/APhotoCommentPane.h"
#include "ui/panes/APhotoTree.h"
#include "ui/print/APhotoPrintDlog.h"
#include "ui/print/PrintScreenSave.h"

AnoPrintDocument CAPhotoView::MakePrintDocument()
{
    m_printEntries.clear();
    if (m_commentPane)
        m_commentPane->GetTree()->StoreItems(m_printEntries);
    AnoPrintDocument document;
    document.picture = &GetDisplayImage();
    document.entries = &m_printEntries;
    document.title = GetTitleText();
    document.multiColor = true;
    return document;
}

bool CAPhotoView::OnPreparePrinting(CPrintInfo*)
{
    m_printImage.Free();
    CColorMatching* matching = GetColorMatching();
    if (IsReader() || !matching || !matching->IsPrintMatchingOn())
        return true;
    // The printer's copy of the picture; a cancel ends the print job before it starts.
    CImageBuffer work(GetMainImage());
    if (!work.IsValid())
        return false;
    CMPictureRecord printer;
    printer.image = &work;
    printer.source.SetBytes(Content().GetProfileBytes());
    if (matching->MatchPictures(this, nullptr, nullptr, &printer) != CColorMatching::Outcome::Matched)
        return false;
    m_printImage.Attach(work);
    return true;
}

void CAPhotoView::OnBeginPrinting(CDC* dc, CPrintInfo* info)
{
    m_pages.SetDocument(MakePrintDocument());
    const int pages = m_pages.BeginPrinting(*dc, m_textStyle);
    if (info)
        info->SetMaxPage(UINT(pages));
}

void CAPhotoView::OnPrepareDC(CDC* dc, CPrintInfo* info)
{
    CView::OnPrepareDC(dc, info);
    if (dc && dc->IsPrinting() && info)
        m_currentPage = int(info->m_nCurPage);
}

void CAPhotoView::OnEndPrinting(CDC*, CPrintInfo*)
{
    m_pages.EndPrinting();
    m_printImage.Free();
    // The pagination took the printer's resolution into the style; between jobs it is the
    // screen's again, so nothing measured with the style later grows with the printer.
    m_textStyle.m_size = CAnoTextStyle::kBaseSize;
}

void CAPhotoView::OnDraw(CDC* dc)
{
    // The panes paint the screen; pages are drawn only for printing.
    if (dc && dc->IsPrinting())
        m_pages.DrawPage(*dc, m_currentPage);
}

int CAPhotoView::RunPrintDialog(bool saveMode, int& page)
{
    MakePrintDocument();
    // The status refresh rests while the font and printer questions are open.
    QPointer<QWidget> notify = GetNotifyWnd() ? GetNotifyWnd()->GetWidget() : nullptr;
    auto pause = [notify, resume = false](bool paused) mutable {
        CWndBase* window = notify ? CWndBase::FromWidget(notify.data()) : nullptr;
        if (!window)
            return;
        if (paused) {
            resume = window->HasTimer(kStatusTimer);
            window->KillTimer(kStatusTimer);
        } else if (resume) {
            window->SetTimer(kStatusTimer, kStatusPeriodMs);
        }
    };
    CAPhotoPrintDlog dialog(this, m_textStyle, m_printEntries, pause, saveMode, this);
    const int result = dialog.DoModal();
    page = dialog.GetCurrentPage();
    return result;
}

void CAPhotoView::OnPrintDialog()
{
    int page = 1;
    if (RunPrintDialog(false, page) != IDOK)
        return;
    if (CWndBase* target = GetNotifyWnd())
        target->PostMessage(WM_COMMAND, ID_FILE_PRINT, 0);
}

void CAPhotoView::OnSavePrintScreen()
{
    int page = 1;
    if (RunPrintDialog(true, page) != IDOK)
        return;
    // The pages of a picture opened as the document go beside the picture.
    const CAPhotoDoc* doc = GetPhotoDoc();
    const std::string path = !doc ? std::string() : !doc->GetPathName().empty() ? doc->GetPathName() : doc->GetPicturePath();
    SavePrintScreen(this, MakePrintDocument(), m_textStyle, page, path);
}
