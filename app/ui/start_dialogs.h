#pragma once
// The starting dialog ("Start Quenwick": a new design, an existing design or
// the last design) and the about box.

#include <QDialog>
#include <QString>

class QButtonGroup;
class QLabel;
class QRadioButton;

class StartingDialog : public QDialog {
    Q_OBJECT
public:
    enum Choice { kNewDesign = 0, kOpenDesign = 1, kLastDesign = 2 };

    // `lastFile` is shown shortened to fit one line; without one, the
    // last-design choice is disabled.
    explicit StartingDialog(const QString& lastFile, QWidget* parent = nullptr);

    // The choice when the dialog ends with OK.
    int choice = kNewDesign;
    QString fileText;

    QButtonGroup* group;
    QLabel* fileLabel;

    // Keeps the chosen button as the choice.
    void accept() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(const QString& buildDate, QWidget* parent = nullptr);
    QLabel* versionLabel;
    QLabel* buildDateLabel;
};
