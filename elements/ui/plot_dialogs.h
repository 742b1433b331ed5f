#pragma once
// The plot's dialogs: the axis sheet (one scale page per axis) and the
// "Marker Location" box. Each axis page binds its seven values to stand-alone
// numeric parameters shown in numeric edit boxes, so that they read and show
// engineering numbers with the axis units ("433.92MHz", "4.7k"), step with
// Page Up and Page Down, come back with F2 and refuse what is not a number
// with the box's own tip. What the values mean to each other is the page
// logic's (drawing/axis_scale_page.h).

#include "drawing/axis_scale_page.h"
#include "drawing/plot_document.h"
#include "elements/el_double.h"

#include <QDialog>
#include <array>
#include <memory>

class ELDblEdit;
class QButtonGroup;
class QCheckBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QTabWidget;
class QToolButton;

// One axis page: the controls of an AxisScalePage, and the owner of the
// page's parameters (it hears their typed values by parameter id).
class AxisScalePPage : public QWidget, public YAUpdateSource {
    Q_OBJECT
public:
    // The record stays the caller's and must outlive the page.
    AxisScalePPage(AxisSettings& record, QWidget* parent = nullptr);
    ~AxisScalePPage() override;

    // A value typed (or stepped) into one of the seven parameters: the page
    // logic accepts it and updates the dependent fields, or refuses it with
    // its message (the parameter then keeps its old value).
    int UpdateFromView(int id) override;

    // Commits text still being typed; false when a box refused it.
    bool CommitPending();
    // Commits pending text and validates the page (with the page's message);
    // false keeps the user on the page.
    bool Leave();
    void SaveToRecord() { page->SaveToRecord(); }

    // The page logic and its parameters (index 0 unused), by field id.
    std::unique_ptr<AxisScalePage> page;
    std::array<ELDouble, 8> parameters;
    std::array<ELDblEdit*, 8> edits{};
    std::array<QToolButton*, 8> upButtons{};
    std::array<QToolButton*, 8> downButtons{};
    QButtonGroup* rangeMode;
    QButtonGroup* scaleType;
    QButtonGroup* divisionsMode;
    QCheckBox* autoScale;
    QCheckBox* engMultipliers;

private:
    void SetUpParameters(const AxisSettings& record);
    // Shows the logic's values in the parameters and its states in the controls.
    void Refresh();
    void Spin(int id, bool up);
    template <typename Handler>
    void OnButton(Handler handler);
    bool refreshing_ = false;
    // A refusal's message box takes the focus from the box being committed,
    // which would commit the same text again underneath it.
    bool inUpdate_ = false;
};

// The axis sheet: "X Axis", "Y Axis" and optionally "Y2 Axis", OK and Cancel.
// OK validates every page and writes their records; Cancel changes nothing.
class AxisScaleSheet : public QDialog {
    Q_OBJECT
public:
    AxisScaleSheet(AxisSettings& x, AxisSettings& y, AxisSettings* y2, QWidget* parent = nullptr);
    void accept() override;

    QTabWidget* tabs;
    std::array<AxisScalePPage*, 3> pages{};
    QDialogButtonBox* buttons;

private:
    int current_ = 0;
};

// The single-value box of the marker position.
class MarkerLocationDialog : public QDialog {
    Q_OBJECT
public:
    MarkerLocationDialog(double value, const std::string& units, QWidget* parent = nullptr);
    void accept() override;

    double value;
    QLabel* promptLabel;
    QLineEdit* valueBox;
    QDialogButtonBox* buttons;

private:
    std::string units_;
    int shownGroup_ = 0;
};

// The window layer's dialogs for plots.
class QtPlotDialogs : public PlotDialogs {
public:
    bool EditAxes(PlotDocument& plot, AxisSettings& x, AxisSettings& y, AxisSettings* y2) override;
    bool EditMarkerPosition(double& value, const std::string& units) override;
};

// Lets plots open their axis sheet and marker box.
void InstallPlotDialogs();
