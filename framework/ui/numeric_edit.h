#pragma once
// The edit box that dialogs, property pages and wizard pages use for a numeric
// parameter: an edit control that is also a view of the parameter's display
// text. It commits typed text on Return or when it loses the focus, keeps the
// focus with the refused text when the parameter refuses it, brings the last
// accepted value back on F2, passes keys such as Page Up and Page Down to the
// parameter (which steps its value), and puts the unit behind the first digit
// typed as the parameter list's editor does.

#include "framework/data_flow.h"
#include "framework/ui/info_tip.h"
#include "framework/unit_typing.h"

#include <QLineEdit>
#include <QPointer>

class ELDblEdit : public QLineEdit, public ELStringView {
    Q_OBJECT
public:
    explicit ELDblEdit(QWidget* parent = nullptr);
    ~ELDblEdit() override;

    // --- ELStringView.
    void SetText(const std::string& text) override;
    std::string GetText() override { return text().toStdString(); }
    void ShowMessage(const ViewMessage& message) override;
    void HideMessage() override;
    std::string GetHint() override { return "Enter new value or press F2 for previous value"; }
    bool CommitText(const std::string&) override { return true; }
    void EndEdit() override {}
    void ShowMessageBox(const std::string&) override {}
    int SetTextColor(std::uint32_t) override { return 0; }
    int ResetTextColor() override { return 0; }
    void Refresh() override { update(); }
    void SetEditable(bool on) override;

    // Hands the text to the parameter; on refusal the box keeps the focus with
    // its text selected and false is returned.
    bool Commit();
    CXInfoTip* InfoTip() const { return infoTip_; }

    int escapePressed = 0;
    UnitTyping typing;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    bool FocusGoesToCancel() const;
    QPointer<CXInfoTip> infoTip_;
};
