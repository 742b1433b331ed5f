/*
 * Builds the preferences dialog from a fixed table of switches, one check box per bit of the
 * option word, and writes the boxes back into the word only on accept. Each box starts from its
 * own bit in the word passed in. Hidden boxes still take part in accept, so their bits go back
 * unchanged unless code checks them.
 */
#include "design/ui/options_dialog.h"

#include "pll/design_options.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

OptionsDialog::OptionsDialog(std::int32_t optionBits, QWidget* parent)
    : QDialog(parent), optionBits_(optionBits) {
    setWindowTitle("Set Preferences");
    auto* layout = new QVBoxLayout(this);
    struct Row {
        int id;
        std::int32_t bit;
        const char* text;
        bool shown;
    };
    static const Row rows[] = {
        {kPullingInAsk, DesignOptions::SimulatePullingInAsk, "Simulate Frequency Pulling in ASK", true},
        {kTest1, DesignOptions::Test1, "Test 1", false},
        {kTest2, DesignOptions::Test2, "Test 2", false},
        {kTest3, DesignOptions::Test3, "Test 3", false},
        {kTest4, DesignOptions::Test4, "Test 4", false},
        {kHiddenX, DesignOptions::HiddenX, "x", false},
    };
    for (const Row& row : rows) {
        auto* box = new QCheckBox(QString::fromLatin1(row.text), this);
        box->setObjectName(QStringLiteral("check%1").arg(row.id));
        // A box starts checked when its bit is set in the word passed in.
        box->setChecked((optionBits_ & row.bit) != 0);
        box->setVisible(row.shown);
        layout->addWidget(box);
        // switches_ keeps each row's id, bit and box for CheckBox lookups and for accept.
        switches_.push_back({row.id, row.bit, box});
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

QCheckBox* OptionsDialog::CheckBox(int id) const {
    // A linear search by id; an unknown id returns nullptr.
    for (const Switch& s : switches_)
        if (s.id == id) return s.box;
    return nullptr;
}

void OptionsDialog::accept() {
    // Each switch sets or clears only its own bit, so bits that no row covers keep the value they
    // came with.
    for (const Switch& s : switches_) {
        if (s.box->isChecked())
            optionBits_ |= s.bit;
        else
            optionBits_ &= ~s.bit;
    }
    QDialog::accept();
}
