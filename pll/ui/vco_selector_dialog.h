#pragma once
// "Select Device": a resizable chooser over a sortable report list, with an
// instruction text, a line that shows the link under the mouse, OK, Cancel,
// Help and a size grip. Its plain form lists tab-separated text rows; the VCO
// selector ("Choose VCO") lists the VCOs that can serve the design.

#include "pll/vco_selector.h"

#include <QDialog>

class CListCtrlEx;
class QLabel;
class QPushButton;
class QSizeGrip;
class StatusBoxDialog;
class VCOLibraryFolder;

class SelectorGuideDialog : public QDialog {
    Q_OBJECT
public:
    explicit SelectorGuideDialog(QWidget* parent = nullptr);

    // Fills the list the first time the dialog is shown. The plain form lists
    // `textRows` (preselecting its chosen row) sorted by the first column.
    virtual void Fill();

    SelectorGuideRows textRows;
    QString titleText;
    int helpId = 0;
    bool hideOk = false;
    bool filled = false;

    CListCtrlEx* list;
    QLabel* instructions;
    QLabel* hoverText;
    QPushButton* okButton;
    QPushButton* cancelButton;
    QPushButton* helpButton;
    QSizeGrip* grip;

public slots:
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // Takes the picked row when the dialog closes with OK.
    virtual void TakeSelection();
    // The row under the list's current item, -1 without one.
    int SelectedListRow() const;

private:
    void InitDialog();
    void LayoutControls();
    void FitWidthToColumns();
    bool initialised_ = false;
};

class VCOSelectorDialog : public SelectorGuideDialog {
    Q_OBJECT
public:
    // The guide holds the requirements and the listed VCOs, and keeps the
    // choice after the dialog is gone; `folder` is the VCO library folder.
    VCOSelectorDialog(VCOSelectorGuide& guide, VCOLibraryFolder& folder, QWidget* parent = nullptr);

    void Fill() override;

protected:
    void TakeSelection() override;

private:
    VCOSelectorGuide& guide_;
    VCOLibraryFolder& folder_;
};
