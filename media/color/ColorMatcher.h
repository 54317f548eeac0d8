// CColorMatcher: decides from the colour settings, as they were when it was made, whether and
// between which profiles an image is matched for input, display or printing, and runs the
// matching through a CColorEngine while holding g_colorEngineLock.
#pragma once

#include "media/color/ColorEngine.h"

class CColorMatcher {
public:
    explicit CColorMatcher(CColorEngine* engine);

    void SetEngineProgress(ColorProgressProc progress, intptr_t user);
    // Reports a skipped input matching (100 of 100).
    void SetProgress(ColorProgressProc progress, intptr_t user) { m_progress = progress, m_user = user; }

    bool IsDisplayMatchingOn() const { return m_master && m_display; }
    bool IsPrintMatchingOn() const { return m_master && m_printer; }

    // 1 on success or when skipped, 0 on failure.
    int MatchInput(const CByteBlob& embedded, ImageType type, const std::string& cameraModel,
                   int fileKind, uint8_t* pixels, int width, int height, int stride);
    int MatchForDisplay(const CByteBlob& embedded, ImageType type, uint8_t* pixels, int width,
                        int height, int stride);
    int MatchForPrinter(const CByteBlob& embedded, ImageType type, uint8_t* pixels, int width,
                        int height, int stride);

private:
    int MatchOutput(bool printer, const CByteBlob& embedded, ImageType type, uint8_t* pixels,
                    int width, int height, int stride);
    ProfileChoice OutputSource(const CByteBlob& embedded) const;
    ProfileChoice OutputDestination(const std::string& profilePath) const;

    CColorEngine* m_engine;
    int32_t m_master = 0, m_display = 0, m_printer = 0;
    ProfileChoice m_workingSpace;
    std::string m_displayProfile, m_printerProfile;
    intptr_t m_user = 0;
    ColorProgressProc m_progress = nullptr;
};
