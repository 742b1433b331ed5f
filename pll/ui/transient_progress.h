#pragma once
// The progress box of a long transient simulation: the program's progress
// dialog, with Cancel and Escape ending the run.

#include "pll/transient_sim.h"

#include <memory>

class ProgressDialog;
class QWidget;

class TransientProgressBox : public TransientProgress {
public:
    explicit TransientProgressBox(QWidget* parent);
    ~TransientProgressBox() override;
    // Shows the box on the first call, moves its bar, handles its pending
    // events; false once the user pressed Cancel or Escape.
    bool Update(int percent) override;
    void Close() override;
    ProgressDialog* Dialog() const { return dialog.get(); }

private:
    QWidget* parent;
    std::unique_ptr<ProgressDialog> dialog;
};

// Makes every transient run of the program show its box over `parent`.
void InstallTransientProgressBox(QWidget* parent);
