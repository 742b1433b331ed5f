/*
 * Shows the program's progress dialog, created on the first Update and destroyed by Close or the
 * destructor. InstallTransientProgressBox registers a factory that builds a new box for each run.
 */
#include "pll/ui/transient_progress.h"

#include "framework/ui/progress_dialogs.h"
#include "pll/time_domain.h"

#include <QPointer>

TransientProgressBox::TransientProgressBox(QWidget* p) : parent(p) {}

TransientProgressBox::~TransientProgressBox() {
    Close();
}

bool TransientProgressBox::Update(int percent) {
    if (!dialog) {
        dialog = std::make_unique<ProgressDialog>(parent);
        dialog->line1 = QStringLiteral("Running time simulation");
        dialog->line2 = QStringLiteral("Press Cancel or ESC to abort");
        dialog->Create();
    }
    dialog->SetPos(percent);
    // A nonzero result from PumpMessages is taken as a cancel.
    return dialog->PumpMessages() == 0;
}

void TransientProgressBox::Close() {
    if (!dialog) return;
    dialog->close();
    dialog.reset();
}

void InstallTransientProgressBox(QWidget* parent) {
    // QPointer yields null once the parent is destroyed, so a later box gets no parent.
    QPointer<QWidget> guarded(parent);
    ELOTimeDomain::SetProgressFactory([guarded]() -> std::unique_ptr<TransientProgress> {
        return std::make_unique<TransientProgressBox>(guarded.data());
    });
}
