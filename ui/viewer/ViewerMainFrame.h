// CViewerMainFrame: the image viewer's window: the flat menu bar (menu 130), the 12-button
// toolbar (10 in the reader, without save and print), a status bar with one pane (the picture's name, date and size), and its placement
// and bars kept in the settings ("ViewerFrame", "ViewerToolBar", "ViewerStatBar").
#pragma once

#include "controls/bars/StatusBarEx.h"
#include "core/ProgramProfile.h"
#include "platform/gui/Font.h"
#include "ui/frames/KezFrameWnd.h"

#include <vector>

class CToolBarEx;
class CView;

// The viewer's status bar: its texts in a 9-point font of its own; keys do not reach it.
class CViewerStatBar : public CStatusBarEx {
public:
    static constexpr UINT kStatusFaceString = 30; // "ＭＳ ゴシック"
    explicit CViewerStatBar(QWidget* parent = nullptr);
    void SetFrame(CFrameWnd* frame) { m_frame = frame; }
    CFrameWnd* GetFrame() const { return m_frame; }
    CFont& GetBarFont() { return m_font; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    CFont m_font;
    CFrameWnd* m_frame = nullptr;
};

class CViewerMainFrame : public CKezFrameWnd {
public:
    static constexpr UINT kMenuId = 130;
    static constexpr UINT kToolbarBitmap = 1019;
    static constexpr UINT kCaptionIcon = 4084;
    static constexpr UINT kSettingsSection = 7; // "Preference"
    static constexpr const char* kFrameSetting = "ViewerFrame";
    static constexpr const char* kToolBarSetting = "ViewerToolBar";
    static constexpr const char* kStatusBarSetting = "ViewerStatBar";
    static constexpr UINT kStatusPaneId = 32790;
    static constexpr int kStatusPaneWidth = 100;
    static const std::vector<UINT>& ToolbarButtons();
    // The reader's bar: close and the viewing buttons, without save and print.
    static const std::vector<UINT>& ReaderToolbarButtons();

    explicit CViewerMainFrame(QWidget* parent = nullptr, ProgramProfile profile = ProgramProfile::Authoring);
    ~CViewerMainFrame() override;

    // The view becomes the frame's client (id 0xE900) and its active view.
    void AttachView(CView* view);

    CToolBarEx* GetToolBar() const { return m_toolBar; }
    CViewerStatBar* GetStatusBarEx() const { return m_statusBar; }
    bool IsToolBarShown() const { return m_toolBarVisible != 0; }
    bool IsStatusBarShown() const { return m_statusBarVisible != 0; }
    ProgramProfile GetProfile() const { return m_profile; }

    // Writes the bar flags and the window rectangle to the settings.
    virtual void SaveFrameState();
    using CKezFrameWnd::CreateMenuBar;
    virtual bool CreateMenuBar();
    using CFrameWnd::CreateToolBar;
    virtual bool CreateToolBar();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void ShowBar(QWidget* bar, int& flag, bool show);

    CViewerStatBar* m_statusBar = nullptr;
    CToolBarEx* m_toolBar = nullptr;
    int m_toolBarVisible = 1;
    int m_statusBarVisible = 1;
    bool m_stateSaved = false;
    ProgramProfile m_profile;
};
