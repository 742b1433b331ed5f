// The program's entry point. The application shell grows around this: until it
// exists, the program shows its bare main window.

#include <QApplication>
#include <QMainWindow>

#include <clocale>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The toolkit sets the locale from the environment; numbers in files and
    // in the user interface are always read and written in the C form.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName("Quenwick");
    QApplication::setOrganizationName("Quenwick");

    QMainWindow window;
    window.setWindowTitle("Quenwick");
    window.resize(1200, 800);
    window.show();
    return QApplication::exec();
}
