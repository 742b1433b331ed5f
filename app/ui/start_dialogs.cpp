/*
 * Builds the start-up choice dialog and the About dialog. StartingDialog offers three radio
 * buttons whose group ids are their positions in the text array. Their id is stored in choice only
 * when OK is pressed, and the last-design choice is enabled only when a last file is given. F1
 * opens the dialog's help topic. CAboutDlg shows the product version text, the given build date
 * and a one-line summary.
 */
#include "app/ui/start_dialogs.h"

#include "app/app_profile.h"
#include "app/command_line.h"
#include "app/ui/app_commands.h"
#include "platform/ui_services.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

StartingDialog::StartingDialog(const QString& lastFile, QWidget* parent) : QDialog(parent) {
    setObjectName("qw_starting_dialog");
    setWindowTitle("Start Quenwick");
    // The last design is offered only when there is one to open.
    const bool hasLastFile = !lastFile.isEmpty();
    // With no last design, fileText stays empty, so the label below shows nothing.
    if (hasLastFile) fileText = QString::fromStdString(ShortenPathForDisplay(lastFile.toStdString()));
    group = new QButtonGroup(this);
    const char* texts[] = {"Start a new design", "Open an existing design", "open the last design: "};
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("How would you like to begin?", this));
    for (int i = 0; i < 3; ++i) {
        auto* radio = new QRadioButton(texts[i], this);
        radio->setObjectName(QString("qw_start_choice_%1").arg(i));
        group->addButton(radio, i);
        layout->addWidget(radio);
    }
    fileLabel = new QLabel(fileText, this);
    fileLabel->setObjectName("qw_start_last_file");
    fileLabel->setContentsMargins(24, 0, 0, 0);
    // Plain text, so a path is never interpreted as rich-text markup.
    fileLabel->setTextFormat(Qt::PlainText);
    layout->addWidget(fileLabel);
    group->button(kLastDesign)->setEnabled(hasLastFile);
    fileLabel->setEnabled(hasLastFile);
    // One button is checked from the start in an exclusive group, so checkedId yields a real id on
    // OK.
    group->button(kNewDesign)->setChecked(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addSpacing(8);
    layout->addWidget(buttons);
    setMinimumWidth(420);
}

void StartingDialog::accept() {
    // Cancel skips this, leaving choice unchanged.
    choice = group->checkedId();
    QDialog::accept();
}

void StartingDialog::keyPressEvent(QKeyEvent* event) {
    // F1 is consumed here; every other key, such as Escape or Enter, falls through to QDialog's
    // handling.
    if (event->key() == Qt::Key_F1) {
        qw::ShowHelp(appcmd::kHelpStartingDialog);
        return;
    }
    QDialog::keyPressEvent(event);
}

CAboutDlg::CAboutDlg(const QString& buildDate, QWidget* parent) : QDialog(parent) {
    setObjectName("qw_about_dialog");
    setWindowTitle("About Quenwick");
    auto* layout = new QVBoxLayout(this);
    versionLabel =
        new QLabel(QString::fromUtf8(kProductVersionText.data(), kProductVersionText.size()), this);
    buildDateLabel = new QLabel(QString("Build Date: %1").arg(buildDate), this);
    layout->addWidget(versionLabel);
    layout->addWidget(buildDateLabel);
    layout->addWidget(
        new QLabel("Short-range radio link design: PLL, loop filter, VCO, link budget and spectrum.", this));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
}
