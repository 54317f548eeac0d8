/*
 * Holds the installed colour matching in one atomic pointer; storing null removes it.
 */
#include "core/ColorMatching.h"

#include <atomic>

namespace {

std::atomic<CColorMatching*> g_matching{nullptr};

} // namespace

CColorMatching* GetColorMatching()
{
    return g_matching.load();
}

void SetColorMatching(CColorMatching* matching)
{
    g_matching.store(matching);
}
