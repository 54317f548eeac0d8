// The command-enable update: an enable handler receives a CCmdUI for one command id and
// says whether the command is enabled, checked, a radio choice, and what its text is.
// Adapters carry that to a menu or toolbar action, a button or a status pane; the base
// class only records it (the router and tests use it as a probe).
#pragma once

#include "platform/system/WinTypes.h"

#include <string>
#include <string_view>

class CCmdTarget;
class QAction;
class QAbstractButton;
class QLabel;

class CCmdUI {
public:
    explicit CCmdUI(UINT id) : m_nID(id) {}
    virtual ~CCmdUI() = default;

    virtual void Enable(bool on = true)
    {
        m_enabled = on;
        m_enableChanged = true;
    }
    // 0 unchecked, 1 checked, 2 indeterminate.
    virtual void SetCheck(int check = 1) { m_check = check; }
    virtual void SetRadio(bool on = true) { m_radio = on; m_check = on ? 1 : 0; }
    virtual void SetText(std::string_view text) { m_text = std::string(text); m_textChanged = true; }

    // Runs the enable handlers of the target's routing. When none answers and
    // disableIfNoHandler is set, the item is enabled exactly when a command handler exists.
    // Returns whether an enable handler answered.
    bool DoUpdate(CCmdTarget* target, bool disableIfNoHandler);

    UINT m_nID;
    bool m_enabled = true;
    bool m_enableChanged = false;
    int m_check = 0;
    bool m_radio = false;
    std::string m_text;
    bool m_textChanged = false;
    bool m_handled = false; // set by the router when an enable handler ran
};

// A menu, toolbar or shortcut action (they share one action per command id).
class CActionCmdUI : public CCmdUI {
public:
    CActionCmdUI(UINT id, QAction* action) : CCmdUI(id), m_action(action) {}
    void Enable(bool on = true) override;
    void SetCheck(int check = 1) override;
    void SetRadio(bool on = true) override;
    void SetText(std::string_view text) override;

private:
    QAction* m_action;
};

// A push button, check box or radio button of a dialog or pane.
class CButtonCmdUI : public CCmdUI {
public:
    CButtonCmdUI(UINT id, QAbstractButton* button) : CCmdUI(id), m_button(button) {}
    void Enable(bool on = true) override;
    void SetCheck(int check = 1) override;
    void SetRadio(bool on = true) override;
    void SetText(std::string_view text) override;

private:
    QAbstractButton* m_button;
};

// A status-bar pane: the text is shown, a disabled pane shows nothing.
class CLabelCmdUI : public CCmdUI {
public:
    CLabelCmdUI(UINT id, QLabel* label) : CCmdUI(id), m_label(label) {}
    void Enable(bool on = true) override;
    void SetText(std::string_view text) override;

private:
    QLabel* m_label;
};
