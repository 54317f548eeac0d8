// Resource ids of VelostraReader, as the system's code numbers them. The reader's module lies
// over VelostraPI's: what both programs show alike is found in VelostraPI's tables.
#pragma once

#include "platform/system/WinTypes.h"

struct ResourceModule;

// The registry key of the reader's settings.
constexpr UINT IDS_READER_REGISTRY_KEY = 10;
// The help page: resource type "HELP", id 256 (HTML, UTF-8).
inline constexpr const char* kHelpResourceType = "HELP";
constexpr UINT IDR_READER_HELP = 256;

// The reader's resource tables (VelostraPI's beneath them).
const ResourceModule* VelostraReaderResources();
