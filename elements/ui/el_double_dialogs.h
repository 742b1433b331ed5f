#pragma once
// The dialogs of a numeric parameter: its property sheet with the "Edit" page
// (increment method, factor, step, smart exponents) and the "Format" page
// (number form, significant digits, units), and the small dialog that asks
// the user for one number.

#include "elements/el_double.h"

#include <QDialog>
#include <QWidget>

class ELDblEdit;
class QButtonGroup;
class QCheckBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QTabWidget;

class ELDoubleEditPPage : public QWidget {
    Q_OBJECT
public:
    explicit ELDoubleEditPPage(QWidget* parent = nullptr);
    // Shows the page model (the step box is attached to its own parameter).
    void Load();
    // Reads the controls into the page model; false with a message when the
    // factor is out of range.
    bool Save(std::string& message);

    ELDoubleEditPageModel model;
    QButtonGroup* methods;
    ELDblEdit* stepBox;
    QLineEdit* factorBox;
    QCheckBox* smartExponents;
};

class ELDoubleFormatPPage : public QWidget {
    Q_OBJECT
public:
    explicit ELDoubleFormatPPage(QWidget* parent = nullptr);
    void Load();
    // False with a message when the digits are out of range.
    bool Save(std::string& message);

    ELDoubleFormatPageModel model;
    QButtonGroup* forms;
    QLineEdit* digitsBox;
    QLineEdit* unitsBox;
    QCheckBox* disableUnits;
};

// The property sheet: the two pages, OK and Cancel (no Apply). OK applies both
// pages to the parameter; Cancel changes nothing.
class ELDoublePropertySheet : public QDialog {
    Q_OBJECT
public:
    ELDoublePropertySheet(ELDouble& parameter, QWidget* parent = nullptr);
    void accept() override;

    ELDouble& parameter;
    QTabWidget* tabs;
    ELDoubleEditPPage* editPage;
    ELDoubleFormatPPage* formatPage;
    QDialogButtonBox* buttons;
};

// Asks for one number: the caption is `title` (when set), the prompt stands
// above the box, and after OK `value` holds the entered number.
class EditELDoubleDlg : public QDialog {
    Q_OBJECT
public:
    explicit EditELDoubleDlg(QWidget* parent = nullptr);
    // Sets the dialog up from the model's title, prompt, units and value.
    void Initialise();
    void accept() override;

    EditELDoubleModel model;
    QLabel* promptLabel;
    ELDblEdit* valueBox;
    QDialogButtonBox* buttons;
};

// Lets numeric parameters show their property sheet ("Properties" on their menu).
void InstallParameterDialogs();
