/*
 * Colour-matches up to three picture records on a worker job behind a progress dialog. The
 * constructor routes the job to Run and registers the engine's progress callback with the dialog
 * as its user value. Run matches the input first, then display and printer copies that start from
 * the matched input copy. Each step works on a Work copy and marks it matched. OnJobEnded clears
 * the callbacks and hands the copies to their records only when no cancel or failure set the
 * cancel flag.
 */
#include "ui/color/CMProgressDlog.h"

#include "platform/gui/MessageBox.h"

namespace {

constexpr UINT kMatchingFailedString = 6256;

enum Step { kStepInput, kStepDisplay, kStepPrinter };

} // namespace

CCMProgressDlog::CCMProgressDlog(QWidget* parent, CColorMatcher& matcher, CMPictureRecord* input,
                                 CMPictureRecord* display, CMPictureRecord* printer)
    : CProgressDlog(IDD_CM_PROGRESS, [this](CProgressDlog&, CWorkerJob&) { Run(); }, parent), m_matcher(matcher)
{
    m_input.record = input;
    m_display.record = display;
    m_printer.record = printer;
    // The dialog's address is the callback's user value; Progress casts it back, so the
    // registration must be cleared before the dialog goes away.
    m_matcher.SetEngineProgress(&Progress, reinterpret_cast<intptr_t>(this));
}

CCMProgressDlog::~CCMProgressDlog()
{
    // The worker is stopped and joined before the callbacks are cleared, so no callback can still
    // be running against this dialog once it is destroyed.
    GetJob().Cancel();
    GetJob().Join();
    m_matcher.SetEngineProgress(nullptr, 0);
    m_matcher.SetProgress(nullptr, 0);
}

bool CCMProgressDlog::OnInitDialog()
{
    CProgressDlog::OnInitDialog();
    // A skipped step reports through the matcher's own callback without a dialog: it moves nothing.
    m_matcher.SetProgress(&Progress, 0);
    return true;
}

int32_t CCMProgressDlog::Progress(int32_t done, int32_t total, intptr_t user)
{
    auto* dialog = reinterpret_cast<CCMProgressDlog*>(user);
    if (!dialog)
        return 0;
    // A fifth of the total is added to both ends, so the bar never starts empty. With done 50 of
    // total 100, extra is 20 and the bar shows 70 of 120; at done 0 it shows 20 of 120. The sums
    // are made in 64 bits and clamped to INT32_MAX, and negative inputs count as 0.
    const int64_t extra = std::max<int32_t>(0, total) / 5;
    dialog->SetBar(static_cast<int>(std::min<int64_t>(std::max<int32_t>(0, done) + extra, INT32_MAX)),
                   static_cast<int>(std::min<int64_t>(std::max<int32_t>(0, total) + extra, INT32_MAX)), done > 0);
    dialog->AllowCancel();
    // A non-zero return asks the engine to stop once the user has cancelled.
    return dialog->IsCancelled() ? 1 : 0;
}

bool CCMProgressDlog::Prepare(Work& work)
{
    CMPictureRecord& target = *work.record;
    work.useImage = target.image != nullptr;
    // The display and printer pictures start as copies of the matched input picture, of their
    // own kind; without an input record they are matched as they are.
    const bool fromInput = &work != &m_input && m_input.record;
    if (work.useImage) {
        // A copy only starts from the input copy of its own container kind. For example, a bitmap
        // record whose input copy was an image gets a null source here and fails.
        const CImageBuffer* from = fromInput ? (m_input.useImage ? m_input.image.get() : nullptr) : target.image;
        if (!from || !from->IsValid())
            return false;
        work.image = std::make_unique<CImageBuffer>(*from);
        return work.image->IsValid();
    }
    // The bitmap branch is the mirror case: it reads the input's bitmap copy only when the input
    // did not use an image.
    const CDib* from = fromInput ? (m_input.useImage ? nullptr : &m_input.bitmap) : target.bitmap;
    if (!from || !from->IsValid())
        return false;
    work.bitmap = *from;
    return work.bitmap.IsValid();
}

bool CCMProgressDlog::Match(Work& work, int step)
{
    if (!Prepare(work))
        return false;
    const CMPictureRecord& r = *work.record;
    ImageType type;
    uint8_t* pixels;
    int width, height, stride;
    // The same geometry is read from whichever container Prepare filled, so one call per step
    // serves both kinds.
    if (work.useImage) {
        type = work.image->GetImageType();
        pixels = work.image->GetBits();
        width = work.image->GetWidth();
        height = work.image->GetHeight();
        stride = work.image->GetStride();
    } else {
        type = work.bitmap.GetImageType();
        pixels = work.bitmap.GetBits();
        width = work.bitmap.GetSize().cx;
        height = work.bitmap.GetSize().cy;
        stride = work.bitmap.GetStride();
    }
    if (!pixels)
        return false;
    const CByteBlob& own = r.source.GetBytes();
    int ok = 0;
    switch (step) {
    case kStepInput:
        ok = m_matcher.MatchInput(own, type, r.cameraModel, r.fileKind, pixels, width, height, stride);
        break;
    case kStepDisplay:
        ok = m_matcher.MatchForDisplay(own, type, pixels, width, height, stride);
        break;
    // Only the printer step reaches the default case.
    default:
        ok = m_matcher.MatchForPrinter(own, type, pixels, width, height, stride);
        break;
    }
    // A step whose call succeeded but that was cancelled meanwhile is not marked, so it is never
    // handed over.
    work.matched = ok != 0 && !IsCancelled();
    return work.matched;
}

void CCMProgressDlog::Fail()
{
    // The first to set the cancel flag reports; a cancel by the user is no failure.
    if (CancelIfClear())
        m_failed = true;
}

void CCMProgressDlog::Run()
{
    // The order is needed: the display and printer steps copy the matched input copy, which exists
    // only after this step. The first failing step stops the run.
    if (m_input.record && !Match(m_input, kStepInput))
        return Fail();
    // A step switched off in the settings stays unmatched, and its record keeps its picture.
    if (m_display.record && m_matcher.IsDisplayMatchingOn() && !Match(m_display, kStepDisplay))
        return Fail();
    if (m_printer.record && m_matcher.IsPrintMatchingOn() && !Match(m_printer, kStepPrinter))
        return Fail();
}

void CCMProgressDlog::OnJobEnded()
{
    // The job is over, so the engine must no longer reach this dialog through its callbacks.
    m_matcher.SetEngineProgress(nullptr, 0);
    m_matcher.SetProgress(nullptr, 0);
    if (m_failed)
        AfxMessageBox(kMatchingFailedString, MB_OK, {}, this);
    // Failures set the cancel flag too, so both a cancel and a failure return here with every
    // record untouched.
    if (IsCancelled())
        return;
    for (Work* work : {&m_input, &m_display, &m_printer}) {
        if (!work->matched)
            continue;
        // An image copy is attached to the record's image, and a bitmap copy is moved into the
        // record's bitmap.
        if (work->useImage)
            work->record->image->Attach(*work->image);
        else
            *work->record->bitmap = std::move(work->bitmap);
    }
}
