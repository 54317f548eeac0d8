// The keys of a multi-line edit in a dialog or a panel, as the platform's dialog edits take
// them: Tab and Shift+Tab move the focus to the next and the previous control, Ctrl+Tab types a
// tab into the text (a read-only edit takes none). Dialogs built from a template give it to
// every multi-line edit; an edit made in code takes it with UseDialogEditKeys.
#pragma once

class QPlainTextEdit;

void UseDialogEditKeys(QPlainTextEdit* edit);
