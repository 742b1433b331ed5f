#pragma once
// The plot's dialogs: the axis sheet (one scale page per axis) and the
// "Marker Location" box. The value boxes read engineering numbers with the
// axis units ("433.92MHz", "4.7k"); a text that is not a number is refused
// and the box keeps the focus with the old value still in force.

#include "drawing/axis_scale_page.h"
#include "drawing/plot_document.h"

#include <QDialog>
#include <array>

class QButtonGroup;
class QCheckBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QTabWidget;
class QToolButton;

// One axis page: the controls of an AxisScalePage.
class AxisScaleWidget : public QWidget {
    Q_OBJECT
public:
    AxisScaleWidget(AxisSettings& record, QWidget* parent = nullptr);

    // Commits a value still being typed; false when it was refused.
    bool CommitPending();
    // Commits pending text and validates the page (with the page's message);
    // false keeps the user on the page.
    bool Leave();
    void SaveToRecord() { page.SaveToRecord(); }

    // Shows the page's values and control states.
    void Refresh();

    AxisScalePage page;
    // Indexed by AxisScalePage::Field (index 0 unused).
    std::array<QLineEdit*, 8> edits{};
    std::array<QToolButton*, 8> upButtons{};
    std::array<QToolButton*, 8> downButtons{};
    QButtonGroup* rangeMode;
    QButtonGroup* scaleType;
    QButtonGroup* divisionsMode;
    QCheckBox* autoScale;
    QCheckBox* engMultipliers;

private:
    bool Commit(int id);
    void Spin(int id, bool up);
    std::string units_;
    std::array<int, 8> shownGroup_{};
    bool refreshing_ = false;
};

// The axis sheet: "X Axis", "Y Axis" and optionally "Y2 Axis", OK and Cancel.
// OK validates every page and writes their records; Cancel changes nothing.
class AxisScaleSheet : public QDialog {
    Q_OBJECT
public:
    AxisScaleSheet(AxisSettings& x, AxisSettings& y, AxisSettings* y2, QWidget* parent = nullptr);
    void accept() override;

    QTabWidget* tabs;
    std::array<AxisScaleWidget*, 3> pages{};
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
