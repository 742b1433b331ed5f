/*
 * Qt dialogs for editing plot axes and a marker position. Each AxisScaleWidget shows one axis
 * page: the page holds the values, modes and control states. Refresh copies all of them into the
 * widgets, Commit sends typed text to the page, and button actions call the page's handlers only
 * after pending edits pass. A refreshing_ flag keeps Refresh's own changes from being taken as
 * user input. The sheet holds one page per axis and will not let the user leave, or accept, while
 * a page fails its checks. The Edit functions run the dialogs on copies and write back only on OK.
 */
#include "drawing/ui/plot_dialogs.h"

#include "framework/eng_numbers.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

using F = AxisScalePage;

// Divisions and minor tics are whole numbers, shown without units or prefixes.
bool IsCount(int id) {
    return id == F::kDivisions || id == F::kMinorTics;
}

struct FieldControls {
    // Ids of the page's edit and spin controls for one field, then the row label and the object
    // name used for the edit and its arrows.
    int edit, spin;
    const char* label;
    const char* name;
};

// By AxisScalePage::Field.
const FieldControls kFields[8] = {
    {0, 0, "", ""},
    {F::kEditStart, F::kSpinStart, "Start", "qw_start"},
    {F::kEditStop, F::kSpinStop, "Stop", "qw_stop"},
    {F::kEditCentre, F::kSpinCentre, "Centre", "qw_centre"},
    {F::kEditSpan, F::kSpinSpan, "Span", "qw_span"},
    {F::kEditScalePerDivision, F::kSpinScalePerDivision, "Scale / Division", "qw_scale_per_division"},
    {F::kEditDivisions, F::kSpinDivisions, "Number of Divisions", "qw_divisions"},
    {F::kEditMinorTics, F::kSpinMinorTics, "Minor Tics / Decade (0,3 or 9)", "qw_minor_tics"},
};

// Writes `x` as its box shows it; returns the prefix group shown.
int FormatValue(std::string& out, double x, const std::string& units, bool eng, bool count) {
    // Counts are formatted as plain integers; units and prefixes apply only to the other fields.
    if (count) return FormatEngineering(out, nullptr, EngInteger, x, 10);
    // Digits: at least one, as many as the value needs up to ten.
    return FormatEngineering(out, units.empty() ? nullptr : units.c_str(),
                             (eng ? EngPrefix : 0) | EngAutoDigits, x, 1);
}

// Parsing is relative to the prefix group the box last showed, which FormatValue returned. The
// error position is not used.
bool ParseValue(const QString& typed, int group, const std::string& units, double& value) {
    std::string text = typed.trimmed().toStdString();
    int errorPos = -1;
    return ParseEngineering(group, text, value, units.empty() ? nullptr : units.c_str(), errorPos);
}

// Puts the cursor back in the refused box with its text selected, so the user can retype it.
void Refuse(QLineEdit* box) {
    box->setFocus();
    box->selectAll();
}

} // namespace

// ---------------------------------------------------------------------------
// Axis page

