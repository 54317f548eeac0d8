/*
 * Provides the CColorMatching implementation used by the authoring program. The on/off queries
 * read the current settings on every call, so a change made in the settings dialog applies at
 * once. MatchPictures builds an engine and matcher for one progress-dialog run. Each
 * input-matching object owns its own engine and matcher, built from a file's Exif data.
 * ColorMatchingScope installs the layer and puts back whatever was installed before it.
 */
#include "ui/color/ColorMatchingLayer.h"

#include "media/color/ColorEngine.h"
#include "media/color/ColorMatcher.h"
#include "media/color/ColorSettings.h"
#include "media/exif/ByteBlob.h"
#include "media/exif/ExifData.h"
#include "media/exif/ExifDisplay.h"
#include "ui/color/CMProgressDlog.h"
#include "ui/color/ColorMatchDlog.h"

namespace {

ColorSettings CurrentSettings()
{
    ColorSettings settings;
    GetColorSettings(settings);
    return settings;
}

// The engine is made with the matching: the first engine of the process starts the library.
class InputMatching : public CInputMatching {
public:
    InputMatching(const std::string& path, int fileType) : m_fileType(fileType), m_matcher(&m_engine)
    {
        CExifData exif;
        exif.ReadFile(path, fileType);
        m_cameraModel = GetExifModelText(exif, 0);
        // The profile passed to MatchInput on every Match comes from the file's Exif data, read
        // once when the object is made.
        m_profile.SetFromExif(exif);
    }

    void SetProgress(Progress progress, intptr_t user) override
    {
        m_matcher.SetEngineProgress(progress, user);
        // Both the engine's and the matcher's progress go to the same callback and user value.
        m_matcher.SetProgress(progress, user);
    }
    int Match(ImageType type, uint8_t* pixels, int width, int height, int stride) override
    {
        return m_matcher.MatchInput(m_profile, type, m_cameraModel, m_fileType, pixels, width, height, stride);
    }

private:
    int m_fileType;
    std::string m_cameraModel;
    CByteBlob m_profile;
    // m_engine is declared before m_matcher, so it is built before the matcher that is given its
    // address, and destroyed after it.
    CColorEngine m_engine;
    CColorMatcher m_matcher;
};

} // namespace

bool CColorMatchingLayer::IsInputMatchingOn() const
{
    return CurrentSettings().master != 0;
}

bool CColorMatchingLayer::IsDisplayMatchingOn() const
{
    const ColorSettings settings = CurrentSettings();
    return settings.master && settings.display;
}

bool CColorMatchingLayer::IsPrintMatchingOn() const
{
    const ColorSettings settings = CurrentSettings();
    return settings.master && settings.printer;
}

CColorMatching::Outcome CColorMatchingLayer::MatchPictures(QWidget* parent, CMPictureRecord* input,
                                                           CMPictureRecord* display, CMPictureRecord* printer)
{
    // The engine and matcher are declared before the dialog, so they outlive it, as the dialog
    // requires of the matcher.
    CColorEngine engine;
    CColorMatcher matcher(&engine);
    CCMProgressDlog dialog(parent, matcher, input, display, printer);
    // A failed step ends the dialog as a cancel does; it is told apart by the dialog.
    const int result = dialog.DoModal();
    // A failure takes precedence over the dialog's result; otherwise only IDOK counts as matched.
    if (dialog.HasFailed())
        return Outcome::Failed;
    return result == IDOK ? Outcome::Matched : Outcome::Cancelled;
}

std::unique_ptr<CInputMatching> CColorMatchingLayer::MakeInputMatching(const std::string& path, int fileType)
{
    return std::make_unique<InputMatching>(path, fileType);
}

bool CColorMatchingLayer::GetProfileBytes(const ProfileChoice& profile, CByteBlob& out)
{
    CColorEngine engine;
    // A temporary engine serves each call.
    return engine.GetProfileBytes(profile, out);
}

void CColorMatchingLayer::EditSettings(QWidget* parent)
{
    CColorMatchDlog dialog(parent);
    dialog.DoModal();
}

// The previous layer is captured before this one is installed, so nested scopes restore in reverse
// order.
ColorMatchingScope::ColorMatchingScope() : m_previous(GetColorMatching())
{
    SetColorMatching(&m_layer);
}

ColorMatchingScope::~ColorMatchingScope()
{
    SetColorMatching(m_previous);
}
