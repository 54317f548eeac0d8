// Saving one print page as a file (command 271 after the print preview in save mode): the page
// is drawn into a PDF at 96 units per inch on the default printer's printable area and replaces
// the chosen file only once it is complete.
#pragma once

#include <string>

class CAnoTextStyle;
class QWidget;
struct AnoPrintDocument;

// The program's string ids the save uses.
constexpr unsigned kPrintScreenFilterString = 6283; // the file question's filter
constexpr unsigned kPrintScreenFailedString = 6131; // "ファイルの書き出しに失敗しました。"

// Writes page `page` of the document to `path`: laid out and drawn as printed, into memory,
// then written beside the file and renamed over it. False (the file as it was) on failure.
bool WritePrintPage(const std::string& path, const AnoPrintDocument& document, CAnoTextStyle& style, int page);

// Asks for the file (proposed: the title, in the folder of `documentPath` or, without one, in
// the folder chosen last; ".pdf" added to a bare name, asking before that replaces a file),
// refuses a file the user cannot write (message 6274), and writes the page; a failure shows
// message 6131. True when the page was saved.
bool SavePrintScreen(QWidget* parent, const AnoPrintDocument& document, CAnoTextStyle& style, int page,
                     const std::string& documentPath);
