/*
 * Helpers the library reporter uses to reach programs outside the application. They choose an
 * editor command and turn a character position into a line. They also run a program behind a
 * nested event loop and build web addresses only from plain host-and-path text. EditLibraryFile
 * converts the position to a line, and EditFileAtLine then runs editorProgram with
 * editorArguments, "+line" and the path.
 */
#include "app/ui/app_services.h"

#include "platform/files.h"
#include "platform/ui_services.h"

#include <QEventLoop>
#include <QProcess>

#include <algorithm>
#include <exception>

// A candidate is used only if it is not blank and splits into at least one word; otherwise the
// next one is tried.
QStringList ChooseEditorCommand(const QString& visual, const QString& editor, const QString& configured) {
    for (const QString& candidate : {visual, editor, configured}) {
        if (candidate.trimmed().isEmpty()) continue;
        QStringList words = QProcess::splitCommand(candidate);
        if (!words.isEmpty()) return words;
    }
    return {};
}

int LineOfPosition(const std::string& path, int position) {
    if (position <= 0) return 0;
    try {
        // The position counts bytes, not characters. At most 64 MiB is read, and a position past
        // the end counts every newline. For "ab\ncd" and position 4 the result is 1.
        std::vector<std::uint8_t> bytes = qw::ReadFileBytes(path, 64u << 20);
        const auto end =
            bytes.begin() + std::min<std::ptrdiff_t>(position, static_cast<std::ptrdiff_t>(bytes.size()));
        return static_cast<int>(std::count(bytes.begin(), end, '\n'));
    } catch (const std::exception&) {
        return 0;
    }
}

bool RunProgramAndWait(const QString& program, const QStringList& arguments) {
    if (program.isEmpty()) return false;
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    QEventLoop loop;
    bool failed = false;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    // Only a failure to start ends the wait here. A crash ends it through finished, so a crash or
    // a non-zero exit still returns true.
    QObject::connect(&process, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            failed = true;
            loop.quit();
        }
    });
    process.start();
    // The state check keeps the loop from starting when the process is already not running, since
    // nothing would then quit it.
    if (!failed && process.state() != QProcess::NotRunning) loop.exec();
    return !failed;
}

QUrl WebAddressUrl(const std::string& address) {
    const QString text = QString::fromStdString(address);
    // An address that brings its own scheme is not a plain address.
    if (text.contains("://")) return {};
    for (QChar c : text)
        if (c.isSpace() || c.category() == QChar::Other_Control) return {};
    QUrl url("http://" + text, QUrl::StrictMode);
    // Rejects text that did not parse as an http URL with a host, and any text carrying user
    // information.
    if (!url.isValid() || url.scheme() != "http" || url.host().isEmpty() || !url.userInfo().isEmpty())
        return {};
    return url;
}

AppLibraryReporter::AppLibraryReporter() : QtLibraryReporter(nullptr) {
    // With no editor program, EditFileAtLine always reports "Unable to edit library", because
    // RunProgramAndWait refuses an empty program.
    editorProgram.clear();
}

void AppLibraryReporter::ShowMessage(const std::string& text) {
    qw::MessageBox(text, qw::MsgButtons::Ok, qw::MsgIcon::Warning);
}

void AppLibraryReporter::EditLibraryFile(const std::string& path, int position) {
    EditFileAtLine(path, LineOfPosition(path, position));
}

void AppLibraryReporter::EditFileAtLine(const std::string& path, int line) {
    QStringList arguments = editorArguments;
    arguments << QString("+%1").arg(std::max(line, 0) + 1) << QString::fromStdString(path);
    if (!RunProgramAndWait(editorProgram, arguments)) qw::MessageBox("Unable to edit library");
}
