// The main window of a document over QMainWindow: menu bar, toolbars and status panes
// built from resources with one action per command id, accelerators, and the command
// routing active view -> its document -> the template -> this frame -> the application.
// Menus are brought up to date when they open; toolbars and status panes on a short timer.
#pragma once

#include "platform/gui/AccelTable.h"
#include "platform/gui/WndBase.h"

#include <QList>
#include <QMainWindow>
#include <map>
#include <string>
#include <vector>

class CDocument;
class CView;
class QAction;
class QLabel;
class QMenu;
class QToolBar;
class QTimer;

class CFrameWnd : public CWndImpl<QMainWindow> {
public:
    explicit CFrameWnd(QWidget* parent = nullptr);
    ~CFrameWnd() override;

    CView* GetActiveView() const;
    void SetActiveView(CView* view);
    CDocument* GetActiveDocument() const;

    // The action of a command id, made on first use; menus and toolbars share it.
    QAction* GetCommandAction(UINT id);
    // Replaces the menu bar with the menu resource; false when it does not exist. Frames with a
    // menu bar of their own show the resource there.
    virtual bool LoadMenu(UINT menuId);
    // One top-level entry of a menu resource: a popup holding the deeper entries, or a
    // command (popup null) whose action carries the text.
    struct MenuEntry {
        QString text;
        UINT id = 0;
        QMenu* popup = nullptr;
    };
    // The top-level entries of the menu resource with this frame's actions; popups are
    // children of popupParent and brought up to date when they are about to show. Empty when
    // the resource does not exist. Menu bars of our own (controls) build on it too.
    std::vector<MenuEntry> BuildMenu(UINT menuId, QWidget* popupParent);
    bool LoadAccelTable(UINT accelId) { return m_accel.Load(this, accelId); }
    const CAccelTable& GetAccelTable() const { return m_accel; }
    // A toolbar from a strip of images (magenta transparent), one per button id in order;
    // ID_SEPARATOR makes a gap that takes no image.
    QToolBar* CreateToolBar(UINT toolbarId, UINT bitmapId, int imageWidth, int imageHeight,
                            const std::vector<UINT>& buttons);
    // The same into a toolbar made by the caller (a restyled one); the frame takes it. With
    // `images`, button i shows image images[i] of the strip (a bar that leaves images out).
    QToolBar* CreateToolBar(QToolBar* bar, UINT toolbarId, UINT bitmapId, int imageWidth, int imageHeight,
                            const std::vector<UINT>& buttons, const std::vector<int>& images = {});
    // Status panes with command ids (their enable handlers give the text); width 0 stretches.
    // They go into the frame's status bar (set one of your own with setStatusBar first).
    void CreateStatusPanes(const std::vector<std::pair<UINT, int>>& panes);
    QLabel* GetStatusPane(int index) const;
    int GetStatusPaneCount() const { return static_cast<int>(m_statusPanes.size()); }
    // The width the pane was created with (0: it stretches); -1 for a missing pane.
    int GetStatusPaneWidth(int index) const;
    void SetMessageText(const std::string& text);

    // The title shown: the frame title, or "document - frame title" when the document is
    // added to it.
    void SetFrameTitle(std::string title) { m_title = std::move(title); OnUpdateFrameTitle(); }
    void SetAddToTitle(bool add) { m_addToTitle = add; OnUpdateFrameTitle(); }
    virtual void OnUpdateFrameTitle();

    // Brings every toolbar action and status pane up to date (the timer calls it).
    void UpdateControlBars();
    // Brings the actions of one menu up to date (called when it is about to show). A menu that
    // holds ID_FILE_MRU_FILE1 shows the application's recent files there first: one entry per
    // file in its place, or the menu resource's greyed text while the list is empty.
    void UpdateMenu(QMenu* menu);

    bool OnCmdMsg(UINT id, int code, CCmdUI* ui) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Asked before the frame closes; the default asks the active document.
    virtual bool CanClose();

private:
    void UpdateAction(UINT id, QAction* action);
    void UpdateActions(const QList<QAction*>& actions);
    void FillRecentFileMenu(QMenu* menu);

    CView* m_activeView = nullptr;
    std::map<UINT, QAction*> m_actions;
    QString m_recentFilePlaceholder; // the menu resource's text of ID_FILE_MRU_FILE1
    std::vector<QToolBar*> m_toolbars;
    struct StatusPane {
        UINT id;
        QLabel* label;
        int width;
    };
    std::vector<StatusPane> m_statusPanes;
    CAccelTable m_accel;
    QTimer* m_idleTimer = nullptr;
    std::string m_title;
    bool m_addToTitle = true;
};
