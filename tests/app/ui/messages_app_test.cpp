// The messages of a real design in the application: the design document
// reads the program's own message texts, so each log line says what it
// means, the summary's count matches the warnings shown, a run stopped by an
// error names it, and without a log window the same text comes in a message
// box whose Help opens the message's topic. A picture of the log after such
// a run, and after a run with warnings, are written to build/review/messages/.

#include "design_run.h"

#include "framework/message_texts.h"
#include "framework/ui/log_view.h"
#include "pll/freq_domain.h"

#include <QImage>

#include <algorithm>

namespace {

using namespace apptest;

std::vector<std::string> LogLines(CChildFrame* frame) {
    std::vector<std::string> lines;
    for (const QString& line : frame->logView->toPlainText().split('\n')) lines.push_back(line.toStdString());
    return lines;
}

// Lines that carry a message: one tab, then the message's text.
std::vector<std::string> MessageLines(const std::vector<std::string>& lines) {
    std::vector<std::string> messages;
    for (const std::string& line : lines)
        if (line.size() >= 1 && line[0] == '\t' && (line.size() == 1 || line[1] != '\t'))
            messages.push_back(line);
    return messages;
}

bool Contains(const std::vector<std::string>& lines, const std::string& wanted) {
    return std::find(lines.begin(), lines.end(), wanted) != lines.end();
}

class DesignMessages : public AppRun {
protected:
    ~DesignMessages() override { QuenwickDoc::Services().newSpecification = nullptr; }
    AnsweringPresenter presenter;
};

TEST_F(DesignMessages, TheLogAndTheMessageBoxesSayWhatEachMessageMeans) {
    ASSERT_TRUE(Start({"--no-splash"}));
    NewDesignsOf("ZR421");
    CChildFrame* frame = ShowNewDesign();
    QuenwickDoc* doc = DesignOf(frame);
    ASSERT_NE(doc, nullptr);
    ASSERT_NE(frame->logView, nullptr);

    ELOFreqDomain* fd = doc->Context().FreqDomain();
    ASSERT_NE(fd, nullptr);
    const double fmax = fd->fmax.value;
    const double fmin = fd->fmin.value;
    // A sweep too narrow for the report's statistics: each says so in a warning.
    ASSERT_EQ(fd->fmax.EnterValue(fmin * 2.0, 1, 1), 1);
    QApplication::processEvents();
    // Every message line of the run has its text; the summary counts the
    // warnings that show.
    std::vector<std::string> lines = LogLines(frame);
    int warnings = 0;
    for (const std::string& line : MessageLines(lines)) {
        EXPECT_GT(line.size(), 2u) << "a message without its text";
        if (line.rfind("\tWarning", 0) == 0) ++warnings;
    }
    EXPECT_GE(warnings, 1) << frame->logView->toPlainText().toStdString();
    const std::string summary =
        "\t\t" + std::to_string(warnings) +
        (warnings == 1 ? " warning,  processing complete " : " warnings,  processing complete ");
    EXPECT_TRUE(Contains(lines, summary)) << frame->logView->toPlainText().toStdString();
    EXPECT_TRUE(app->mainFrame->grab().toImage().save(
        QString::fromStdString((qwtest::ReviewDir("messages") / "log_with_warnings.png").string())));

    ASSERT_EQ(fd->fmax.EnterValue(fmax, 1, 1), 1);
    QApplication::processEvents();

    // Fmin above Fmax stops the run with the analysis' message and its detail.
    ASSERT_EQ(fd->fmin.EnterValue(2.0 * fmax, 1, 1), 1);
    QApplication::processEvents();
    lines = LogLines(frame);
    EXPECT_TRUE(Contains(lines, "\tError 204: Bad Data in Freq Domain Fmin must be < Fmax"))
        << frame->logView->toPlainText().toStdString();
    EXPECT_TRUE(Contains(lines, "\tProcessing Terminated due to error"));
    // A run that ended in its error did not complete, and its summary says so.
    const auto containing = [&](const char* text) {
        return std::count_if(lines.begin(), lines.end(),
                             [&](const std::string& l) { return l.find(text) != std::string::npos; });
    };
    EXPECT_EQ(containing("processing complete"), 0) << frame->logView->toPlainText().toStdString();
    EXPECT_EQ(containing(" processing stopped by the error"), 1)
        << frame->logView->toPlainText().toStdString();
    // Its line opens the message's help.
    auto* log = frame->logView;
    int errorLine = -1;
    for (int i = 0; i < static_cast<int>(lines.size()); ++i)
        if (lines[static_cast<std::size_t>(i)].rfind("\tError 204", 0) == 0) errorLine = i;
    bool helpFound = false;
    for (int i = 0; i < log->helpLineCount; ++i)
        if (log->helpLines[i].line == errorLine) {
            EXPECT_EQ(log->helpLines[i].helpId, msg::HelpId(msg::kBadFreqDomainData));
            helpFound = true;
        }
    EXPECT_TRUE(helpFound);
    EXPECT_EQ(presenter.Texts(), std::vector<std::string>());

    // The log as the user sees it after the run with its error.
    const QImage picture = app->mainFrame->grab().toImage();
    EXPECT_TRUE(picture.save(
        QString::fromStdString((qwtest::ReviewDir("messages") / "log_after_error.png").string())));

    // Without a log window the same message comes in a box with Help.
    doc->manager->logView = nullptr;
    fd->fmin.EnterValue(3.0 * fmax, 1, 1);
    QApplication::processEvents();
    bool boxShown = false;
    for (const auto& m : presenter.messages)
        if (m.text == "Error 204: Bad Data in Freq Domain Fmin must be < Fmax") {
            EXPECT_EQ(m.helpId, msg::HelpId(msg::kBadFreqDomainData));
            boxShown = true;
        }
    EXPECT_TRUE(boxShown);
    doc->manager->logView = frame->logView;
    fd->fmin.EnterValue(fmax / 1000.0, 1, 1);
    QApplication::processEvents();
}

} // namespace
