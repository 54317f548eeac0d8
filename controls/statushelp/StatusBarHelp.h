// Help in the status bar for the control under the mouse pointer: the frame's timer calls
// Update, which finds the control under the pointer and writes its help text into a pane. The
// text is an override set by the owner, the control's own text (for the ids registered so), a
// text registered for the id, or the string resource of the id (for command ids only its
// status-line part, up to the first line break). The owner enables it once the frame is ready.
#pragma once

#include "platform/system/WinTypes.h"

#include <QPointer>
#include <QStatusBar>
#include <string>
#include <vector>

class QWidget;

class CStatusBarHelp {
public:
    // The pane is an index of the frame's status panes (0 is the first).
    CStatusBarHelp(QStatusBar* statusBar, int paneIndex);

    void Enable() { m_enabled = true; }
    void Disable() { m_enabled = false; }
    bool IsEnabled() const { return m_enabled; }

    // Registers the help text of a control id; a later registration for the id replaces it.
    void AddText(UINT id, std::string text);
    // The text registered for the id; false when there is none.
    bool FindText(UINT id, std::string& text) const;
    // Controls with these ids show their own window text.
    void AddWindowTextId(UINT id);
    bool IsWindowTextId(UINT id) const;
    // A text shown whatever is under the pointer, while it is not empty.
    void SetOverrideText(std::string text) { m_override = std::move(text); }
    const std::string& GetOverrideText() const { return m_override; }

    // Finds the text for the pointer's position and shows it in the pane when it changed.
    void Update();
    // The help text of the last update, up to its first line feed ("" when nothing has help).
    const std::string& GetText() const { return m_text; }
    // The help text for a control (the part before Update's line-feed cut).
    std::string TextFor(const QWidget* control) const;

private:
    std::string TextAtPointer() const;

    bool m_enabled = false;
    QPointer<QStatusBar> m_statusBar;
    int m_pane;
    std::vector<std::string> m_texts; // parallel to m_ids, newest first
    std::vector<UINT> m_ids;
    std::vector<UINT> m_windowTextIds;
    std::string m_override;
    std::string m_text;
};
