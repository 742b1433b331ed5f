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

// Writes a help topic into a help folder.
void WriteTopic(const QTemporaryDir& dir, const char* name, const QByteArray& html) {
    QFile file(dir.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(html);
}

TEST(QtServicesTest, MessageBoxWithHelpOpensTheTopicAndStaysOpenUntilOk) {
    QtServices services;
    QTemporaryDir dir;
    WriteTopic(dir, "196613.html", "<html><body><p>Own topic</p></body></html>");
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
    WriteTopic(dir, "index.html", "<p>Contents</p>");
    EXPECT_TRUE(qw::HelpWindow::Instance().ShowTopic(20001));
    EXPECT_TRUE(qw::HelpWindow::Instance().CurrentFile().endsWith("index.html"));
    qw::HelpWindow::Instance().hide();
    qw::SetHelpFolder({});
}

// Where help opens: beside the asking window when there is room (narrowed
// down to 480 pixels if that makes it fit), else over the asking window's
// right part in the middle of its height; always whole on the screen. The
// screen is 1600x1000 and the frame 1 pixel wide with a 19-pixel title bar,
// so the frame around a 640x480 window is 642x500; every expected rectangle
// is worked out by hand from those numbers.
TEST(HelpWindowPlacement, BesideTheAskingWindowElseOverItAndAlwaysWholeOnTheScreen) {
    const QRect screen(0, 0, 1600, 1000);
    const QMargins frame(1, 19, 1, 1);
    struct Case {
        const char* what;
        QRect asker; // frame
        QRect screen;
        QRect help; // client
    };
    const Case cases[] = {
        // Right of the wizard there are 1600 - (509 + 562 + 8) - 2 = 519 pixels.
        {"a centred wizard: narrowed to the right of it", QRect(509, 240, 562, 440), screen,
         QRect(1080, 259, 519, 480)},
        {"room on the right", QRect(0, 100, 400, 300), screen, QRect(409, 119, 640, 480)},
        // Left of it: 1100 - 8 - 642 = 450.
        {"room on the left only", QRect(1100, 100, 500, 300), screen, QRect(451, 119, 640, 480)},
        // Centred on the right edge (1600 - 321), pulled back to 1600 - 642;
        // the middle of the height: (1000 - 500) / 2 = 250.
        {"a maximised window", QRect(0, 0, 1600, 1000), screen, QRect(959, 269, 640, 480)},
        // Level with it at 900, pulled up to 1000 - 500.
        {"a window reaching past the screen's corner", QRect(1500, 900, 400, 300), screen,
         QRect(851, 519, 640, 480)},
        // 190 pixels on either side: over it, from 600 - 321 pulled back to
        // 800 - 642 = 158, and 150 + (300 - 500) / 2 = 50 high.
        {"a small screen", QRect(200, 150, 400, 300), QRect(0, 0, 800, 600), QRect(159, 69, 640, 480)},
        // The screen is smaller than the window: the window shrinks to it.
        {"a screen smaller than help", QRect(0, 0, 300, 200), QRect(0, 0, 500, 400), QRect(1, 19, 498, 380)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QRect help = qw::PlaceHelpWindow(c.asker, QSize(640, 480), frame, c.screen, 480);
        EXPECT_EQ(help, c.help);
        EXPECT_TRUE(c.screen.contains(help.marginsAdded(frame)));
    }
}

// Counts the mouse presses that reach a widget.
struct PressCounter : QObject {
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress) ++presses;
        return false;
    }
    int presses = 0;
};

// Help asked from a dialog that waits for an answer opens in front of it,
// beside it, and takes clicks while the dialog is open; so does help that was
// already open when the dialog opened.
TEST(QtServicesTest, HelpStaysUsableWhileADialogWaitsForAnAnswer) {
    QtServices services;
    QTemporaryDir dir;
    WriteTopic(dir, "index.html", "<p>Contents</p>");
    qw::SetHelpFolder(dir.path().toStdString());
    qw::HelpWindow& help = qw::HelpWindow::Instance();
    help.hide();
    PressCounter counter;
    help.Browser()->viewport()->installEventFilter(&counter);
    const auto clickInHelp = [&help, &counter] {
        counter.presses = 0;
        // Through the window system, which drops the clicks of a blocked window.
        QWidget* text = help.Browser()->viewport();
        QTest::mouseClick(help.windowHandle(), Qt::LeftButton, {}, text->mapTo(&help, QPoint(20, 20)));
        return counter.presses;
    };

    QWidget main;
    main.setGeometry(10, 40, 300, 200);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    for (const bool helpFirst : {false, true}) {
        SCOPED_TRACE(helpFirst ? "help open before the dialog" : "help asked from the dialog");
        if (helpFirst) {
            main.activateWindow();
            ASSERT_TRUE(qw::ShowHelp(0));
        }
        QDialog dialog(&main);
        // Room for help on its right on any screen of 800 pixels or more.
        dialog.setGeometry(20, 60, 200, 150);
        int pressesWhileOpen = -1;
        QRect helpFrame, dialogFrame;
        bool helpVisible = false;
        QTimer::singleShot(0, [&] {
            QApplication::processEvents();
            if (!helpFirst) qw::ShowHelp(0);
            QApplication::processEvents();
            helpVisible = help.isVisible();
            helpFrame = help.frameGeometry();
            dialogFrame = dialog.frameGeometry();
            pressesWhileOpen = clickInHelp();
            dialog.reject();
        });
        dialog.exec();
        EXPECT_TRUE(helpVisible);
        EXPECT_EQ(pressesWhileOpen, 1) << "the click in help was blocked by the dialog";
        EXPECT_TRUE(help.screen()->availableGeometry().contains(helpFrame));
        if (!helpFirst) EXPECT_FALSE(helpFrame.intersects(dialogFrame));
    }
    // With the dialog gone help stays and takes clicks.
    EXPECT_TRUE(help.isVisible());
    EXPECT_EQ(clickInHelp(), 1);
    help.Browser()->viewport()->removeEventFilter(&counter);
    help.hide();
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