AxisScaleWidget::AxisScaleWidget(AxisSettings& record, QWidget* parent)
    : QWidget(parent), page(record), units_(record.units) {
    auto* layout = new QGridLayout(this);
    auto radio = [this](QButtonGroup* group, const char* text, int id) {
        auto* b = new QRadioButton(text, this);
        group->addButton(b, id);
        return b;
    };
    rangeMode = new QButtonGroup(this);
    scaleType = new QButtonGroup(this);
    divisionsMode = new QButtonGroup(this);
    layout->addWidget(new QLabel("Specify", this), 0, 0);
    layout->addWidget(radio(rangeMode, "Start / Stop", F::kRadioStartStop), 0, 1);
    layout->addWidget(new QLabel("or", this), 0, 2);
    layout->addWidget(radio(rangeMode, "Centre / Span", F::kRadioCentreSpan), 0, 3);
    layout->addWidget(radio(scaleType, "Linear Scale", F::kRadioLinear), 1, 1);
    layout->addWidget(radio(scaleType, "Logarithmic Scale", F::kRadioLogarithmic), 1, 3);
    // Each field sits on row id + 1 below the two radio rows. The two division fields get no
    // label: the divisionsMode radios placed later in column 0 on rows 6 and 7 take their place.
    for (int id = F::kStart; id <= F::kMinorTics; ++id) {
        const int row = id + 1;
        if (id != F::kScalePerDivision && id != F::kDivisions)
            layout->addWidget(new QLabel(kFields[id].label, this), row, 0);
        auto* edit = new QLineEdit(this);
        edit->setObjectName(kFields[id].name);
        edits[static_cast<std::size_t>(id)] = edit;
        auto* up = new QToolButton(this);
        up->setArrowType(Qt::UpArrow);
        up->setObjectName(QString(kFields[id].name) + "_up");
        auto* down = new QToolButton(this);
        down->setArrowType(Qt::DownArrow);
        down->setObjectName(QString(kFields[id].name) + "_down");
        upButtons[static_cast<std::size_t>(id)] = up;
        downButtons[static_cast<std::size_t>(id)] = down;
        layout->addWidget(edit, row, 1, 1, 2);
        layout->addWidget(up, row, 3);
        layout->addWidget(down, row, 4);
        connect(edit, &QLineEdit::editingFinished, this, [this, id] {
            // Editing that finishes while Refresh is running is ignored.
            if (!refreshing_) Commit(id);
        });
        connect(up, &QToolButton::clicked, this, [this, id] { Spin(id, true); });
        connect(down, &QToolButton::clicked, this, [this, id] { Spin(id, false); });
    }
    layout->addWidget(radio(divisionsMode, "Scale / Division", F::kRadioScalePerDivision), 6, 0);
    layout->addWidget(radio(divisionsMode, "Number of Divisions", F::kRadioDivisions), 7, 0);
    layout->addWidget(new QLabel("Specify", this), 6, 5);
    layout->addWidget(new QLabel("or", this), 7, 5);
    autoScale = new QCheckBox("Autoscale on new data", this);
    engMultipliers = new QCheckBox("Eng Multipliers (k, M, G etc)", this);
    layout->addWidget(autoScale, 9, 0, 1, 3);
    layout->addWidget(engMultipliers, 10, 0, 1, 3);

    // The page sets up its values and control states before the first Refresh shows them.
    page.OnInitDialog();
    Refresh();

    connect(rangeMode, &QButtonGroup::idClicked, this, [this](int id) {
        // A typed value is committed before the mode changes. If it is refused, Refresh puts the
        // radio back to the page's current mode, undoing the click.
        if (!CommitPending()) return Refresh();
        if (id == F::kRadioCentreSpan) {
            page.OnCentreSpan();
        } else {
            page.OnStartStop();
        }
        Refresh();
    });
    connect(scaleType, &QButtonGroup::idClicked, this, [this](int id) {
        if (!CommitPending()) return Refresh();
        if (id == F::kRadioLogarithmic) {
            page.OnLogarithmicScale();
        } else {
            page.OnLinearScale();
        }
        Refresh();
    });
    connect(divisionsMode, &QButtonGroup::idClicked, this, [this](int id) {
        if (!CommitPending()) return Refresh();
        if (id == F::kRadioDivisions) {
            page.OnNumberOfDivisions();
        } else {
            page.OnScalePerDivision();
        }
        Refresh();
    });
    connect(autoScale, &QCheckBox::toggled, this, [this](bool on) {
        // Autoscale changes no displayed value, so no Refresh follows.
        if (!refreshing_) page.OnAutoScale(on);
    });
    connect(engMultipliers, &QCheckBox::toggled, this, [this](bool on) {
        if (refreshing_) return;
        // Turning prefixes on or off changes how every value is written, so all boxes are
        // refreshed.
        page.OnEngMultipliers(on);
        Refresh();
    });
}

