/*
 * Turns the colour settings into a source and a destination profile for input, display or printer
 * matching, and runs the match through a CColorEngine under g_colorEngineLock. The settings are
 * copied once in the constructor, so later SetColorSettings calls do not reach an existing
 * matcher. Input matching prefers the image's embedded profile, then the camera's profile file.
 * Output matching takes the working space as source and a monitor profile or folder as
 * destination. Each match returns 1 when done or skipped and 0 when the engine is missing or
 * fails.
 */
#include "media/color/ColorMatcher.h"

#include "media/color/ColorSettings.h"
#include "media/util/HomeFolder.h"

CColorMatcher::CColorMatcher(CColorEngine* engine) : m_engine(engine)
{
    ColorSettings settings;
    GetColorSettings(settings);
    m_master = settings.master;
    m_display = settings.display;
    m_printer = settings.printer;
    m_workingSpace.SetKind(settings.colorSpaceKind);
    m_workingSpace.SetPath(settings.colorSpacePath);
    m_displayProfile = settings.displayProfilePath;
    m_printerProfile = settings.printerProfilePath;
}

void CColorMatcher::SetEngineProgress(ColorProgressProc progress, intptr_t user)
{
    if (m_engine)
        m_engine->SetProgress(progress, user);
}

int CColorMatcher::MatchInput(const CByteBlob& embedded, ImageType type, const std::string& cameraModel,
                              int fileKind, uint8_t* pixels, int width, int height, int stride)
{
    // The engine check comes before the switches: a null engine gives 0 even with master off.
    if (!m_engine)
        return 0;
    ProfileChoice source;
    if (embedded.IsSet()) {
        source.SetBytes(embedded);
    } else {
        const std::string camera = m_engine->GetCameraProfilePath(GetProfilesFolder(), cameraModel, fileKind);
        if (!camera.empty())
            source.SetPath(camera);
        else
            source.SetKind(ProfileChoice::kKindNone);
    }
    const ProfileChoice destination = m_workingSpace;
    // When master is off or the working space is an embedded kind, the matcher's own callback gets
    // 100 of 100 and 1 is returned without a library call.
    if (!m_master || ProfileChoice::IsEmbeddedKind(destination.GetKind())) {
        if (m_progress)
            m_progress(100, 100, m_user);
        return 1;
    }
    std::lock_guard lock(g_colorEngineLock);
    return m_engine->MatchColors(source, destination, type, pixels, width, height, stride) ? 1 : 0;
}

ProfileChoice CColorMatcher::OutputSource(const CByteBlob& embedded) const
{
    ProfileChoice source;
    source.SetKind(m_workingSpace.GetKind());
    // A working-space path wins. The image's bytes are used only for an embedded kind and only
    // when the image carries a profile; otherwise the kind alone is the source.
    if (m_workingSpace.HasPath())
        source.SetPath(m_workingSpace.GetPath());
    else if (ProfileChoice::IsEmbeddedKind(m_workingSpace.GetKind()) && embedded.IsSet())
        source.SetBytes(embedded);
    return source;
}

ProfileChoice CColorMatcher::OutputDestination(const std::string& profilePath) const
{
    ProfileChoice destination;
    // Called only after MatchOutput has checked m_engine. Printer and display paths both resolve
    // here, falling back to the MonitorProfiles folder and then to kind none.
    const std::string path = m_engine->GetMonitorProfilePath(GetProfilesFolder(), profilePath);
    if (!path.empty())
        destination.SetPath(path);
    else
        destination.SetKind(ProfileChoice::kKindNone);
    return destination;
}

int CColorMatcher::MatchForDisplay(const CByteBlob& embedded, ImageType type, uint8_t* pixels,
                                   int width, int height, int stride)
{
    return MatchOutput(false, embedded, type, pixels, width, height, stride);
}

int CColorMatcher::MatchForPrinter(const CByteBlob& embedded, ImageType type, uint8_t* pixels,
                                   int width, int height, int stride)
{
    return MatchOutput(true, embedded, type, pixels, width, height, stride);
}

int CColorMatcher::MatchOutput(bool printer, const CByteBlob& embedded, ImageType type,
                               uint8_t* pixels, int width, int height, int stride)
{
    // The switches are checked before the engine: with master 1 and display 0, display matching
    // returns 1 even without an engine.
    if (!m_master || !(printer ? m_printer : m_display))
        return 1;
    if (!m_engine)
        return 0;
    const ProfileChoice source = OutputSource(embedded);
    const ProfileChoice destination = OutputDestination(printer ? m_printerProfile : m_displayProfile);
    std::lock_guard lock(g_colorEngineLock);
    const bool ok = printer
                        ? m_engine->MatchPrinterColors(source, destination, type, pixels, width, height, stride)
                        : m_engine->MatchDisplayColors(source, destination, type, pixels, width, height, stride);
    return ok ? 1 : 0;
}
