#pragma once
// "Print Setup": the printer, the paper and the orientation that every print
// of the program starts from.

#include "platform/print_setting.h"

#include <QDialog>

class QButtonGroup;
class QComboBox;
class QDialogButtonBox;

namespace qw {

class PrintSetupDialog : public QDialog {
    Q_OBJECT
public:
    // Shows `setting`; an unset paper shows the default printer's paper (A4
    // when that is not offered), an unset orientation portrait.
    explicit PrintSetupDialog(const PrintSetting& setting, QWidget* parent = nullptr);
    // What the dialog shows now.
    PrintSetting Setting() const;

    QComboBox* printerBox;
    QComboBox* paperBox;
    QButtonGroup* orientation;
    QDialogButtonBox* buttons;
};

// Runs the dialog on the shared setting; OK replaces it (and so stores it).
// True after OK.
bool RunPrintSetup(QWidget* parent);

} // namespace qw
