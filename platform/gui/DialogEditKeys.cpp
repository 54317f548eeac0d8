#include "platform/gui/DialogEditKeys.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPlainTextEdit>

namespace {

constexpr char kFilterName[] = "pvx-dialog-edit-keys";

bool IsCtrlTab(const QEvent* event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    return key->key() == Qt::Key_Tab && key->modifiers() == Qt::ControlModifier;
}

// Qt's text edit reads Ctrl+Tab as a key with a modifier and types nothing; the filter types
// the tab itself. It claims the key before any shortcut may take it.
class CtrlTabFilter : public QObject {
public:
    explicit CtrlTabFilter(QPlainTextEdit* edit) : QObject(edit), m_edit(edit) { setObjectName(kFilterName); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_edit || !IsCtrlTab(event))
            return false;
        event->accept();
        if (event->type() == QEvent::KeyPress && !m_edit->isReadOnly())
            m_edit->insertPlainText(QStringLiteral("\t"));
        return true;
    }

private:
    QPlainTextEdit* m_edit;
};

} // namespace

void UseDialogEditKeys(QPlainTextEdit* edit)
{
    if (!edit || edit->findChild<QObject*>(kFilterName, Qt::FindDirectChildrenOnly))
        return;
    edit->setTabChangesFocus(true);
    edit->installEventFilter(new CtrlTabFilter(edit));
}
