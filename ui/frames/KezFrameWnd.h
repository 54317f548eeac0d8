// The base frame of the authoring window and of the image viewer: a framework frame whose menu
// bar is the flat menu bar of the controls. The caption, its buttons, the border and the system
// menu are the window manager's; the frame shows only its own title (no document name added).
#pragma once

#include "controls/menubar/MenuBar.h"
#include "platform/gui/FrameWnd.h"

#include <QMenu> // the menu bar keeps a guarded pointer to its open popup

class CKezFrameWnd : public CFrameWnd {
public:
    explicit CKezFrameWnd(QWidget* parent = nullptr);

    // Puts the menu bar in place of the frame's own and shows the menu resource.
    bool CreateMenuBar(UINT menuId);
    // The template's menu goes to the menu bar.
    bool LoadMenu(UINT menuId) override { return CreateMenuBar(menuId); }
    CMenuBar* GetMenuBar() const { return m_menuBar; }

    // The caption's icon, from an image resource; nothing happens when it does not exist.
    void SetCaptionIcon(UINT iconId);

private:
    // Owned by the frame once created (the frame deletes its menu widget).
    CMenuBar* m_menuBar = nullptr;
};
