// The dialog base: built from a dialog template of the resources (controls carry their ids
// and style words), modal or modeless, ending with the platform's codes (IDOK 1, IDCANCEL 2).
// Escape and the close box run OnCancel, Enter presses the default button only; buttons
// send WM_COMMAND with BN_CLICKED to the dialog, where IDOK and IDCANCEL run OnOK/OnCancel.
#pragma once

#include "platform/gui/WndBase.h"

#include <QDialog>
#include <string>
#include <string_view>

struct DialogResource;

// Window style bits the templates use.
constexpr DWORD WS_TABSTOP = 0x00010000;
constexpr DWORD WS_GROUP = 0x00020000;
constexpr DWORD WS_THICKFRAME = 0x00040000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_HSCROLL = 0x00100000;
constexpr DWORD WS_VSCROLL = 0x00200000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD BS_GROUPBOX = 0x00000007;
constexpr DWORD ES_MULTILINE = 0x0004;
constexpr DWORD ES_READONLY = 0x0800;

class CDialog : public CWndImpl<QDialog> {
public:
    // templateId 0 builds no controls (the subclass makes its own).
    explicit CDialog(UINT templateId = 0, QWidget* parent = nullptr);

    UINT GetTemplateId() const { return m_templateId; }
    // Runs the dialog modally; returns the EndDialog code (IDOK, IDCANCEL, ...).
    int DoModal();
    // Shows the dialog without a modal loop. A child dialog (template style WS_CHILD) is
    // initialised and shown only when its template has WS_VISIBLE.
    bool Create();
    // A dialog whose template has WS_CHILD: a panel inside its parent window, sized by the
    // parent (no fixed size, no frame of its own).
    bool IsChildDialog() const { return m_child; }
    void EndDialog(int result);
    int GetResult() const { return m_result; }

    virtual bool OnInitDialog() { return true; }
    virtual void OnOK() { EndDialog(IDOK); }
    virtual void OnCancel() { EndDialog(IDCANCEL); }

    // Control helpers by id (texts are UTF-8).
    void SetDlgItemText(UINT id, std::string_view text);
    std::string GetDlgItemText(UINT id) const;
    void EnableDlgItem(UINT id, bool enable);
    void CheckDlgButton(UINT id, bool check);
    bool IsDlgButtonChecked(UINT id) const;

    // Dialog units to pixels, with the classic base units of the dialog font.
    static QRect MapDialogRect(int x, int y, int cx, int cy);

    void accept() override { OnOK(); }
    void reject() override { OnCancel(); }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BuildFromTemplate(const DialogResource& resource);
    void InitOnce();

    UINT m_templateId;
    bool m_child = false;
    bool m_childVisible = false;
    int m_result = 0;
    bool m_initialized = false;
};
