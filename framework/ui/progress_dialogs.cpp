/*
 * Two boxes that a long calculation drives itself. ProgressDialog is filled in through line1 and
 * line2 and shown with Create, then moved with SetPos and polled with PumpMessages. PumpMessages
 * lets Qt handle pending events and returns the cancelled flag that Cancel or Escape set through
 * reject. StatusBoxDialog only shows two centred labels, which SetLines replaces.
 */
#include "framework/ui/progress_dialogs.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

ProgressDialog::ProgressDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("qw_progress");
    setWindowTitle("Progress meter");
    text1 = new QLabel("Time simulation in progress ", this);
    text1->setAlignment(Qt::AlignCenter);
    bar = new QProgressBar(this);
    bar->setRange(0, 100);
    bar->setValue(0);
    text2 = new QLabel(this);
    text2->setAlignment(Qt::AlignCenter);
    cancelButton = new QPushButton("Cancel", this);
    // Cancel goes through the overridden reject, so pressing it only sets the flag.
    connect(cancelButton, &QPushButton::clicked, this, &ProgressDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text1);
    layout->addWidget(bar);
    layout->addWidget(text2);
    layout->addWidget(cancelButton, 0, Qt::AlignHCenter);
    setWindowModality(Qt::ApplicationModal);
    // Wide enough for the window manager to show the whole title beside its
    // buttons (the box's own contents would make it narrower).
    const int titleWidth =
        QFontMetrics(QApplication::font("QMdiSubWindowTitleBar")).horizontalAdvance(windowTitle());
    // Example: a title 100 pixels wide gives 100 * 3 / 2 + 160 = 310, which is above the 280
    // floor, so the box is 310 pixels wide.
    setMinimumWidth(std::max(280, titleWidth * 3 / 2 + 160));
}

void ProgressDialog::Create() {
    // An empty line1 keeps the label's default text, but line2 is always copied, so an empty line2
    // leaves the second label blank.
    if (!line1.isEmpty()) text1->setText(line1);
    text2->setText(line2);
    show();
}

void ProgressDialog::SetPos(int percent) {
    // Out-of-range input is pinned: 130 shows as 100 and -5 as 0.
    bar->setValue(std::clamp(percent, 0, 100));
}

int ProgressDialog::PumpMessages() {
    // The box is raised on every poll so it stays in front while the calculation runs.
    raise();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return cancelled;
}

void ProgressDialog::reject() {
    cancelled = 1;
}

StatusBoxDialog::StatusBoxDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("qw_status_box");
    setWindowTitle("Dialog");
    text1 = new QLabel(this);
    text2 = new QLabel(this);
    text1->setAlignment(Qt::AlignCenter);
    text2->setAlignment(Qt::AlignCenter);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text1);
    layout->addWidget(text2);
}

void StatusBoxDialog::Create() {
    show();
}

void StatusBoxDialog::SetLines(const QString& first, const QString& second) {
    text1->setText(first);
    text2->setText(second);
}
