// The text editor: a multi-line edit for an annotation text of at most 512 characters.
#pragma once

#include "ui/editors/AnoEditor.h"

class QPlainTextEdit;

constexpr UINT IDD_TEXT_ANO_EDITOR = 905;
constexpr UINT IDC_ANO_TEXT = 2362;

class CTextAnoEditor : public CAnoEditor {
public:
    static constexpr int kMaxTextChars = 512;

    explicit CTextAnoEditor(QWidget* parent = nullptr);

    int GetAnoKind() const override;
    // With the focus in the edit: delete and copy with a selection, cut with a selection in a
    // writable editor, paste with text on the clipboard, undo when the edit can undo; add and
    // clear in a writable editor with some text.
    bool IsCommandEnabled(UINT id) override;
    // Copy, cut, paste and undo in the edit, each only when enabled.
    bool DoCommand(UINT id) override;
    void LayoutControls() override;
    int GetMinHeight() const override;
    bool FillAnnotation(CAnoItem& item) override;

    QPlainTextEdit* GetEdit() const { return m_edit; }

protected:
    bool OnInitDialog() override;
    void DoDataExchange(bool save) override;

private:
    void OnTextChanged();
    void OnClear();
    bool EditHasFocus() const;

    QPlainTextEdit* m_edit = nullptr;
    bool m_limiting = false;
};
