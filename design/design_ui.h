#pragma once
// The dialogs the design context runs on itself. The window layer implements
// them; without one (tests, a design opened headless) every dialog counts as
// cancelled. Message boxes go through the platform's presenter (qw::MessageBox),
// which the window layer installs and which records them in tests.

#include <cstdint>

class QorDesignContext;

class DesignUi {
public:
    virtual ~DesignUi() = default;
    // Runs the Frequency Wizard on the context's plan; true when it ended with OK.
    virtual bool RunFrequencyWizard(QorDesignContext& context) = 0;
    // Runs the "Set Preferences" dialog on `optionBits`; true when it ended
    // with OK (the word then holds the dialog's result).
    virtual bool EditOptions(std::int32_t& optionBits) = 0;
};
