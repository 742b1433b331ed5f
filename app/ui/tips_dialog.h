#pragma once
// The tips window and the welcome pages. In tips mode the window shows one
// technical tip set into the tip page template, a different tip at each start,
// and can be left only after two seconds; in welcome mode it steps through the
// pages of "wel.dat" with "Next >>" and "<< Previous" and ends with "Finished".

#include "app/tips.h"
#include "app/welcome_file.h"
#include "framework/rich_edit_doc.h"
#include "platform/rich_text.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>
#include <string>

class QPushButton;
class RegistrySettings;
class YARichEdViewer;
namespace qw {
class TimerSet;
}

class AdDlg : public QDialog {
    Q_OBJECT
public:
    enum Mode { kTips = 1, kWelcome = 3 };
    // How long the tips window keeps its buttons hidden (ms).
    static constexpr int kButtonDelayMs = 2000;

    // `resFolder` holds "tips.rtf", "tiptemplate.rtf" and "wel.dat" (one
    // trailing '/'); `settings` keeps the tip counter (tips mode).
    AdDlg(Mode mode, std::string resFolder, RegistrySettings* settings, QWidget* parent = nullptr);
    ~AdDlg() override;

    // Set before the window is shown: a title in place of the caption, and the
    // address that the visit button opens (empty: the product page).
    QString title;
    QString webAddress;
    // Opens an address for the visit button (the application's service).
    std::function<void(const std::string&)> openWebAddress;
    std::string productPage;

    // The buttons' actions, as the buttons run them.
    void OnNextTip();
    void OnPrevious();
    void OnVisit();
    // The end of the button delay (timer 1).
    void OnButtonDelayOver();

    Mode mode;
    int pageIndex = -1;
    YARichEditDoc page;
    std::unique_ptr<AdFile> welcomeFile;
    qw::RichDocument tipsText;
    std::string templateBytes;

    QPushButton* continueButton;
    QPushButton* visitButton;
    QPushButton* nextButton;
    QPushButton* previousButton;
    YARichEdViewer* viewer;

    // Leaving is possible once Continue shows.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Initialise();
    static void ShowButton(QPushButton* button, bool show);
    std::string resFolder_;
    RegistrySettings* settings_;
    qw::TimerSet* timers_;
    bool initialised_ = false;
};
