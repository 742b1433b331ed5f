#pragma once
// The design context's dialogs on screen: the Options dialog, and the
// Frequency Wizard through the hook its dialog fills in.

#include "design/design_ui.h"

#include <functional>

class QWidget;

class DesignWindowUi : public DesignUi {
public:
    explicit DesignWindowUi(QWidget* parent = nullptr) : parent_(parent) {}

    // Runs the Frequency Wizard dialog modally; true when it ended with OK.
    // Empty until the dialog is installed: the wizard then counts as cancelled.
    std::function<bool(QorDesignContext& context, QWidget* parent)> frequencyWizard;

    bool RunFrequencyWizard(QorDesignContext& context) override;
    bool EditOptions(std::int32_t& optionBits) override;

private:
    QWidget* parent_;
};
