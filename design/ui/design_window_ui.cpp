/*
 * Shows the design's dialogs: the Frequency Wizard through the installable hook, and the Options
 * dialog on the stored parent.
 */
#include "design/ui/design_window_ui.h"

#include "design/ui/options_dialog.h"

bool DesignWindowUi::RunFrequencyWizard(QorDesignContext& context) {
    return frequencyWizard && frequencyWizard(context, parent_);
}

// optionBits is written only when the dialog ends with OK.
bool DesignWindowUi::EditOptions(std::int32_t& optionBits) {
    OptionsDialog dialog(optionBits, parent_);
    if (dialog.exec() != QDialog::Accepted) return false;
    optionBits = dialog.OptionBits();
    return true;
}
