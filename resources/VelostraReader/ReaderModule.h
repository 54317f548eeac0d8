// The parts of VelostraReader's resource module, one source file each.
#pragma once

#include "platform/gui/Resources.h"

namespace pvx_res_reader {
std::span<const StringResource> Strings();
std::span<const MenuResource> Menus();
std::span<const AccelTableResource> Accelerators();
} // namespace pvx_res_reader
