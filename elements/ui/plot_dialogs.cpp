/*
 * Adds Qt windows for editing plot axes and marker positions. Each AxisScalePPage owns an
 * AxisScalePage that holds the axis logic and state, plus one ELDouble per field bound to that
 * field's edit box. UpdateFromView hands a field's new value to the logic, and Refresh copies
 * values, enabled and read-only states, and radio choices back to the widgets. AxisScaleSheet
 * holds two or three pages and refuses to leave a tab, or to finish with OK, while a page's Leave
 * fails. QtPlotDialogs runs the sheet on copies of the records and the marker dialog on a copy of
 * the value.
 */
#include "elements/ui/plot_dialogs.h"

#include "framework/eng_numbers.h"
#include "framework/ui/numeric_edit.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

using F = AxisScalePage;

// Divisions and minor tics are whole counts. They get Integer parameters, integer formatting and
// no units.
bool IsCount(int id) {
    return id == F::kDivisions || id == F::kMinorTics;
}

// edit and spin are AxisScalePage::State ids for the field's box and its arrows. label is the
// row's text, and name is the object-name prefix for the box and its arrows.
struct FieldControls {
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
    // Counts use EngInteger with 10 and never carry units.
    if (count) return FormatEngineering(out, nullptr, EngInteger, x, 10);
    // Digits: at least one, as many as the value needs up to ten.
    return FormatEngineering(out, units.empty() ? nullptr : units.c_str(),
                             (eng ? EngPrefix : 0) | EngAutoDigits, x, 1);
}

// group is the prefix group FormatValue returned for the shown text. errorPos is discarded, so a
// failed parse only returns false.
bool ParseValue(const QString& typed, int group, const std::string& units, double& value) {
    std::string text = typed.trimmed().toStdString();
    int errorPos = -1;
    return ParseEngineering(group, text, value, units.empty() ? nullptr : units.c_str(), errorPos);
}

// The dialog stays open with the whole text selected for retyping.
void Refuse(QLineEdit* box) {
    box->setFocus();
    box->selectAll();
}

} // namespace

// ---------------------------------------------------------------------------
// Axis page

