// The parts of VelostraPI's resource module, one source file each.
#pragma once

#include "platform/gui/Resources.h"

namespace pvx_res_vpi {
std::span<const MenuResource> Menus();
std::span<const AccelTableResource> Accelerators();
std::span<const ImageResource> Images();
std::span<const DialogResource> Dialogs();
} // namespace pvx_res_vpi
