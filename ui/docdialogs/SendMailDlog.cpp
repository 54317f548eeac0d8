/*
 * Asks two mail options: whether to attach the reader and whether to resize images. The
 * constructor's values fill the check boxes, and OK reads them back, so a cancelled dialog keeps
 * the original values.
 */
#include "ui/docdialogs/SendMailDlog.h"

#include "controls/bars/ButtonEx.h"
#include "media/draw/ColorScheme.h"
#include "platform/gui/SysMetrics.h"

CSendMailDlog::CSendMailDlog(QWidget* parent, bool attachReader, bool resizeImages)
    : CDialogEx(IDD_SEND_MAIL, parent), m_attachReader(attachReader), m_resizeImages(resizeImages)
{
}

bool CSendMailDlog::OnInitDialog()
{
    CDialogEx::OnInitDialog();
    // OK and Cancel are drawn with the scheme's button-face color.
    for (UINT id : {UINT(IDOK), UINT(IDCANCEL)})
        CButtonEx::SubclassDlgItem(id, this, GetSchemeSysColor(COLOR_BTNFACE));
    CheckDlgButton(IDC_MAIL_ATTACH_READER, m_attachReader);
    CheckDlgButton(IDC_MAIL_RESIZE, m_resizeImages);
    UpdateControlColors();
    return true;
}

void CSendMailDlog::OnOK()
{
    m_attachReader = IsDlgButtonChecked(IDC_MAIL_ATTACH_READER);
    m_resizeImages = IsDlgButtonChecked(IDC_MAIL_RESIZE);
    CDialogEx::OnOK();
}
