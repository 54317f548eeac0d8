// The frame of a message document: menu bar, flat toolbar, status bar with the hover help and
// the read-only marker, refreshed by a 300 ms timer, and its placement and bars kept in the
// settings between runs.
#pragma once

#include "ui/frames/KezFrameWnd.h"

#include <memory>
#include <vector>

class CStatusBarEx;
class CStatusBarHelp;
class CToolBarEx;
class CView;

class CAnoMainFrame : public CKezFrameWnd {
public:
    // The settings (section "Preference"): the window rectangle and whether the bars show.
    static constexpr UINT kSettingsSection = 7;
    static constexpr UINT kFrameRectName = 6; // "AnoFrame"
    static constexpr const char* kToolBarSetting = "AnoToolBar";
    static constexpr const char* kStatusBarSetting = "AnoStatBar";
    // Status panes: the picture size (or the hover help), an empty one, the read-only marker.
    static constexpr UINT kSizePaneId = 32790;
    static constexpr UINT kEmptyPaneId = 32852;
    static constexpr int kEmptyPaneWidth = 24;
    static constexpr UINT kReadOnlyText = 6253; // "読み込み専用"
    // The status refresh.
    static constexpr UINT kStatusTimer = 1;
    static constexpr UINT kStatusPeriodMs = 300;
    static constexpr UINT kMenuId = 129;
    static constexpr UINT kToolbarBitmap = 179;
    static constexpr UINT kCaptionIcon = 4083;
    static const std::vector<UINT>& ToolbarButtons();

    explicit CAnoMainFrame(QWidget* parent = nullptr);
    ~CAnoMainFrame() override;

    // The document's view becomes the frame's client (id 0xE900) and its active view.
    void AttachView(CView* view);
    CView* GetView() const { return m_view; }

    CToolBarEx* GetToolBar() const { return m_toolBar; }
    CStatusBarEx* GetStatusBarEx() const { return m_statusBar; }
    CStatusBarHelp* GetStatusHelp() const { return m_help.get(); }

    // Writes the window rectangle and the bar flags to the settings.
    void SaveFrameState();
    // The status refresh of the timer: hover help, the empty pane, the read-only marker.
    void RefreshStatus();
    // The status line of a command's prompt in the first pane while the pointer rests on its
    // toolbar button or menu item.
    void ShowPrompt(UINT id);

protected:
    void closeEvent(QCloseEvent* event) override;
    void OnTimer(UINT id) override;

private:
    void ShowBar(QWidget* bar, int& flag, bool show);
    bool IsDocumentReadOnly() const;
    void WatchPrompts();
    bool IsPointerOnPromptSource() const;

    CToolBarEx* m_toolBar = nullptr;
    CStatusBarEx* m_statusBar = nullptr;
    std::unique_ptr<CStatusBarHelp> m_help;
    int m_toolBarVisible = 1;
    int m_statusBarVisible = 1;
    CView* m_view = nullptr;
    bool m_promptShown = false;
};