AxisScalePPage::AxisScalePPage(AxisSettings& record, QWidget* parent)
    : QWidget(parent), page(std::make_unique<AxisScalePage>(record)) {
    auto* layout = new QGridLayout(this);
    // Makes a radio button on this page, registers it in group under id, and returns it for
    // placement.
    auto radio = [this](QButtonGroup* group, const char* text, int id) {
        auto* b = new QRadioButton(text, this);
        group->addButton(b, id);
        return b;
    };
    rangeMode = new QButtonGroup(this);
    scaleType = new QButtonGroup(this);
    divisionsMode = new QButtonGroup(this);
    // The range mode reads "Specify (o) Start / Stop or (o) Centre / Span";
    // the scale type sits below it.
    auto line = [this, layout](int row, std::initializer_list<QWidget*> widgets) {
        auto* l = new QHBoxLayout;
        for (QWidget* w : widgets) l->addWidget(w);
        l->addStretch(1);
        layout->addLayout(l, row, 1);
    };
    layout->addWidget(new QLabel("Specify", this), 0, 0);
    line(0, {radio(rangeMode, "Start / Stop", F::kRadioStartStop), new QLabel("or", this),
             radio(rangeMode, "Centre / Span", F::kRadioCentreSpan)});
    line(1, {radio(scaleType, "Linear Scale", F::kRadioLinear),
             radio(scaleType, "Logarithmic Scale", F::kRadioLogarithmic)});
    // Each field gets an optional label, an edit box and up and down arrows on its own row.
    for (int id = F::kStart; id <= F::kMinorTics; ++id) {
        const auto i = static_cast<std::size_t>(id);
        // Rows by field; row 6 holds the "Specify" of the divisions.
        static const int kRow[8] = {0, 2, 3, 4, 5, 7, 8, 9};
        const int row = kRow[id];
        // The two division fields get no plain label, because the radio buttons added later in
        // column 0 sit on their rows.
        if (id != F::kScalePerDivision && id != F::kDivisions)
            layout->addWidget(new QLabel(kFields[id].label, this), row, 0);
        auto* edit = new ELDblEdit(this);
        edit->setObjectName(kFields[id].name);
        // edits, upButtons, downButtons and parameters are all indexed by field id.
        edits[i] = edit;
        auto* up = new QToolButton(this);
        up->setArrowType(Qt::UpArrow);
        up->setObjectName(QString(kFields[id].name) + "_up");
        auto* down = new QToolButton(this);
        down->setArrowType(Qt::DownArrow);
        down->setObjectName(QString(kFields[id].name) + "_down");
        upButtons[i] = up;
        downButtons[i] = down;
        // The box with its up-down arrows right beside it.
        auto* field = new QHBoxLayout;
        field->setSpacing(1);
        field->addWidget(edit, 1);
        field->addWidget(up);
        field->addWidget(down);
        layout->addLayout(field, row, 1);
        // Each arrow captures its field id. Spin turns up into -1 and down into +1.
        connect(up, &QToolButton::clicked, this, [this, id] { Spin(id, true); });
        connect(down, &QToolButton::clicked, this, [this, id] { Spin(id, false); });
    }
    // "Specify" one of the two division boxes; the radio buttons name them.
    layout->addWidget(new QLabel("Specify", this), 6, 0);
    layout->addWidget(radio(divisionsMode, "Scale / Division", F::kRadioScalePerDivision), 7, 0);
    layout->addWidget(radio(divisionsMode, "Number of Divisions", F::kRadioDivisions), 8, 0);
    autoScale = new QCheckBox("Autoscale on new data", this);
    engMultipliers = new QCheckBox("Eng Multipliers (k, M, G etc)", this);
    layout->addWidget(autoScale, 10, 0, 1, 2);
    layout->addWidget(engMultipliers, 11, 0, 1, 2);

    // The logic is initialised before the parameters read its values, and Refresh fills the
    // widgets. The signals are connected only afterwards, so this first Refresh reaches no
    // handler.
    page->OnInitDialog();
    SetUpParameters(record);
    Refresh();

    // idClicked fires only on user clicks, not on the setChecked calls in Refresh, so these
    // handlers need no refreshing_ check.
    connect(rangeMode, &QButtonGroup::idClicked, this, [this](int id) {
        OnButton([this, id] {
            if (id == F::kRadioCentreSpan) {
                page->OnCentreSpan();
            } else {
                page->OnStartStop();
            }
        });
    });
    connect(scaleType, &QButtonGroup::idClicked, this, [this](int id) {
        OnButton([this, id] {
            if (id == F::kRadioLogarithmic) {
                page->OnLogarithmicScale();
            } else {
                page->OnLinearScale();
            }
        });
    });
    connect(divisionsMode, &QButtonGroup::idClicked, this, [this](int id) {
        OnButton([this, id] {
            if (id == F::kRadioDivisions) {
                page->OnNumberOfDivisions();
            } else {
                page->OnScalePerDivision();
            }
        });
    });
    // toggled also fires for setChecked inside Refresh, which is why refreshing_ is tested.
    connect(autoScale, &QCheckBox::toggled, this, [this](bool on) {
        if (!refreshing_) page->OnAutoScale(on);
    });
    connect(engMultipliers, &QCheckBox::toggled, this, [this](bool on) {
        if (refreshing_) return;
        page->OnEngMultipliers(on);
        // Only the fields up to Scale / Division take multipliers; the counts stay Integer.
        // Refresh then rewrites those boxes, because their texts no longer match FormatNumber.
        for (int id = F::kStart; id <= F::kScalePerDivision; ++id)
            parameters[static_cast<std::size_t>(id)].SetEngMultipliers(on ? 1 : 0);
        Refresh();
    });
}

AxisScalePPage::~AxisScalePPage() = default;

