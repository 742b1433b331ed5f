#pragma once
// Two small boxes that long calculations open: a progress box with a Cancel
// button that the calculation updates and polls without giving up control, and
// a status box with two centred lines.
//
// While the progress box is open it blocks input to every other window, so the
// only input the program takes during a calculation is the box's own; posted
// work that arrives while the box pumps (a recalculation request) waits until
// the running calculation has returned.

#include <QDialog>
#include <QString>

class QLabel;
class QProgressBar;
class QPushButton;

class ProgressDialog : public QDialog {
    Q_OBJECT
public:
    explicit ProgressDialog(QWidget* parent = nullptr);

    // Shows the box modeless (the lines come from line1 and line2).
    void Create();
    // Moves the bar (0 to 100 percent).
    void SetPos(int percent);
    // Handles what is pending for the box and returns whether Cancel was pressed.
    int PumpMessages();

    QString line1;
    QString line2;
    int cancelled = 0;
    QLabel* text1;
    QLabel* text2;
    QProgressBar* bar;
    QPushButton* cancelButton;

protected:
    // Cancel and Escape set `cancelled`; the box stays open for the caller to close.
    void reject() override;
};

class StatusBoxDialog : public QDialog {
    Q_OBJECT
public:
    explicit StatusBoxDialog(QWidget* parent = nullptr);
    void Create();
    void SetLines(const QString& first, const QString& second);

    QLabel* text1;
    QLabel* text2;
};
