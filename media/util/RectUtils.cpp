/*
 * Scales and centres rectangles. ShrinkRectToFit and StretchRectToFit both call FitRect, which
 * measures normalized copies in 64 bits and picks the axis that limits the scale. It builds the
 * result from the target's original left and top corner, so direction signs keep a mirrored target
 * mirrored. CenterRect uses only the outer rectangle's size.
 */
#include "media/util/RectUtils.h"

#include <cstdint>

namespace {

RECT Normalized(RECT r)
{
    r.Normalize();
    return r;
}

RECT FitRect(const RECT& target, const RECT& source, int minExtent, bool shrinkOnly)
{
    const RECT t = Normalized(target);
    const RECT s = Normalized(source);
    const int64_t tw = t.Width(), th = t.Height(), sw = s.Width(), sh = s.Height();
    // A zero source height with a non-zero width takes the last branch, where nh is 0 and
    // minExtent then replaces it.
    if (tw == 0 || th == 0 || sw == 0)
        return RECT{};
    // Signs that carry a mirrored target's orientation into the result.
    const int xDir = target.right < target.left ? -1 : 1;
    const int yDir = target.bottom < target.top ? -1 : 1;
    RECT out;
    // Only for shrinking: a source that fits in both directions keeps its own size and is just
    // centred.
    if (shrinkOnly && sw <= tw && sh <= th) {
        out = RECT{target.left, target.top, static_cast<LONG>(target.left + xDir * sw),
                   static_cast<LONG>(target.top + yDir * sh)};
        out.Offset(static_cast<LONG>(xDir * ((tw - sw) / 2)), static_cast<LONG>(yDir * ((th - sh) / 2)));
    } else if (sh != 0 && static_cast<double>(sw) / sh < static_cast<double>(tw) / th) {
        const int64_t nw = th * sw / sh;
        out = RECT{target.left, target.top, static_cast<LONG>(target.left + xDir * nw), target.bottom};
        out.Offset(static_cast<LONG>(xDir * ((tw - nw) / 2)), 0);
    } else {
        const int64_t nh = tw * sh / sw;
        out = RECT{target.left, target.top, target.right, static_cast<LONG>(target.top + yDir * nh)};
        out.Offset(0, static_cast<LONG>(yDir * ((th - nh) / 2)));
    }
    // Integer scaling can truncate one extent to 0; it becomes minExtent, measured from left or
    // top.
    if (out.right == out.left && out.bottom != out.top)
        out.right = out.left + minExtent;
    else if (out.bottom == out.top && out.right != out.left)
        out.bottom = out.top + minExtent;
    return out;
}

} // namespace

RECT ShrinkRectToFit(const RECT& target, const RECT& source, int minExtent)
{
    return FitRect(target, source, minExtent, true);
}

RECT StretchRectToFit(const RECT& target, const RECT& source, int minExtent)
{
    return FitRect(target, source, minExtent, false);
}

RECT CenterRect(const RECT& outer, const RECT& inner)
{
    RECT out = inner;
    // The offset is relative to inner's own position; outer's position does not enter the result.
    out.Offset((outer.Width() - inner.Width()) / 2, (outer.Height() - inner.Height()) / 2);
    return out;
}