void AxisScalePPage::SetUpParameters(const AxisSettings& record) {
    // Value fields always get SmartExponents, and they get EngMultipliers as well when the logic
    // has them on.
    const std::uint32_t valueState = page->engMultipliers
                                         ? (ELDouble::SmartExponents | ELDouble::EngMultipliers)
                                         : ELDouble::SmartExponents;
    for (int id = F::kStart; id <= F::kMinorTics; ++id) {
        ELDouble& p = parameters[static_cast<std::size_t>(id)];
        if (IsCount(id)) {
            p.Setup("", "", this, id, ELDouble::Integer, page->Value(id));
        } else {
            p.Setup("", record.units, this, id, valueState, page->Value(id));
            // As many digits as the value needs, up to eight: a box that
            // showed a value rounded to a few digits would put the rounded
            // value back when the user only passes through it, since leaving
            // a box commits its text. Eight keep a stepped 10 x 1.1 as "11".
            p.format = ELDouble::FormatAutoDigits | (8u << 4) | 1u;
        }
        p.SetFormat(0, 0);
        // The box is attached only after the format is set.
        p.AttachView(edits[static_cast<std::size_t>(id)]);
    }
}

template <typename Handler>
void AxisScalePPage::OnButton(Handler handler) {
    // A clicked radio is acted on only when all pending box texts commit. Refresh runs even when a
    // commit is refused, so the radio checks return to the logic's choice.
    if (CommitPending()) handler();
    Refresh();
}

void AxisScalePPage::Refresh() {
    refreshing_ = true;
    for (int id = F::kStart; id <= F::kMinorTics; ++id) {
        const auto i = static_cast<std::size_t>(id);
        ELDouble& p = parameters[i];
        // A parameter is rewritten only when its value or its formatted text differs. The text
        // test catches a format change with an unchanged value, such as multipliers being
        // switched.
        if (p.value != page->Value(id) || p.text != p.FormatNumber(page->Value(id)))
            p.SetValue(page->Value(id), 1);
        const auto& editState = page->State(kFields[id].edit);
        edits[i]->setEnabled(editState.enabled);
        edits[i]->SetEditable(!editState.readOnly);
        // A box that follows the others looks like one that cannot be typed in.
        QPalette colours = palette();
        // Read-only boxes take the window colour as background. All other boxes get the page's
        // palette back.
        if (editState.readOnly) colours.setColor(QPalette::Base, colours.color(QPalette::Window));
        edits[i]->setPalette(colours);
        const bool spinOn = page->State(kFields[id].spin).enabled;
        upButtons[i]->setEnabled(spinOn);
        downButtons[i]->setEnabled(spinOn);
    }
    // The radio checks follow the logic, which undoes a click that the logic did not take.
    rangeMode->button(page->centreSpan ? F::kRadioCentreSpan : F::kRadioStartStop)->setChecked(true);
    scaleType->button(page->logarithmic ? F::kRadioLogarithmic : F::kRadioLinear)->setChecked(true);
    divisionsMode->button(page->divisionsByCount ? F::kRadioDivisions : F::kRadioScalePerDivision)
        ->setChecked(true);
    // Only Centre / Span and the two division radios take an enabled state from the logic; the
    // others stay enabled.
    rangeMode->button(F::kRadioCentreSpan)->setEnabled(page->State(F::kRadioCentreSpan).enabled);
    divisionsMode->button(F::kRadioDivisions)->setEnabled(page->State(F::kRadioDivisions).enabled);
    divisionsMode->button(F::kRadioScalePerDivision)
        ->setEnabled(page->State(F::kRadioScalePerDivision).enabled);
    autoScale->setChecked(page->autoScale != 0);
    engMultipliers->setChecked(page->engMultipliers != 0);
    refreshing_ = false;
}

int AxisScalePPage::UpdateFromView(int id) {
    // An id outside the fields returns 0, as does a call made while the logic is still taking a
    // value (inUpdate_).
    if (id < F::kStart || id > F::kMinorTics || inUpdate_) return 0;
    // Leaving a box commits its text even when nothing was typed; the same
    // value again is no change, and must not clear autoscale.
    if (parameters[static_cast<std::size_t>(id)].value == page->Value(id)) return 1;
    inUpdate_ = true;
    // A nonzero result means the logic took the value.
    const int accepted = page->UpdateFromView(id, parameters[static_cast<std::size_t>(id)].value);
    inUpdate_ = false;
    // The dependent fields (and autoscale) follow at once; the parameter
    // itself takes the logic's value when its own entry finishes.
    if (accepted) Refresh();
    return accepted;
}

