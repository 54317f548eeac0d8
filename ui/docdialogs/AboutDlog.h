// CAboutDlog: the About box: the program's picture with an optional text, closed by a click. It
// may be kept on screen for a minimum time since it was shown: a close asked for earlier waits
// for the rest of that time on a single-shot timer while the program goes on; a click closes it
// at once.
#pragma once

#include "media/image/Dib.h"
#include "platform/gui/Dialog.h"

#include <QElapsedTimer>
#include <string>

constexpr UINT IDD_ABOUT = 904;
constexpr UINT IDC_ABOUT_PICTURE = 2003;
constexpr UINT IDC_ABOUT_TEXT = 2152;
// The JPEG picture of the box.
constexpr UINT IDR_ABOUT_PICTURE = 2003;

class CAboutDlog : public CDialog {
public:
    static constexpr UINT kCloseTimer = 1;

    CAboutDlog(QWidget* parent, int minimumMs, std::string text);
    ~CAboutDlog() override;

    // Closes the box: at once when it was clicked away, never shown, or shown for the minimum
    // time; otherwise when that time is over.
    void Finish();
    // What is left of the minimum display time (0 when nothing is).
    int GetRemainingMs() const;
    bool IsClosedByClick() const { return m_closedByClick; }
    const CDib& GetPicture() const { return m_picture; }

    void OnOK() override { Finish(); }
    void OnCancel() override { Finish(); }

protected:
    bool OnInitDialog() override;
    void OnTimer(UINT id) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    CDib m_picture;
    std::string m_text;
    bool m_closedByClick = false;
    int m_minimumMs;
    QElapsedTimer m_shown;
};

// The About command: the box over the given window until the user closes it.
void ShowAboutBox(QWidget* parent);
