// The items of the menu bar: an abstract item with its state flags, rectangle and size, and the
// menu button, one top-level entry of the menu (a popup, or a command sent straight away).
#pragma once

#include "platform/system/WinTypes.h"

#include <QPointer>
#include <QString>

class CDC;
class CMenuBar;
class QMenu;
class QWidget;

class CMenuBarItem {
public:
    enum Flag : DWORD {
        kVisible = 0x01,
        kHidden = 0x02,
        kPressed = 0x04,
        kHot = 0x08,
        kWrap = 0x10, // the item starts a new row
        kDisabled = 0x20,
    };

    CMenuBarItem() = default;
    virtual ~CMenuBarItem() = default;
    CMenuBarItem(const CMenuBarItem&) = delete;
    CMenuBarItem& operator=(const CMenuBarItem&) = delete;

    // Paints the item in its rectangle with the context's font and text colour.
    virtual void Draw(CDC& dc) = 0;
    // Places the item with its top left at (x, y).
    virtual void Layout(int x, int y, bool horizontal);
    // Opens what the item offers; true when a popup is now open (the bar learns that it
    // closed from the popup itself), false when the item acted at once.
    virtual bool TrackPopup(CMenuBar* bar, QWidget* topLevelParent) = 0;

    bool Has(Flag flag) const { return (m_flags & flag) != 0; }
    void Set(Flag flag, bool on);
    // Hidden and disabled items are skipped by the keyboard.
    bool IsSelectable() const { return !Has(kHidden) && !Has(kDisabled); }

    RECT m_rect{};
    SIZE m_size{};

protected:
    DWORD m_flags = kVisible;
};

// One top-level entry: its text with the mnemonic after "&", and either a popup or a command.
class CMenuBarButton : public CMenuBarItem {
public:
    // commandId is ignored when there is a popup (it is then -1, as the platform reports it).
    CMenuBarButton(const QString& text, QMenu* popup, UINT commandId, int index, SIZE size);

    void Draw(CDC& dc) override;
    bool TrackPopup(CMenuBar* bar, QWidget* topLevelParent) override;

    const QString& GetText() const { return m_text; }
    QMenu* GetPopup() const { return m_popup; }
    // -1 for an entry with a popup.
    int GetCommandId() const { return m_commandId; }
    int GetIndex() const { return m_index; }
    // The upper-case mnemonic character, or a null character when the text has none.
    QChar GetMnemonic() const;

    // Width of the button for a text of this width.
    static int WidthForText(int textWidth) { return textWidth + 10; }
    // The text as shown, without the mnemonic marks.
    static QString StripMnemonic(const QString& text);

private:
    QString m_text;
    QPointer<QMenu> m_popup;
    int m_commandId;
    int m_index;
};
