// CAnoSearchDlog: the modeless comment search. The view makes it once and keeps it; "次を
// 検索" (or Enter) reads the options back and posts command 200 to the view, which searches the
// comment pane with them. "終了" and the close box only hide the dialog.
#pragma once

#include "controls/dialog/DialogEx.h"

#include <string>

constexpr UINT IDD_ANO_SEARCH = 183;
constexpr UINT IDC_SEARCH_TEXT = 2741;
constexpr UINT IDC_SEARCH_MATCH_CASE = 2708;
constexpr UINT IDC_SEARCH_WILDCARD = 2709;
constexpr UINT IDC_SEARCH_UP = 2710;
constexpr UINT IDC_SEARCH_DOWN = 2711;
constexpr UINT IDC_SEARCH_NEXT = 2712;
// The command the dialog posts to its target.
constexpr UINT ID_ANOFINDNEXT = 200;

class CAnoSearchDlog : public CDialogEx {
public:
    // `target` receives command 200; the dialog is a tool window over `parent`.
    CAnoSearchDlog(CWndBase* target, QWidget* parent);

    const std::string& GetSearchText() const { return m_text; }
    bool IsMatchCase() const { return m_matchCase; }
    bool IsWildcard() const { return m_wildcard; }
    // The direction: down (true) or up.
    bool IsSearchDown() const { return m_direction == 1; }

    // Shows the dialog (made on the first call) with the focus in the search text.
    void Show();
    void OnFindNext();
    void OnOK() override { OnFindNext(); }
    void OnCancel() override { hide(); }

protected:
    bool OnInitDialog() override;
    void closeEvent(QCloseEvent* event) override;

private:
    void ReadControls();
    void SetDirection(int direction);

    CWndBase* m_target;
    std::string m_text;
    bool m_matchCase = false;
    bool m_wildcard = false;
    int m_direction = 0; // 0 up, 1 down
};