void AxisScaleWidget::Refresh() {
    refreshing_ = true;
    for (int id = F::kStart; id <= F::kMinorTics; ++id) {
        const auto i = static_cast<std::size_t>(id);
        std::string text;
        // The group returned here is kept for each field, so that Commit parses what the user
        // edits against what was shown.
        shownGroup_[i] = FormatValue(text, page.Value(id), units_, page.engMultipliers != 0, IsCount(id));
        edits[i]->setText(QString::fromStdString(text));
        const auto& editState = page.State(kFields[id].edit);
        edits[i]->setEnabled(editState.enabled);
        edits[i]->setReadOnly(editState.readOnly);
        // Both arrows of a field follow the enabled state of the page's spin control.
        const bool spinOn = page.State(kFields[id].spin).enabled;
        upButtons[i]->setEnabled(spinOn);
        downButtons[i]->setEnabled(spinOn);
    }
    // setChecked does not emit idClicked, so these updates do not reach the handlers above.
    rangeMode->button(page.centreSpan ? F::kRadioCentreSpan : F::kRadioStartStop)->setChecked(true);
    scaleType->button(page.logarithmic ? F::kRadioLogarithmic : F::kRadioLinear)->setChecked(true);
    divisionsMode->button(page.divisionsByCount ? F::kRadioDivisions : F::kRadioScalePerDivision)
        ->setChecked(true);
    // Only these three radios take an enabled state from the page; the start/stop, linear and
    // logarithmic buttons stay enabled.
    rangeMode->button(F::kRadioCentreSpan)->setEnabled(page.State(F::kRadioCentreSpan).enabled);
    divisionsMode->button(F::kRadioDivisions)->setEnabled(page.State(F::kRadioDivisions).enabled);
    divisionsMode->button(F::kRadioScalePerDivision)
        ->setEnabled(page.State(F::kRadioScalePerDivision).enabled);
    autoScale->setChecked(page.autoScale != 0);
    engMultipliers->setChecked(page.engMultipliers != 0);
    refreshing_ = false;
}

bool AxisScaleWidget::Commit(int id) {
    const auto i = static_cast<std::size_t>(id);
    QLineEdit* box = edits[i];
    // Read-only or disabled boxes cannot hold user input, so they always pass.
    if (box->isReadOnly() || !box->isEnabled()) return true;
    std::string shown;
    FormatValue(shown, page.Value(id), units_, page.engMultipliers != 0, IsCount(id));
    // Unchanged text is not parsed, so a value shown rounded is not replaced by its rounded form.
    if (box->text().toStdString() == shown) return true;
    double v = 0.0;
    if (!ParseValue(box->text(), shownGroup_[i], IsCount(id) ? std::string() : units_, v)) {
        Refuse(box);
        return false;
    }
    // Counts round half up: 2.6 becomes floor(3.1) = 3.
    if (IsCount(id)) v = std::floor(v + 0.5);
    // The page may refuse a value it cannot accept. The old text is put back with refreshing_ set,
    // so the change is not taken as typing.
    if (!page.UpdateFromView(id, v)) {
        // The old value stays in force and comes back into the box.
        std::string old;
        FormatValue(old, page.Value(id), units_, page.engMultipliers != 0, IsCount(id));
        refreshing_ = true;
        box->setText(QString::fromStdString(old));
        refreshing_ = false;
        Refuse(box);
        return false;
    }
    // On success every box is refreshed, since one field can change others (for example, start and
    // stop change centre and span).
    Refresh();
    return true;
}

bool AxisScaleWidget::CommitPending() {
    // Stops at the first refused field, leaving the focus there.
    for (int id = F::kStart; id <= F::kMinorTics; ++id)
        if (!Commit(id)) return false;
    return true;
}

void AxisScaleWidget::Spin(int id, bool up) {
    if (!CommitPending()) return;
    // The up arrow passes -1 and the down arrow +1 to the page.
    page.OnSpin(id, up ? -1 : 1);
    Refresh();
}

bool AxisScaleWidget::Leave() {
    // The page's own check runs only after every box has committed.
    return CommitPending() && page.OnKillActive();
}

// ---------------------------------------------------------------------------
// Axis sheet

