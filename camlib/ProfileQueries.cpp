// Profile queries: the ICC bytes of a built-in space or profile file, a profile file's
// description, and the platform's display profile.
#include "camlib/ColorMatching.h"
#include "camlib/PlaneFile.h"

#include "colorlib/VCMLDSC2.h"

#include <cstring>
#include <string>

namespace develib {
namespace {

// What DSCGetProfileSize last reported, so DSCGetProfileData never copies more than the
// caller was told to make room for.
struct ReportedSize {
    bool valid = false;
    int id = 0;
    std::string path;
    uint32_t size = 0;
};
ReportedSize g_reported;

// Opens the output side for the profile, hands its bytes to `use`, and closes the unit.
template <typename Use>
int WithProfileBytes(int id, const char* path, Use use)
{
    VCMParams block{};
    block.inputKind = VCM_SPACE_SRGB;
    block.outputKind = id == 27 ? 24 : id == 28 ? 17 : id;
    block.outputPath = path;
    block.option = 2;
    block.bitsPerSample = 8;
    block.rawSamples = 1;
    block.width = 100;
    block.extra1 = 10;
    int rc = VCMInit(&block);
    if (rc != VCM_OK)
        return ProfileResult(rc);
    uint32_t size = 0;
    void* bytes = nullptr;
    rc = VCMGetOutIccProfile(&size, &bytes, nullptr);
    int result = rc == VCM_OK ? DSC_OK : ProfileResult(rc);
    if (result == DSC_OK && (!bytes || size == 0))
        result = DSC_ERR_MATCHING;
    if (result == DSC_OK)
        result = use(size, bytes);
    const int end = ProfileResult(VCMEnd());
    return result != DSC_OK ? result : end;
}

std::string PathKey(int id, const char* path) { return id == 1 && path ? path : std::string(); }

} // namespace
} // namespace develib

using namespace develib;

DEVELIB2_API int DSCGetProfileSize(int id, const char* path, uint32_t* size)
{
    if (!size || (id == 1 && !path))
        return DSC_ERR_MATCHING;
    *size = 0;
    g_reported.valid = false;
    uint32_t found = 0;
    const int rc = WithProfileBytes(id, path, [&](uint32_t n, const void*) {
        found = n;
        return int(DSC_OK);
    });
    if (rc == DSC_OK) {
        *size = found;
        g_reported = ReportedSize{true, id, PathKey(id, path), found};
    }
    return rc;
}

DEVELIB2_API int DSCGetProfileData(int id, const char* path, void* buffer)
{
    if (!buffer || (id == 1 && !path))
        return DSC_ERR_MATCHING;
    if (!g_reported.valid || g_reported.id != id || g_reported.path != PathKey(id, path))
        return DSC_ERR_MATCHING;
    return WithProfileBytes(id, path, [&](uint32_t n, const void* bytes) {
        if (n != g_reported.size)
            return int(DSC_ERR_MATCHING);  // the profile changed since its size was asked
        std::memcpy(buffer, bytes, n);
        return int(DSC_OK);
    });
}

DEVELIB2_API int DSCGetICCProfileDescription(const char* path, char* out)
{
    if (!path || !out)
        return DSC_ERR_MATCHING;
    int rc = VICCInit(path);
    const char* text = nullptr;
    if (rc == VCM_OK)
        rc = VICCProfileDescription(&text);
    if (rc == VCM_OK)
        CopyText(out, 100, text ? text : "");
    VICCEnd();
    return ProfileResult(rc);
}
