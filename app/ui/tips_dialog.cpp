/*
 * Runs the tips window and the welcome pages in one dialog whose buttons call OnNextTip,
 * OnPrevious and OnVisit, all drawing into the shared document `page` that the viewer displays.
 * Setup waits for the first show, when Initialise applies `title` and `webAddress`, hides buttons
 * by mode and loads the content. In tips mode timer 1 brings the buttons back once after
 * kButtonDelayMs; in welcome mode `pageIndex`, starting at -1, tracks the shown page and decides
 * which buttons show. Closing is refused while Continue is hidden.
 */
#include "app/ui/tips_dialog.h"

#include "app/app_profile.h"
#include "app/ui/app_commands.h"
#include "framework/ui/rich_edit_view.h"
#include "platform/files.h"
#include "platform/rtf_reader.h"
#include "platform/ui/timers.h"
#include "platform/ui_services.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

namespace {

std::string ReadStart(const std::string& path, std::size_t maxBytes) {
    // Only the start of a larger file is read, as the old window did.
    try {
        // The read is capped at 64 MiB and only the first maxBytes are kept.
        std::vector<std::uint8_t> bytes = qw::ReadFileBytes(path, 64u << 20);
        if (bytes.size() > maxBytes) bytes.resize(maxBytes);
        return std::string(bytes.begin(), bytes.end());
    } catch (const std::exception&) {
        // An unreadable file gives an empty string; an empty template makes OnNextTip show
        // nothing.
        return {};
    }
}

} // namespace

