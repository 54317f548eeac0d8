// CPVXDecoder: the object behind the host's image handle. It keeps the host's input record
// (the host keeps the bytes alive until it closes the image), the header read from them, and
// a load of the PVX.GIM importer from the installation for as long as it lives.
#pragma once

#include <optional>
#include <span>

#include "hostplugins/HostPluginApi.h"
#include "hostplugins/id_pvx/PvxMainImage.h"
#include "platform/system/Module.h"

class CPVXDecoder {
public:
    explicit CPVXDecoder(const IDP_InputInfo& input);
    ~CPVXDecoder();
    CPVXDecoder(const CPVXDecoder&) = delete;
    CPVXDecoder& operator=(const CPVXDecoder&) = delete;

    int32_t GetImageInfo(IDP_ImageInfo* info);
    int32_t GetPageInfo(int32_t page, IDP_PageInfo* info);
    int32_t PageDecode(int32_t page, IDP_DecodeRequest* request);

private:
    int32_t ReadHeader();
    std::span<const uint8_t> Bytes() const;

    IDP_InputInfo m_input;
    std::optional<PvxMainImageHeader> m_header;
    int32_t m_lastResult = kHostOk;
    HMODULE m_importer = nullptr;
};

// True when the name ends in "PVX", in any letter case.
bool IsPvxFileName(const char* name);
