/*
 * Shows message boxes. AfxMessageBox builds a request from the text, type, parent and stored
 * caption, then passes it to the replaceable service or, when none is set, to a QMessageBox built
 * from the type bits. The low nibble of the type picks the buttons, the next nibble the icon, and
 * the default-button flags an index into the button list. The clicked button maps back to an ID*
 * result, and each box counts as a modal loop while it is open.
 */
#include "platform/gui/MessageBox.h"

#include "platform/gui/ModalLoop.h"
#include "platform/gui/Resources.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <utility>

namespace {

MessageBoxService& Service()
{
    static MessageBoxService service;
    return service;
}

std::string& Caption()
{
    static std::string caption;
    return caption;
}

int StandardMessageBox(const MessageBoxRequest& r)
{
    QMessageBox box(r.parent);
    box.setText(QString::fromStdString(r.text));
    box.setWindowTitle(QString::fromStdString(r.caption));
    switch (r.type & 0xF0) {
    case MB_ICONHAND: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONEXCLAMATION: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONASTERISK: box.setIcon(QMessageBox::Information); break;
    default: break;
    }
    struct Choice {
        QMessageBox::StandardButton button;
        int result;
    };
    std::vector<Choice> choices;
    switch (r.type & 0x0F) {
    case MB_OKCANCEL: choices = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}}; break;
    case MB_ABORTRETRYIGNORE: choices = {{QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}}; break;
    case MB_YESNOCANCEL: choices = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}}; break;
    case MB_YESNO: choices = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}}; break;
    case MB_RETRYCANCEL: choices = {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}}; break;
    default: choices = {{QMessageBox::Ok, IDOK}}; break;
    }
    QMessageBox::StandardButtons buttons;
    for (const Choice& c : choices)
        buttons |= c.button;
    box.setStandardButtons(buttons);
    // MB_DEFBUTTON3 is checked before MB_DEFBUTTON2. For example, MB_YESNOCANCEL|MB_DEFBUTTON2
    // makes No (index 1) the default, while MB_DEFBUTTON3 on MB_YESNO gives index 2, past the two
    // choices, so no default is set.
    const size_t defIndex = (r.type & MB_DEFBUTTON3) ? 2 : (r.type & MB_DEFBUTTON2) ? 1 : 0;
    if (defIndex < choices.size())
        box.setDefaultButton(choices[defIndex].button);
    box.exec();
    const auto clicked = box.standardButton(box.clickedButton());
    for (const Choice& c : choices) {
        if (c.button == clicked)
            return c.result;
    }
    // Closed without a button: the platform answers Cancel, or OK for a box with only OK.
    return choices.size() == 1 ? IDOK : IDCANCEL;
}

} // namespace

MessageBoxService SetMessageBoxService(MessageBoxService service)
{
    return std::exchange(Service(), std::move(service));
}

void SetMessageBoxCaption(std::string caption)
{
    Caption() = std::move(caption);
}

int AfxMessageBox(std::string_view text, UINT type, QWidget* parent)
{
    if (!qApp || QThread::currentThread() != qApp->thread())
        return 0;
    const MessageBoxRequest request{parent ? parent : QApplication::activeWindow(), std::string(text), Caption(), type};
    // Counts as a modal loop for the whole call, so work queued with RunWhenNoModalLoop waits
    // while the box, or a test's service, is up.
    CModalLoopScope modal;
    if (Service())
        return Service()(request);
    return StandardMessageBox(request);
}

int AfxMessageBox(UINT stringId, UINT type, std::string_view argument, QWidget* parent)
{
    std::string text = LoadStringResource(stringId);
    // Only the first "%s" is replaced; with an empty argument it stays in the text as written.
    const size_t at = text.find("%s");
    if (at != std::string::npos && !argument.empty())
        text.replace(at, 2, argument);
    return AfxMessageBox(text, type, parent);
}
