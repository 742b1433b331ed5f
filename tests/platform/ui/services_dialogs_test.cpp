#include "platform/ui/clipboard.h"
#include "platform/ui/printing.h"
#include "platform/ui/qt_services.h"
#include "platform/ui/timers.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Installs the Qt presenter for one test and puts the headless one back.
struct QtServices {
    QtServices() { qw::InstallQtServices(); }
    ~QtServices() { qw::SetUiPresenter(nullptr); }
};

QPushButton* Button(QDialog* box, QDialogButtonBox::StandardButton which) {
    return box->findChild<QDialogButtonBox*>()->button(which);
}

TEST(QtServicesTest, MessageBoxWithHelpOpensTheTopicAndStaysOpenUntilOk) {
    QtServices services;
    QTemporaryDir dir;
    QFile own(dir.filePath("196613.html"));
    ASSERT_TRUE(own.open(QIODevice::WriteOnly));
    own.write("<html><body><p>Own topic</p></body></html>");
    own.close();
    qw::SetHelpFolder(dir.path().toStdString());

    bool stillOpenAfterHelp = false;
    QString shownText;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<qw::MessageDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        shownText = box->findChild<QLabel*>("qw_message_text")->text();
        Button(box, QDialogButtonBox::Help)->click();
        stillOpenAfterHelp = box->isVisible();
        Button(box, QDialogButtonBox::Ok)->click();
    });
    qw::MsgResult r = qw::MessageBoxWithHelp("Loop filter cannot be built", 0x30005);
    EXPECT_EQ(r, qw::MsgResult::Ok);
    EXPECT_EQ(shownText, "Loop filter cannot be built");
    EXPECT_TRUE(stillOpenAfterHelp);
    EXPECT_TRUE(qw::HelpWindow::Instance().CurrentFile().endsWith("196613.html"));
    EXPECT_TRUE(qw::HelpWindow::Instance().Browser()->toPlainText().contains("Own topic"));
    qw::HelpWindow::Instance().hide();
    qw::SetHelpFolder({});
}

TEST(QtServicesTest, HelpFallsBackToTheDefaultTopicAndSaysWhenThereIsNone) {
    QTemporaryDir dir;
    qw::SetHelpFolder(dir.path().toStdString());
    EXPECT_FALSE(qw::HelpWindow::Instance().ShowTopic(20001));
    EXPECT_TRUE(qw::HelpWindow::Instance().Browser()->toPlainText().contains("No help"));
    QFile index(dir.filePath("index.html"));
    ASSERT_TRUE(index.open(QIODevice::WriteOnly));
    index.write("<p>Contents</p>");
    index.close();
    EXPECT_TRUE(qw::HelpWindow::Instance().ShowTopic(20001));
    EXPECT_TRUE(qw::HelpWindow::Instance().CurrentFile().endsWith("index.html"));
    qw::HelpWindow::Instance().hide();
    qw::SetHelpFolder({});
}

TEST(QtServicesTest, YesNoCancelAnswersAndWaitCursorNests) {
    QtServices services;
    QTimer::singleShot(0, [] {
        auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        Button(box, QDialogButtonBox::No)->click();
    });
    EXPECT_EQ(qw::MessageBox("Save?", qw::MsgButtons::YesNoCancel), qw::MsgResult::No);
    QTimer::singleShot(0, [] { QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Escape); });
    EXPECT_EQ(qw::MessageBox("Save?", qw::MsgButtons::YesNoCancel), qw::MsgResult::Cancel);

    {
        qw::WaitCursor outer;
        {
            qw::WaitCursor inner;
            EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        }
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(Output, ClipboardTextAndPictureRoundTrip) {
    qw::SetClipboardText("f = 2.4 GHz");
    EXPECT_EQ(qw::GetClipboardText(), "f = 2.4 GHz");
    QImage png(8, 4, QImage::Format_RGB32);
    png.fill(Qt::red);
    qw::SetClipboardPicture("<svg xmlns=\"http://www.w3.org/2000/svg\"/>", png);
    EXPECT_TRUE(qw::GetClipboardSvg().startsWith("<svg"));
    EXPECT_EQ(qw::GetClipboardImage().size(), QSize(8, 4));
}

TEST(Output, PdfHasOnePagePerCallAndTextDocumentsPrintWithMargins) {
    QTemporaryDir dir;
    QString path = dir.filePath("pages.pdf");
    std::vector<int> painted;
    ASSERT_TRUE(qw::WritePdf(path, 3, [&](QPainter& p, int page, const QRectF& area) {
        painted.push_back(page);
        p.drawRect(area.adjusted(10, 10, -10, -10));
    }));
    EXPECT_EQ(painted, (std::vector<int>{0, 1, 2}));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    EXPECT_EQ(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page "), 3);

    QTextDocument doc;
    doc.setPlainText("Report");
    QPdfWriter writer(dir.filePath("text.pdf"));
    qw::PrintTextDocument(doc, writer, 720);
    // 720 twips is half an inch, 12.7 mm.
    EXPECT_NEAR(writer.pageLayout().margins(QPageLayout::Millimeter).left(), 12.7, 0.01);
    EXPECT_GT(QFileInfo(dir.filePath("text.pdf")).size(), 0);
}

TEST(Output, NumberedTimersTickRestartAndStop) {
    std::vector<int> ticks;
    qw::TimerSet timers([&](int id) { ticks.push_back(id); });
    timers.SetTimer(7, 5);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticks.size() >= 2; }, 2000));
    timers.KillTimer(7);
    EXPECT_FALSE(timers.IsRunning(7));
    std::size_t n = ticks.size();
    QTest::qWait(30);
    EXPECT_EQ(ticks.size(), n);
    EXPECT_EQ(ticks.front(), 7);
}

} // namespace
