// The program's entry point: the application object starts the program and
// the toolkit's event loop runs it.

#include "app/ui/nusk_app.h"
#include "drawing/ui/view_window.h"
#include "elements/ui/el_double_dialogs.h"
#include "elements/ui/plot_dialogs.h"
#include "platform/clipboard_text.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/qt_services.h"
#include "pll/ui/transient_progress.h"

#include <clocale>

int main(int argc, char** argv) {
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
