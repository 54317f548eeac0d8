// The base of every dialog of both programs: the background in the program's colour scheme, and
// group boxes turned into rounded label frames painted on that background, with the static
// controls and buttons inside a frame shown on the frame's colour. The caption, frame and close
// box are the window manager's; whether there is a close box follows the template's style.
#pragma once

#include "platform/gui/Brush.h"
#include "platform/gui/Dialog.h"

#include <vector>

class CDC;

class CDialogEx : public CDialog {
public:
    explicit CDialogEx(UINT templateId = 0, QWidget* parent = nullptr);
    ~CDialogEx() override;

    // The background colour of every dialog constructed afterwards; kNoColor (the start value)
    // leaves the platform's background. The authoring program's start-up sets the scheme's
    // button face, RGB(166, 202, 240).
    static void SetDefaultBkColor(COLORREF color);
    static COLORREF GetDefaultBkColor();
    // The dialog shown most recently; null once any dialog of this kind was destroyed.
    static CDialogEx* GetCurrentDialog();
    // The frame border the platform draws around the window: sizeable or fixed.
    static int GetFrameBorderWidth(const QWidget* window);

    void SetBkColor(COLORREF color);
    // kNoColor when the dialog keeps the platform's background.
    COLORREF GetBkColor() const { return m_bkColor; }
    bool HasOwnCloseButton() const { return m_ownCloseButton; }
    // The group boxes that became label frames, in the order of the template.
    const std::vector<QWidget*>& GetLabels() const { return m_labels; }

    // Subclasses call this first from their own initialisation.
    bool OnInitDialog() override;
    // Paints the label frames with the context's current pen and brush: a rounded frame where
    // each group box was, its text at the top left on the label colour. The background calls
    // it; dialogs that paint their own previews call it too.
    void DrawLabelFrames(CDC& dc);
    // Gives the static controls and buttons the background they stand on: the label colour
    // inside a label frame, the dialog's colour elsewhere. Runs at initialisation and when
    // the dialog is shown; dialogs that move their controls afterwards call it again.
    void UpdateControlColors();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // Called when the dialog is shown; subclasses that override it call the base.
    virtual void OnShowWindow(bool show);

private:
    bool IsInsideLabel(const QWidget* control) const;
    QRect ChildRect(const QWidget* child) const;

    CBrush m_bkBrush;    // created only when a background colour is set
    CBrush m_labelBrush; // the label frames' fill
    COLORREF m_bkColor = kNoColor;
    bool m_ownCloseButton = false;
    std::vector<QWidget*> m_labels;
};