AdDlg::AdDlg(Mode m, std::string resFolder, RegistrySettings* settings, QWidget* parent)
    : QDialog(parent), mode(m), resFolder_(std::move(resFolder)), settings_(settings) {
    setObjectName("qw_tips_dialog");
    setWindowTitle("Marrowind Tech Tips");
    resize(600, 440);
    viewer = new YARichEdViewer(this);
    viewer->setObjectName("qw_tips_viewer");
    viewer->document = &page;
    continueButton = new QPushButton("Continue", this);
    continueButton->setObjectName("qw_tips_continue");
    continueButton->setDefault(true);
    visitButton = new QPushButton("Visit the Marrowind Web Site", this);
    visitButton->setObjectName("qw_tips_visit");
    nextButton = new QPushButton("Next Tip", this);
    nextButton->setObjectName("qw_tips_next");
    previousButton = new QPushButton("<< Previous", this);
    previousButton->setObjectName("qw_tips_previous");
    // With autoDefault off, focusing these buttons does not take Enter away from Continue, the
    // default button.
    previousButton->setAutoDefault(false);
    nextButton->setAutoDefault(false);
    visitButton->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(previousButton);
    buttons->addWidget(nextButton);
    buttons->addWidget(visitButton);
    buttons->addStretch(1);
    buttons->addWidget(continueButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(viewer, 1);
    layout->addLayout(buttons);

    connect(continueButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(visitButton, &QPushButton::clicked, this, [this] { OnVisit(); });
    connect(nextButton, &QPushButton::clicked, this, [this] { OnNextTip(); });
    connect(previousButton, &QPushButton::clicked, this, [this] { OnPrevious(); });
    // Only timer id 1 is used; other ids are ignored.
    timers_ = new qw::TimerSet(
        [this](int id) {
            if (id == 1) OnButtonDelayOver();
        },
        this);
}

AdDlg::~AdDlg() = default;

void AdDlg::ShowButton(QPushButton* button, bool show) {
    // Disabled as well as hidden, so a hidden button cannot be activated.
    button->setEnabled(show);
    button->setVisible(show);
}

void AdDlg::showEvent(QShowEvent* event) {
    // Deferred to the first show so that `title`, `webAddress` and the other fields set after
    // construction are used.
    if (!initialised_) Initialise();
    QDialog::showEvent(event);
}

void AdDlg::Initialise() {
    initialised_ = true;
    if (!title.isEmpty()) setWindowTitle(title);
    if (!webAddress.isEmpty()) visitButton->setText("Visit " + webAddress);
    if (mode == kTips) {
        // In tips mode every button stays hidden until the delay timer ends.
        for (QPushButton* b : {continueButton, visitButton, nextButton, previousButton}) ShowButton(b, false);
    } else {
        welcomeFile = std::make_unique<AdFile>(resFolder_ + "wel.dat");
        continueButton->setText("Finished");
        for (QPushButton* b : {continueButton, visitButton, previousButton}) ShowButton(b, false);
        nextButton->setText("Next >>");
        ShowButton(nextButton, true);
    }
    viewer->CreateView();
    // In welcome mode this shows page 0; in tips mode the template is not read yet, so the call
    // returns at once and the second call below shows the tip.
    OnNextTip();
    if (mode == kTips) {
        // The delay is counted from here, before the tip files are read.
        timers_->SetTimer(1, kButtonDelayMs);
        qw::ReadRtf(ReadStart(resFolder_ + "tips.rtf", kMaxTipsBytes), tipsText);
        templateBytes = ReadStart(resFolder_ + "tiptemplate.rtf", kMaxTipTemplateBytes);
        OnNextTip();
    }
}

void AdDlg::OnButtonDelayOver() {
    ShowButton(continueButton, true);
    ShowButton(visitButton, true);
    if (mode == kTips) ShowButton(nextButton, true);
    continueButton->setFocus();
    // Killing timer 1 makes the delay fire once.
    timers_->KillTimer(1);
}

void AdDlg::OnNextTip() {
    if (mode == kTips) {
        // Without a template or settings the page stays empty.
        if (templateBytes.empty() || !settings_) return;
        page.SetRtf(templateBytes);
        TipCounter counter(*settings_);
        // The view is refreshed only when ShowNextTip reports that it set a tip.
        if (ShowNextTip(page.text, tipsText, counter)) page.UpdateAllViews(nullptr);
        return;
    }
    if (!welcomeFile || !welcomeFile->IsValid()) {
        // With no readable welcome file, Continue is shown so the window can still be left.
        ShowButton(continueButton, true);
        return;
    }
    ++pageIndex;
    if (auto archive = welcomeFile->GetWelcomePage(pageIndex)) page.Serialize(*archive);
    const int count = welcomeFile->PageCount();
    // With 3 pages, indexes 0 and 1 leave Continue hidden; index 2 shows it, hides Next and shows
    // Previous. With 1 page, index 0 shows Continue and hides Next at once.
    if (pageIndex >= count - 1) ShowButton(continueButton, true);
    if (pageIndex + 1 == count) ShowButton(nextButton, false);
    if (pageIndex >= 1) ShowButton(previousButton, true);
}

void AdDlg::OnPrevious() {
    if (!welcomeFile || !welcomeFile->IsValid()) return;
    if (pageIndex > 0) {
        --pageIndex;
        if (auto archive = welcomeFile->GetWelcomePage(pageIndex)) page.Serialize(*archive);
    }
    if (pageIndex >= welcomeFile->PageCount() - 1) ShowButton(continueButton, true);
    // Previous hides again on page 0, and Next always returns after stepping back.
    ShowButton(previousButton, pageIndex > 0);
    ShowButton(nextButton, true);
}

void AdDlg::OnVisit() {
    if (!openWebAddress) return;
    openWebAddress(webAddress.isEmpty() ? productPage : webAddress.toStdString());
}

void AdDlg::reject() {
    // Escape and the close box end in reject, so they do nothing during the tips delay or before
    // the last welcome page.
    if (continueButton->isHidden()) return;
    QDialog::reject();
}

void AdDlg::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1) {
        qw::ShowHelp(appcmd::kHelpTipsWindow);
        return;
    }
    QDialog::keyPressEvent(event);
}
