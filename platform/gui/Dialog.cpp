/*
 * Builds a Qt dialog from a dialog template and gives it the platform's dialog behaviour. The
 * constructor routes IDOK and IDCANCEL to OnOK and OnCancel and, for a nonzero template id that is
 * found, creates the controls with their ids and style words, placed in dialog units. OnInitDialog
 * runs once, on whichever of DoModal, Create or the first show comes first. EndDialog stores the
 * code in m_result, which DoModal prefers over the modal run's exit code, and the item helpers
 * find controls by id and act on them by widget type.
 */
#include "platform/gui/Dialog.h"

#include "platform/gui/DialogEditKeys.h"
#include "platform/gui/ModalLoop.h"
#include "platform/gui/Resources.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <cstring>

namespace {

// Base units of the classic dialog font at 96 dots per inch.
constexpr int kBaseX = 6;
constexpr int kBaseY = 13;

QString FromUtf8(std::string_view s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

bool Is(const char* kind, const char* name)
{
    return kind && std::strcmp(kind, name) == 0;
}

} // namespace

CDialog::CDialog(UINT templateId, QWidget* parent) : CWndImpl<QDialog>(parent), m_templateId(templateId)
{
    AddCommand(IDOK, [this] { OnOK(); });
    AddCommand(IDCANCEL, [this] { OnCancel(); });
    if (templateId != 0) {
        if (const DialogResource* r = FindDialogResource(templateId))
            BuildFromTemplate(*r);
    }
}

// Dialog units are quarters of the base width and eighths of the base height, truncated: x 4 gives
// 6 pixels, and y 14 gives 22, from 182/8.
QRect CDialog::MapDialogRect(int x, int y, int cx, int cy)
{
    return QRect(x * kBaseX / 4, y * kBaseY / 8, cx * kBaseX / 4, cy * kBaseY / 8);
}

void CDialog::BuildFromTemplate(const DialogResource& r)
{
    setWindowTitle(QString::fromUtf8(r.caption ? r.caption : ""));
    // Both bits are kept for Create, which shows a child dialog only when it is visible.
    m_child = (r.style & WS_CHILD) != 0;
    m_childVisible = (r.style & WS_VISIBLE) != 0;
    if (m_child) {
        // A panel of its parent: the parent places and sizes it.
        setWindowFlags(Qt::Widget);
        resize(MapDialogRect(0, 0, r.cx, r.cy).size());
    } else if (r.style & WS_THICKFRAME) {
        // A sizeable template gives the start size; the others are fixed.
        resize(MapDialogRect(0, 0, r.cx, r.cy).size());
    } else {
        setFixedSize(MapDialogRect(0, 0, r.cx, r.cy).size());
    }
    for (const DialogItemResource& item : r.items) {
        const QString text = QString::fromUtf8(item.text ? item.text : "");
        QWidget* w = nullptr;
        if (Is(item.kind, "button") || Is(item.kind, "defbutton")) {
            auto* b = new QPushButton(text, this);
            // Auto-default is off for every button, so Enter presses only the template's default
            // button and not the focused one.
            b->setAutoDefault(false);
            b->setDefault(Is(item.kind, "defbutton"));
            w = b;
        } else if (Is(item.kind, "check")) {
            w = new QCheckBox(text, this);
        } else if (Is(item.kind, "radio")) {
            auto* b = new QRadioButton(text, this);
            b->setAutoExclusive(false); // groups are the dialog's business, as on the platform
            w = b;
        } else if (Is(item.kind, "static")) {
            w = new QLabel(text, this);
        } else if (Is(item.kind, "edit")) {
            if (item.style & ES_MULTILINE) {
                auto* e = new QPlainTextEdit(text, this);
                e->setReadOnly(item.style & ES_READONLY);
                UseDialogEditKeys(e);
                w = e;
            } else {
                auto* e = new QLineEdit(text, this);
                e->setReadOnly(item.style & ES_READONLY);
                w = e;
            }
        } else if (Is(item.kind, "group")) {
            w = new QGroupBox(text, this);
        } else if (Is(item.kind, "progress")) {
            w = new QProgressBar(this);
        } else if (Is(item.kind, "combo")) {
            w = new QComboBox(this); // a drop-down list: the height is the closed box's
        } else if (Is(item.kind, "slider")) {
            w = new QSlider(Qt::Horizontal, this);
        } else {
            w = new QWidget(this); // "frame" and "custom": placeholders the dialog fills
        }
        CWndBase::SetControlId(w, item.id);
        CWndBase::SetStyleWord(w, item.style);
        w->setGeometry(MapDialogRect(item.x, item.y, item.cx, item.cy));
        if (item.style & WS_DISABLED)
            w->setEnabled(false);
        // A style word of zero counts as visible; any other word without WS_VISIBLE hides the
        // control.
        if (item.style != 0 && !(item.style & WS_VISIBLE))
            w->setVisible(false);
        // A click reaches the dialog as WM_COMMAND with the control id and BN_CLICKED, and the
        // button pointer as lParam.
        if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            const UINT id = item.id;
            QObject::connect(button, &QAbstractButton::clicked, this, [this, id, button] {
                SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
            });
        }
    }
}

