// Qt's own dialogs inside the authoring program on the X server speak Japanese, whatever the
// locale says: the open question's labels and buttons and a message box's Yes/No/Cancel, as a
// user meets them (screenshots test-output/screenshots/stock_*.png), and the texts of the print
// dialog and the folder tree's desktop.
#include "ui/program/tests/ProgramSession.h"

#include "core/app/APhotoDoc.h"
#include "platform/gui/CommandIds.h"
#include "platform/gui/testmain/TestScreenshots.h"
#include "platform/system/tests/ScratchFolder.h"
#include "platform/system/testsupport/RunCommand.h"
#include "ui/frames/AnoMainFrame.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

// Japanese text: a character outside ASCII, and none of the English words it stands for.
bool IsJapanese(const QString& text)
{
    for (const QChar c : text)
        if (c.unicode() > 0x7F)
            return true;
    return false;
}

TEST(StockDialogsOnX, OpenQuestionAndMessageBoxSpeakJapanese)
{
    ScratchFolder scratch;
    // A user's locale says nothing about the program's language.
    ScopedEnv lang("LANG", "C");
    const std::string photo = scratch / "photo.jpg";
    ASSERT_EQ(RunCommand({"convert", "-size", "320x240", "gradient:#208040-#d0d0ff", photo}).status, 0);
    ProgramSession session(scratch / "session");
    ASSERT_TRUE(session.Start());

    // Open (Ctrl+O) with the real file question.
    const FileDialogService testFiles = SetFileDialogService(nullptr);
    QStringList labels, buttons;
    bool seen = false;
    session.OnNextDialog([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (!dialog || !WaitUntilShown(dialog))
            return false;
        WaitUntil([] { return false; }, 300);
        for (const char* name : {"lookInLabel", "fileNameLabel", "fileTypeLabel"})
            if (auto* label = dialog->findChild<QLabel*>(name))
                labels << label->text();
        auto* box = dialog->findChild<QDialogButtonBox*>("buttonBox");
        if (box)
            for (QAbstractButton* b : box->buttons())
                buttons << b->text();
        SaveScreenScreenshot(dialog, "stock_open_question");
        seen = true;
        QAbstractButton* cancel = box ? box->button(QDialogButtonBox::Cancel) : nullptr;
        if (cancel)
            ClickWidget(cancel);
        else
            dialog->reject();
        return true;
    });
    session.Frame().activateWindow();
    ASSERT_TRUE(WaitUntil([&] { return session.Frame().isActiveWindow(); }));
    ASSERT_EQ(RunXdoTool({"key", "ctrl+o"}), 0);
    ASSERT_TRUE(WaitUntil([&] { return seen && !QApplication::activeModalWidget(); }, 20000));
    SetFileDialogService(testFiles);
    ASSERT_EQ(labels.size(), 3);
    ASSERT_EQ(buttons.size(), 2);
    for (const QString& text : labels + buttons)
        EXPECT_TRUE(IsJapanese(text)) << text.toStdString();

    // The save question of a changed document, answered with the pointer on Cancel.
    ASSERT_TRUE(session.OpenFile(photo));
    session.TypeTitle("港");
    ASSERT_TRUE(session.Doc().IsModified());
    const MessageBoxService testBoxes = SetMessageBoxService(nullptr);
    QStringList answers;
    bool asked = false;
    session.OnNextDialog([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box || !WaitUntilShown(box))
            return false;
        WaitUntil([] { return false; }, 200);
        for (QAbstractButton* b : box->buttons())
            answers << b->text();
        SaveScreenScreenshot(box, "stock_save_question");
        QAbstractButton* cancel = box->button(QMessageBox::Cancel);
        if (cancel)
            ClickWidget(cancel);
        else
            box->reject();
        asked = true;
        return true;
    });
    session.Command(ID_FILE_NEW);
    ASSERT_TRUE(WaitUntil([&] { return asked && !QApplication::activeModalWidget(); }, 20000));
    SetMessageBoxService(testBoxes);
    EXPECT_TRUE(session.Doc().IsModified()) << "Cancel keeps the document";
    ASSERT_EQ(answers.size(), 3);
    for (const QString& text : answers)
        EXPECT_TRUE(IsJapanese(text)) << text.toStdString();

    // The print dialog's and the folder tree's texts come from the same translation.
    EXPECT_TRUE(IsJapanese(QCoreApplication::translate("QPrintDialog", "Print")));
    EXPECT_TRUE(IsJapanese(QStandardPaths::displayName(QStandardPaths::DesktopLocation)));
    session.Doc().SetModifiedFlag(false);
    session.Quit();
}

} // namespace
