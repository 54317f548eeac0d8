// Base of the objects a drawing context selects (pens, brushes, fonts, bitmaps, palettes,
// regions). An object is "created" once it holds a value; an uncreated object draws nothing.
#pragma once

class CGdiObject {
public:
    enum class Kind { Pen, Brush, Font, Bitmap, Palette, Region };

    explicit CGdiObject(Kind kind) : m_kind(kind) {}
    virtual ~CGdiObject() = default;
    CGdiObject(const CGdiObject&) = default;
    CGdiObject& operator=(const CGdiObject&) = default;

    Kind GetKind() const { return m_kind; }
    bool IsCreated() const { return m_created; }
    // Drops the value; the object may be created again.
    virtual void DeleteObject() { m_created = false; }

protected:
    void MarkCreated() { m_created = true; }

private:
    Kind m_kind;
    bool m_created = false;
};