// Each enabled, editable box whose text differs from its parameter is committed in field order.
// For example, "5" typed over a shown "0" is committed. The first refused commit returns false and
// leaves the later boxes uncommitted.
bool AxisScalePPage::CommitPending() {
    for (int id = F::kStart; id <= F::kMinorTics; ++id) {
        const auto i = static_cast<std::size_t>(id);
        ELDblEdit* box = edits[i];
        if (box->isReadOnly() || !box->isEnabled()) continue;
        if (box->GetText() == parameters[i].GetText()) continue;
        if (!box->Commit()) return false;
    }
    return true;
}

void AxisScalePPage::Spin(int id, bool up) {
    // Up passes -1 and down passes +1. What the sign means is decided by OnSpin.
    page->OnSpin(id, up ? -1 : 1);
    Refresh();
}

bool AxisScalePPage::Leave() {
    // Pending texts are committed before OnKillActive validates. A refused commit skips the
    // validation.
    return CommitPending() && page->OnKillActive();
}

// ---------------------------------------------------------------------------
// Axis sheet

AxisScaleSheet::AxisScaleSheet(AxisSettings& x, AxisSettings& y, AxisSettings* y2, QWidget* parent)
    : QDialog(parent) {
    setObjectName("qw_axis_sheet");
    setWindowTitle("Axes");
    auto* layout = new QVBoxLayout(this);
    tabs = new QTabWidget(this);
    pages[0] = new AxisScalePPage(x, tabs);
    pages[1] = new AxisScalePPage(y, tabs);
    tabs->addTab(pages[0], "X Axis");
    tabs->addTab(pages[1], "Y Axis");
    if (y2) {
        pages[2] = new AxisScalePPage(*y2, tabs);
        tabs->addTab(pages[2], "Y2 Axis");
    }
    layout->addWidget(tabs);
    buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Leaving a page that does not validate brings the user back to it.
    connect(tabs, &QTabWidget::currentChanged, this, [this](int index) {
        // currentChanged fires after the switch. On a failed Leave the old index is put back with
        // signals blocked, so the restore does not re-enter this handler.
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
        // The check starts at the page in view and wraps. With three tabs and current_ 2, the
        // order is 2, 0, 1.
        const int index = (current_ + k) % n;
        auto* p = pages[static_cast<std::size_t>(index)];
        if (!p->Leave()) {
            const QSignalBlocker block(tabs);
            tabs->setCurrentIndex(index);
            // current_ is set by hand because the blocked signal does not run the tab handler.
            current_ = index;
            return;
        }
    }
    // The records are saved only after every page has passed, so OK writes either all of them or
    // none.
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
    // The box shows the value with engineering prefixes. The returned group is kept so that accept
    // parses the typed text against it.
    shownGroup_ = FormatValue(text, value, units_, true, false);
    valueBox->setText(QString::fromStdString(text));
    valueBox->selectAll();
    valueBox->setFocus();
}

void MarkerLocationDialog::accept() {
    double v = 0.0;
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
    // Without y2 the sheet has no third tab, and cy2 stays unused.
    AxisScaleSheet sheet(cx, cy, y2 ? &cy2 : nullptr, QApplication::activeWindow());
    // Cancel or closing the window returns false, and the caller's records are left untouched.
    if (sheet.exec() != QDialog::Accepted) return false;
    x = cx;
    y = cy;
    if (y2) *y2 = cy2;
    return true;
}

bool QtPlotDialogs::EditMarkerPosition(double& value, const std::string& units) {
    MarkerLocationDialog box(value, units, QApplication::activeWindow());
    if (box.exec() != QDialog::Accepted) return false;
    // The caller's value changes only on OK.
    value = box.value;
    return true;
}

void InstallPlotDialogs() {
    // Being static, the object passed to SetPlotDialogs outlives every call, and repeated calls
    // register the same instance.
    static QtPlotDialogs dialogs;
    SetPlotDialogs(&dialogs);
}
