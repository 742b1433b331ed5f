// The program's entry point: the application object starts the program and
// the toolkit's event loop runs it.

#include "app/command_line.h"
#include "app/ui/nusk_app.h"
#include "drawing/ui/view_window.h"
#include "elements/ui/el_double_dialogs.h"
#include "elements/ui/plot_dialogs.h"
#include "platform/clipboard_text.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/qt_services.h"
#include "pll/ui/transient_progress.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// A print from the command line shows no window, so it needs no screen: unless
// the user chose a platform, it draws offscreen. It then runs without a
// display, and nothing it opens can appear on a screen and wait there.
void ChoosePrintPlatform(const CommandLineInfo& info) {
    if (info.namesPlatform) return;
    if (const char* chosen = std::getenv("QT_QPA_PLATFORM"); chosen && *chosen) return;
    if (info.IsPrintCommand()) setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

} // namespace

int main(int argc, char** argv) {
    // A wrong command line is said before the toolkit starts, so that it is
    // said the same with a display or without one, and no window opens.
    const CommandLineInfo info = CommandLineInfo::Parse(std::vector<std::string>(argv + 1, argv + argc));
    if (!info.error.empty()) {
        std::fprintf(stderr, "quenwick: %s\n%s", info.error.c_str(), CommandLineUsage().c_str());
        return 2;
    }
    ChoosePrintPlatform(info);
    QuenwickApplication app(argc, argv);
    // The toolkit sets the locale from the environment; numbers in files and
    // in the user interface are always read and written in the C form.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName("Quenwick");
    QApplication::setOrganizationName("Pellworth");
    qw::InstallQtServices();
    // The window layer's dialogs and views for the model's requests.
    InstallParameterDialogs();
    InstallPlotDialogs();
    InstallTransientProgressBox(nullptr);
    RegisterWorksheetViewFactory();
    qw::SetClipboardTextWriter([](const std::string& text) { qw::SetClipboardText(text); });

    CNuskApp theApp;
    AppEnvironment environment;
    const QStringList arguments = QApplication::arguments();
    for (qsizetype i = 1; i < arguments.size(); ++i)
        environment.arguments.push_back(arguments[i].toStdString());
    if (!theApp.InitInstance(environment)) {
        const int code = theApp.printedAndDone ? 0 : 1;
        theApp.ExitInstance();
        return code;
    }
    const int code = QApplication::exec();
    theApp.ExitInstance();
    return code;
}
