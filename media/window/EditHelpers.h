// Edit-control helpers of the shared utilities, for single-line (QLineEdit) and multi-line
// (QPlainTextEdit, QTextEdit) edits. Texts are UTF-8; selections are byte offsets into the
// UTF-8 text, and the length limits count characters, so no edit ever splits one.
#pragma once

#include "platform/system/WinTypes.h"

#include <string>

class QWidget;

// Every helper answers FALSE (and changes nothing) for a null window or one that is no edit.
BOOL EditHasSelection(const QWidget* edit);
// As EditHasSelection, and FALSE for a read-only edit.
BOOL EditCanCut(const QWidget* edit);
// Whether the clipboard offers text to paste into the edit.
BOOL ClipboardHasText(const QWidget* edit);
// The selection (start <= end; both at the caret without one) as byte offsets.
BOOL EditGetSelBytes(const QWidget* edit, int* start, int* end);
// Selects from byte offset start (the anchor) to end (the caret); an offset inside a character
// moves on to its end (the walk of ByteOffsetToCharIndex).
BOOL EditSetSelBytes(QWidget* edit, int start, int end);
// Cuts the edit's text to maxChars characters: what was just typed before the caret goes
// first, the caret staying where it was; with a selection or the caret at an end, the end of
// the text goes. Call it on every change of the text.
BOOL LimitEditText(QWidget* edit, int maxChars);
// Keeps only the digits 0 to 9 of the edit's text, the selection staying on the same digits;
// the kept text also goes to *bound when given.
BOOL FilterEditDigits(QWidget* edit, std::string* bound = nullptr);
