// The base of the annotation editors: the panels below the image in which the user fills the
// content of a new annotation. An editor never touches the document: its add and clear buttons
// post ID_ADDANOTATION and ID_CLEARANOTATION to the owner window, whose enable handlers for
// those ids also decide whether the two buttons are enabled.
#pragma once

#include "controls/dialog/DialogEx.h"

#include <QPointer>
#include <string>

class CAnoItem;
class CButtonEx;

constexpr UINT IDC_ANO_ADD = 1073;
constexpr UINT IDC_ANO_CLEAR = 1083;

class CAnoEditor : public CDialogEx {
public:
    CAnoEditor(UINT templateId, QWidget* parent);
    ~CAnoEditor() override;

    // 1 text, 2 sound, 3 image (the annotation kinds).
    virtual int GetAnoKind() const = 0;
    // The edit commands the pane forwards to the editor in front.
    virtual bool IsCommandEnabled(UINT id) = 0;
    virtual bool DoCommand(UINT id) = 0;
    virtual void LayoutControls() = 0;
    // Lets the owner's enable handlers set the add and clear buttons (disabled without one).
    virtual void UpdateCommandUI();
    // The client height the editor needs; 0 before its controls exist.
    virtual int GetMinHeight() const = 0;
    virtual void SetReadOnly(bool readOnly);
    virtual void SetText(const std::string& text);
    // The text for the text editor, the selected file's full path for the file editors.
    virtual std::string GetText();
    virtual void ClearText();
    // The Delete key: true when the editor took it.
    virtual bool DeleteSelectedFile() { return false; }

    // What the pane's annotation building asks of the editor in front: puts the editor's
    // content into the item (text, sound file or picture). False when there is nothing to add;
    // the user has been told why, unless they cancelled.
    virtual bool FillAnnotation(CAnoItem& item) = 0;

    // The window that receives the posted commands and answers the enable queries; the
    // application's main window while none is set.
    void SetNotifyWnd(CWndBase* owner);
    CWndBase* GetNotifyWnd() const;
    bool IsReadOnly() const { return m_readOnly; }

    // The panel never closes itself: Enter and Escape end nothing.
    void OnOK() override {}
    void OnCancel() override {}

protected:
    bool OnInitDialog() override;
    void OnShowWindow(bool show) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // Dialog data exchange: moves the text between the controls and m_text.
    virtual void DoDataExchange(bool save) = 0;
    void UpdateData(bool save) { DoDataExchange(save); }
    // Posts the command to the owner window.
    void PostToOwner(UINT id);
    // Sends the key events of every control to the editor's key handling first.
    void WatchKeys();

    std::string m_text;
    CButtonEx* m_add = nullptr;
    CButtonEx* m_clear = nullptr;

private:
    bool m_readOnly = false;
    QPointer<QWidget> m_owner;
};
