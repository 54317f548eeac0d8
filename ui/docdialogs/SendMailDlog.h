// CSendMailDlog: the mail options asked before a document is mailed: attach the reader program,
// and send the pictures reduced.
#pragma once

#include "controls/dialog/DialogEx.h"

constexpr UINT IDD_SEND_MAIL = 182;
constexpr UINT IDC_MAIL_ATTACH_READER = 2707;
constexpr UINT IDC_MAIL_RESIZE = 2708;

class CSendMailDlog : public CDialogEx {
public:
    CSendMailDlog(QWidget* parent, bool attachReader, bool resizeImages);

    bool GetAttachReader() const { return m_attachReader; }
    bool GetResizeImages() const { return m_resizeImages; }

    void OnOK() override;

protected:
    bool OnInitDialog() override;

private:
    bool m_attachReader;
    bool m_resizeImages;
};
