// Scope guards for painting code: each selects something into a drawing context and puts
// back what was there before when the scope ends, on every path (early returns, exceptions).
#pragma once

#include "platform/gui/DC.h"

#include <optional>

// Selects a pen, brush or bitmap and selects the previous one back.
class CSelectGdiObject {
public:
    CSelectGdiObject(CDC& dc, CGdiObject* object) : m_dc(dc), m_previous(dc.SelectObject(object)) {}
    ~CSelectGdiObject()
    {
        if (m_previous)
            m_dc.SelectObject(m_previous);
    }
    CSelectGdiObject(const CSelectGdiObject&) = delete;
    CSelectGdiObject& operator=(const CSelectGdiObject&) = delete;

private:
    CDC& m_dc;
    CGdiObject* m_previous;
};

// Selects a font and selects the previous one back.
class CSelectFont {
public:
    CSelectFont(CDC& dc, CFont* font) : m_dc(dc), m_previous(dc.SelectObject(font)) {}
    ~CSelectFont() { m_dc.SelectObject(m_previous); }
    CSelectFont(const CSelectFont&) = delete;
    CSelectFont& operator=(const CSelectFont&) = delete;

private:
    CDC& m_dc;
    CFont* m_previous;
};

// Combines a clip region (device pixels) into the context with the given mode; without a
// region it does nothing. Ends with the clip the context had before.
class CSelectClipRgn {
public:
    CSelectClipRgn(CDC& dc, const CRgn* region, int mode = RGN_COPY)
    {
        if (!region || !region->IsCreated())
            return;
        m_dc = &dc;
        m_previous = dc.GetClipRegion();
        dc.SelectClipRgn(region, mode);
    }
    ~CSelectClipRgn() { Restore(m_dc, m_previous); }
    CSelectClipRgn(const CSelectClipRgn&) = delete;
    CSelectClipRgn& operator=(const CSelectClipRgn&) = delete;

    static void Restore(CDC* dc, const std::optional<QRegion>& previous)
    {
        if (!dc)
            return;
        if (previous) {
            CRgn rgn;
            rgn.SetFromRegion(*previous);
            dc->SelectClipRgn(&rgn, RGN_COPY);
        } else {
            dc->SelectClipRgn(nullptr);
        }
    }

private:
    CDC* m_dc = nullptr;
    std::optional<QRegion> m_previous;
};

// Like CSelectGdiObject, but selects nothing into a context that records a saved page.
class CSafeSelectObject {
public:
    CSafeSelectObject(CDC* dc, CGdiObject* object)
    {
        if (!dc || dc->IsMetaFile() || !object)
            return;
        m_dc = dc;
        m_previous = dc->SelectObject(object);
    }
    ~CSafeSelectObject()
    {
        if (m_dc && m_previous)
            m_dc->SelectObject(m_previous);
    }
    bool IsSelected() const { return m_dc != nullptr; }
    CSafeSelectObject(const CSafeSelectObject&) = delete;
    CSafeSelectObject& operator=(const CSafeSelectObject&) = delete;

private:
    CDC* m_dc = nullptr;
    CGdiObject* m_previous = nullptr;
};

// Selects a palette only where the device has one (ours never do, so this is a no-op on
// screens, images and printers, and a saved page is never touched).
class CSafeSelectPalette {
public:
    CSafeSelectPalette(CDC* dc, CPalette* palette, bool forceBackground, bool realize)
    {
        if (!dc || dc->IsMetaFile() || !palette || !(dc->GetDeviceCaps(RASTERCAPS) & RC_PALETTE))
            return;
        m_dc = dc;
        m_previous = dc->SelectPalette(palette, forceBackground);
        if (realize)
            dc->RealizePalette();
    }
    ~CSafeSelectPalette()
    {
        if (m_dc)
            m_dc->SelectPalette(m_previous, false);
    }
    bool IsSelected() const { return m_dc != nullptr; }
    CSafeSelectPalette(const CSafeSelectPalette&) = delete;
    CSafeSelectPalette& operator=(const CSafeSelectPalette&) = delete;

private:
    CDC* m_dc = nullptr;
    CPalette* m_previous = nullptr;
};

// Selects a region given in logical units as clip region: the region is scaled by the
// mapping's factors and moved to the device position of the logical origin. An empty
// region selects nothing. Ends with the clip the context had before.
class CSafeClipRgn {
public:
    CSafeClipRgn(CDC& dc, const CRgn& logicalRegion, int mode = RGN_COPY);
    ~CSafeClipRgn() { CSelectClipRgn::Restore(m_dc, m_previous); }
    bool IsSelected() const { return m_dc != nullptr; }
    // The device-pixel copy that was selected.
    const CRgn& GetDeviceRegion() const { return m_deviceRegion; }
    CSafeClipRgn(const CSafeClipRgn&) = delete;
    CSafeClipRgn& operator=(const CSafeClipRgn&) = delete;

private:
    CDC* m_dc = nullptr;
    std::optional<QRegion> m_previous;
    CRgn m_deviceRegion;
};