AxisScaleSheet::AxisScaleSheet(AxisSettings& x, AxisSettings& y, AxisSettings* y2, QWidget* parent)
    : QDialog(parent) {
    setObjectName("qw_axis_sheet");
    setWindowTitle("Axes");
    auto* layout = new QVBoxLayout(this);
    tabs = new QTabWidget(this);
    pages[0] = new AxisScaleWidget(x, tabs);
    pages[1] = new AxisScaleWidget(y, tabs);
    tabs->addTab(pages[0], "X Axis");
    tabs->addTab(pages[1], "Y Axis");
    // The Y2 tab exists only when a Y2 record is given, so pages[2] is used only then.
    if (y2) {
        pages[2] = new AxisScaleWidget(*y2, tabs);
        tabs->addTab(pages[2], "Y2 Axis");
    }
    layout->addWidget(tabs);
    buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Leaving a page that does not validate brings the user back to it.
    connect(tabs, &QTabWidget::currentChanged, this, [this](int index) {
        // The signal arrives after the tab has already changed. On refusal the tab is switched
        // back with signals blocked so this handler does not run again; current_ changes only when
        // leaving succeeds.
        if (index == current_) return;
        auto* leaving = pages[static_cast<std::size_t>(current_)];
        if (!leaving->Leave()) {
            const QSignalBlocker block(tabs);
            tabs->setCurrentIndex(current_);
            return;
        }
        current_ = index;
    });
}

void AxisScaleSheet::accept() {
    // The page in view is checked first, as leaving it would; then the others.
    const int n = tabs->count();
    for (int k = 0; k < n; ++k) {
        // Checking wraps from the page in view: with three tabs and tab 1 in view, the order is 1,
        // 2, 0.
        const int index = (current_ + k) % n;
        auto* p = pages[static_cast<std::size_t>(index)];
        if (!p->Leave()) {
            // The failing page is brought into view. Signals are blocked, so current_ is set here
            // by hand.
            const QSignalBlocker block(tabs);
            tabs->setCurrentIndex(index);
            current_ = index;
            return;
        }
    }
    // Records are written only after every page has passed, so a refusal writes none of them.
    for (int k = 0; k < n; ++k) pages[static_cast<std::size_t>(k)]->SaveToRecord();
    QDialog::accept();
}

// ---------------------------------------------------------------------------
// Marker box

MarkerLocationDialog::MarkerLocationDialog(double v, const std::string& units, QWidget* parent)
    : QDialog(parent), value(v), units_(units) {
    setObjectName("qw_marker_location");
    setWindowTitle("Marker Location");
    auto* layout = new QVBoxLayout(this);
    promptLabel = new QLabel("Edit marker location", this);
    valueBox = new QLineEdit(this);
    valueBox->setObjectName("qw_marker_value");
    buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(promptLabel);
    layout->addWidget(valueBox);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    std::string text;
    // The value is always shown with prefixes. Its group is kept so that accept parses against it.
    shownGroup_ = FormatValue(text, value, units_, true, false);
    valueBox->setText(QString::fromStdString(text));
    valueBox->selectAll();
    valueBox->setFocus();
}

void MarkerLocationDialog::accept() {
    double v = 0.0;
    // Text that does not parse keeps the dialog open, and value is left unchanged.
    if (!ParseValue(valueBox->text(), shownGroup_, units_, v)) {
        Refuse(valueBox);
        return;
    }
    value = v;
    QDialog::accept();
}

// ---------------------------------------------------------------------------

bool QtPlotDialogs::EditAxes(PlotDocument&, AxisSettings& x, AxisSettings& y, AxisSettings* y2) {
    // The pages edit copies, so that Cancel leaves the caller's records alone.
    AxisSettings cx = x, cy = y, cy2 = y2 ? *y2 : AxisSettings{};
    // Without a Y2 record, cy2 is a default that is never written back. The document argument is
    // not used.
    AxisScaleSheet sheet(cx, cy, y2 ? &cy2 : nullptr, QApplication::activeWindow());
    // On Cancel the caller's records are left as they were.
    if (sheet.exec() != QDialog::Accepted) return false;
    x = cx;
    y = cy;
    if (y2) *y2 = cy2;
    return true;
}

bool QtPlotDialogs::EditMarkerPosition(double& value, const std::string& units) {
    MarkerLocationDialog box(value, units, QApplication::activeWindow());
    if (box.exec() != QDialog::Accepted) return false;
    // The value changes only when OK is accepted with text that parses.
    value = box.value;
    return true;
}

void InstallPlotDialogs() {
    // The static instance lives as long as the program, so the registered pointer stays valid;
    // each call registers the same instance.
    static QtPlotDialogs dialogs;
    SetPlotDialogs(&dialogs);
}
