/*
 * Implements the object behind ID_PVX's image handle. The first info or decode call reads the
 * main-image header from the host's bytes and caches it, and later calls reuse it. PageDecode
 * turns the main image into a DIB; on failure it shows the host a no-memory or damaged message and
 * returns kHostErrBadDocument. The importer found beside the plug-in is loaded by the constructor,
 * only held, and freed by the destructor.
 */
#include "hostplugins/id_pvx/PvxDecoder.h"

#include <cctype>
#include <cstring>

#include "hostplugins/common/HostMessage.h"
#include "hostplugins/id_pvx/IdPvxStrings.h"
#include "platform/system/ProgramPath.h"

namespace {

// The importer of the installation, beside this plug-in; loaded only to be held.
std::string ImporterPath()
{
    static const int anchor = 0;
    const std::string folder = GetModuleFolder(&anchor);
    // An unknown module folder yields an empty path, so the constructor does not try a load.
    return folder.empty() ? std::string() : folder + "/Importer/PVX.GIM";
}

} // namespace

bool IsPvxFileName(const char* name)
{
    if (!name)
        return false;
    const size_t n = std::strlen(name);
    // Only the last three characters are checked, so "photo.pvx", "PVX" and "apvx" all pass. Names
    // shorter than three characters fail.
    if (n < 3)
        return false;
    const char* tail = name + n - 3;
    // The cast to unsigned char keeps toupper defined for bytes above 0x7F, such as UTF-8 lead
    // bytes.
    return std::toupper(static_cast<unsigned char>(tail[0])) == 'P' &&
           std::toupper(static_cast<unsigned char>(tail[1])) == 'V' &&
           std::toupper(static_cast<unsigned char>(tail[2])) == 'X';
}

CPVXDecoder::CPVXDecoder(const IDP_InputInfo& input) : m_input(input)
{
    const std::string path = ImporterPath();
    if (!path.empty())
        m_importer = LoadModule(path); // a failed load changes nothing
}

CPVXDecoder::~CPVXDecoder()
{
    if (m_importer)
        FreeModule(m_importer);
}

std::span<const uint8_t> CPVXDecoder::Bytes() const
{
    if (!m_input.data)
        return {};
    return {m_input.data, static_cast<size_t>(IdpInputSize(m_input))};
}

int32_t CPVXDecoder::ReadHeader()
{
    // A cached header returns at once. A failed read leaves m_header empty, so every later call
    // reads again and gets the same result.
    if (m_header)
        return kHostOk;
    if (!IsPvxFileName(m_input.fileName))
        return m_lastResult = kHostErrNotHandled;
    // Bytes() is empty when the host gave no data, and the header read then fails as a damaged
    // document.
    m_header = ReadPvxMainImageHeader(Bytes());
    return m_lastResult = m_header ? kHostOk : kHostErrBadDocument;
}

int32_t CPVXDecoder::GetImageInfo(IDP_ImageInfo* info)
{
    const int32_t rc = ReadHeader();
    if (rc != kHostOk)
        return rc;
    if (info) {
        // What PageDecode hands out: always 24-bit, whatever the description stored.
        *info = IDP_ImageInfo{0, HostFormatCode("PVX"), m_header->width, m_header->height, 8, 3, 1};
    }
    return kHostOk;
}

int32_t CPVXDecoder::GetPageInfo(int32_t page, IDP_PageInfo* info)
{
    if (page != 0)
        return kHostErrBadPage;
    const int32_t rc = ReadHeader();
    if (rc != kHostOk)
        return rc;
    if (info)
        *info = IDP_PageInfo{0, m_header->width, m_header->height, 8, 3};
    return kHostOk;
}

int32_t CPVXDecoder::PageDecode(int32_t page, IDP_DecodeRequest* request)
{
    if (page != 0)
        return kHostErrBadPage;
    const int32_t rc = ReadHeader();
    if (rc != kHostOk)
        return rc;
    if (!request)
        return kHostErrBadDocument;
    HGLOBAL picture = nullptr;
    // The topDown request is passed through, so the DIB gets a negative height when the host asks
    // for top-down rows.
    switch (DecodePvxMainImage(Bytes(), *m_header, request->topDown != 0, &picture)) {
    case PvxDecodeResult::Ok:
        request->picture = picture;
        request->status = 0;
        return kHostOk;
    case PvxDecodeResult::NoMemory:
        // Running out of memory is reported to the user, yet the host sees the same code as for
        // damage.
        ShowHostMessage(IdPvxStrings(), kIdpStringNoMemory, kIdpStringCaption);
        return kHostErrBadDocument;
    case PvxDecodeResult::Damaged:
        // A damaged document falls out of the switch to the message below.
        break;
    }
    ShowHostMessage(IdPvxStrings(), kIdpStringDamaged, kIdpStringCaption);
    return kHostErrBadDocument;
}
