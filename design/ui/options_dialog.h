#pragma once
// The "Set Preferences" dialog: one check box per switch of the design's
// option word. Only the pulling switch is shown; the others are present but
// hidden, so an edit changes bit 0 and keeps every other bit as it came.

#include <QDialog>

#include <cstdint>
#include <vector>

class QCheckBox;
class QDialogButtonBox;

class OptionsDialog : public QDialog {
    Q_OBJECT
public:
    // Control ids of the check boxes (also their object names, "check<id>").
    static constexpr int kPullingInAsk = 1201;
    static constexpr int kTest1 = 1202;
    static constexpr int kTest2 = 1203;
    static constexpr int kTest3 = 1204;
    static constexpr int kTest4 = 1205;
    static constexpr int kHiddenX = 1206;

    explicit OptionsDialog(std::int32_t optionBits, QWidget* parent = nullptr);

    // The option word: as given until the dialog is accepted, then with the
    // check boxes' bits.
    std::int32_t OptionBits() const { return optionBits_; }
    QCheckBox* CheckBox(int id) const;

    void accept() override;

private:
    struct Switch {
        int id;
        std::int32_t bit;
        QCheckBox* box;
    };
    std::vector<Switch> switches_;
    std::int32_t optionBits_;
};
