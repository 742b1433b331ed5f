/*
 * Tests the library-file error dialog and the function that runs an external editor on a library
 * file. The first test checks the dialog's title, its two text fields, and which result each
 * button leaves. The second writes a small shell script that records the arguments it gets, runs
 * it through RunLibraryEditor with a path full of shell syntax, and compares what the script
 * recorded.
 */
#include "elements/ui/library_error_dialog.h"

#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(LibraryFileErrorDlg, ShowsTextsAndEndsByButton) {
    LibraryFileErrorDlg dialog;
    EXPECT_EQ(dialog.windowTitle(), "Error in Library File");
    dialog.SetTexts("/lib/amps.lib", "Syntax Error in model A: Divide by zero");
    EXPECT_EQ(dialog.fileField->text(), "/lib/amps.lib");
    EXPECT_EQ(dialog.messageField->toPlainText(), "Syntax Error in model A: Divide by zero");
    EXPECT_EQ(dialog.editButton->text(), "Edit File");

    dialog.show();
    QTest::mouseClick(dialog.editButton, Qt::LeftButton);
    // Edit File closes the dialog as rejected, so only OK gives Accepted; show() is called again
    // before the second click.
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    dialog.show();
    QTest::mouseClick(dialog.okButton, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST(LibraryEditor, ArgumentsReachTheEditorUnchanged) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A stand-in editor that writes its arguments, one per line.
    const QString editor = dir.filePath("editor");
    const QString out = dir.filePath("args.txt");
    {
        QFile script(editor);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // The output path is put between single quotes inside the script; $1 and $2 are the file
        // path and the line number the editor receives.
        script.write(QString("#!/bin/sh\nprintf '%s\\n' \"$1\" \"$2\" > '%1'\n").arg(out).toUtf8());
    }
    // The script must carry the owner's execute bit to run as a program.
    QFile::setPermissions(editor, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Blanks, quotes and a semicolon in the path are no command syntax.
    const QString library = dir.filePath("my \"amps\"; rm x.lib");
    ASSERT_TRUE(RunLibraryEditor(editor, library, 41));
    QFile result(out);
    ASSERT_TRUE(result.open(QIODevice::ReadOnly));
    // The path must arrive as a single argument, byte for byte, and the number passed as 41 must
    // arrive as 42.
    EXPECT_EQ(QString::fromUtf8(result.readAll()), library + "\n42\n");

    // A program that does not exist and an empty editor name both make the call return false.
    EXPECT_FALSE(RunLibraryEditor(dir.filePath("no-such-editor"), library, 0));
    EXPECT_FALSE(RunLibraryEditor(QString(), library, 0));
}

} // namespace
