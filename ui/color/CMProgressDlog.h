// CCMProgressDlog: colour matching of up to three pictures under a progress dialog: input
// matching of the input picture, then copies of it matched for the display and for the
// printer, as the colour settings ask. Everything is matched on copies and handed over only
// when every step succeeded: a cancel or a failure leaves every picture as it was.
#pragma once

#include "core/ColorMatching.h"
#include "media/color/ColorMatcher.h"
#include "ui/dialogs/ProgressDlog.h"

#include <memory>

constexpr UINT IDD_CM_PROGRESS = 912;

class CCMProgressDlog : public CProgressDlog {
public:
    // Records may be null. The matcher must outlive the dialog.
    CCMProgressDlog(QWidget* parent, CColorMatcher& matcher, CMPictureRecord* input, CMPictureRecord* display,
                    CMPictureRecord* printer);
    ~CCMProgressDlog() override;

    // True when a step failed without a cancel (message 6256 was shown after the dialog closed).
    bool HasFailed() const { return m_failed; }

protected:
    bool OnInitDialog() override;
    void OnJobEnded() override;

private:
    // A record's picture as the job works on it.
    struct Work {
        CMPictureRecord* record = nullptr;
        std::unique_ptr<CImageBuffer> image;
        CDib bitmap;
        bool useImage = false;
        bool matched = false;
    };

    static int32_t Progress(int32_t done, int32_t total, intptr_t user);
    void Run();
    bool Match(Work& work, int step);
    // Copies the input picture (or, without one, the record's own) into the work copy.
    bool Prepare(Work& work);
    void Fail();

    CColorMatcher& m_matcher;
    Work m_input, m_display, m_printer;
    bool m_failed = false;
};
