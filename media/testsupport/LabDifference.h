// Per-pixel CIEDE2000 between our matched picture and Little CMS's, both in one device space,
// measured in that space's Lab: how the tests compare matching with Little CMS. Header only,
// for test folders that link Little CMS.
#pragma once

#include "media/testsupport/DeltaE.h"

#include <cstddef>
#include <lcms2.h>
#include <vector>

namespace pvxtest {

// `ours` and `theirs` hold `pixels` pixels of `format` in the device space of `space`.
inline DeltaE CompareInLab(cmsHPROFILE space, cmsUInt32Number format, const void* ours, const void* theirs,
                           size_t pixels)
{
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    cmsHTRANSFORM toLab =
        cmsCreateTransform(space, format, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE);
    std::vector<cmsCIELab> a(pixels), b(pixels);
    cmsDoTransform(toLab, ours, a.data(), cmsUInt32Number(pixels));
    cmsDoTransform(toLab, theirs, b.data(), cmsUInt32Number(pixels));
    std::vector<double> d(pixels);
    for (size_t i = 0; i < pixels; ++i)
        d[i] = cmsCIE2000DeltaE(&a[i], &b[i], 1, 1, 1);
    cmsDeleteTransform(toLab);
    cmsCloseProfile(lab);
    return SummariseDeltaE(std::move(d));
}

} // namespace pvxtest