// Keeps OnInitDialog to a single call across repeated DoModal, Create and show events.
void CDialog::InitOnce()
{
    if (m_initialized)
        return;
    m_initialized = true;
    OnInitDialog();
}

int CDialog::DoModal()
{
    // Cleared so that a code left by an earlier run is not returned.
    m_result = 0;
    InitOnce();
    // Ended during its initialisation: it never shows.
    if (m_result != 0)
        return m_result;
    int code;
    {
        CModalLoopScope modal;
        code = exec();
    }
    // A dialog closed by the window system without EndDialog counts as cancelled.
    return m_result != 0 ? m_result : (code > 0 ? code : IDCANCEL);
}

bool CDialog::Create()
{
    InitOnce();
    if (!m_child || m_childVisible)
        show();
    return true;
}

void CDialog::EndDialog(int result)
{
    // Stored before done() so that DoModal returns this code rather than the one from exec.
    m_result = result;
    done(result);
}

void CDialog::showEvent(QShowEvent* event)
{
    InitOnce();
    QDialog::showEvent(event);
}

void CDialog::SetDlgItemText(UINT id, std::string_view text)
{
    // Sets the text by widget type; other widgets get their window title set, and an unknown id
    // does nothing.
    QWidget* w = GetDlgItem(id);
    const QString s = FromUtf8(text);
    if (auto* l = qobject_cast<QLabel*>(w))
        l->setText(s);
    else if (auto* b = qobject_cast<QAbstractButton*>(w))
        b->setText(s);
    else if (auto* e = qobject_cast<QLineEdit*>(w))
        e->setText(s);
    else if (auto* p = qobject_cast<QPlainTextEdit*>(w))
        p->setPlainText(s);
    else if (auto* g = qobject_cast<QGroupBox*>(w))
        g->setTitle(s);
    else if (w)
        w->setWindowTitle(s);
}

std::string CDialog::GetDlgItemText(UINT id) const
{
    return GetWindowText(GetDlgItem(id));
}

void CDialog::EnableDlgItem(UINT id, bool enable)
{
    if (QWidget* w = GetDlgItem(id))
        w->setEnabled(enable);
}

void CDialog::CheckDlgButton(UINT id, bool check)
{
    if (auto* b = qobject_cast<QAbstractButton*>(GetDlgItem(id))) {
        // Made checkable first, since a plain push button would otherwise ignore setChecked.
        b->setCheckable(true);
        b->setChecked(check);
    }
}

// False for a missing id or for a control that is not a button.
bool CDialog::IsDlgButtonChecked(UINT id) const
{
    auto* b = qobject_cast<QAbstractButton*>(GetDlgItem(id));
    return b && b->isChecked();
}
