// What BMP.GIM, TIFF.GIM and PVX.GIM share: the name, extension and capability entry points,
// built on the data each importer supplies.
#pragma once

#include "plugins/ImagePlugin.h"

#include <cstddef>

namespace importsupport {

extern const char kFormatName[];
extern const ExtInfoRecord kExtensions[]; // with their dots (".BMP")
extern const size_t kExtensionCount;

} // namespace importsupport
