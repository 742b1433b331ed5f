// The program's entry point. The application shell grows around this: until it
// exists, the program shows one empty workbook with its tabs and log.

#include "framework/ui/workbook_frame.h"
#include "platform/ui/qt_services.h"

#include <QApplication>
#include <QDir>

#include <clocale>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The toolkit sets the locale from the environment; numbers in files and
    // in the user interface are always read and written in the C form.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName("Quenwick");
    QApplication::setOrganizationName("Quenwick");
    qw::InstallQtServices();
    qw::SetHelpFolder(QDir(QApplication::applicationDirPath() + "/../help").absolutePath().toStdString());

    CYAWorkbookDoc workbook;
    workbook.SetTitle("Workbook1");
    YAWorkbookFrame window(&workbook);
    window.resize(1200, 800);
    window.InitialUpdateFrame();
    window.show();
    return QApplication::exec();
}
