/*
 * Makes the base frame: its title gets no document name, and a single menu bar is created on first
 * use and then reloaded for each menu resource.
 */
#include "ui/frames/KezFrameWnd.h"

#include "platform/gui/Resources.h"

#include <QIcon>
#include <QPixmap>

CKezFrameWnd::CKezFrameWnd(QWidget* parent) : CFrameWnd(parent)
{
    SetAddToTitle(false);
}

bool CKezFrameWnd::CreateMenuBar(UINT menuId)
{
    if (!m_menuBar) {
        m_menuBar = new CMenuBar;
        m_menuBar->Create(this);
    }
    // When the resource fails to load, the menu bar is neither given borders nor shown.
    if (!m_menuBar->LoadMenu(menuId))
        return false;
    m_menuBar->SetBorders(4, 2, 4, 2);
    m_menuBar->show();
    return true;
}

void CKezFrameWnd::SetCaptionIcon(UINT iconId)
{
    const QImage image = LoadImageResource(iconId);
    if (!image.isNull())
        setWindowIcon(QIcon(QPixmap::fromImage(image)));
}
