// From an edit in the parameter list to the result on the shown sheet, as a
// user meets it: the application runs (offscreen) with a new design of the
// chip's typical record, the sheet's tab is shown, and each iteration types a
// new "Loop Bandwidth" into the list's value cell and presses Return. It is
// timed to the end of the recalculation (the end of the last object's own
// computation: handling the posted events that drive it also paints the
// sheet and the list) and to the end of the last paint of the shown sheet
// (events are processed until nothing has been painted for a quiet period,
// so a later paint of the analyser's averaged spectrum counts). After the benchmarks a table gives
// the split of the medians: each object's own computation and the paints.
//
// Reads the chips' sources from the source tree and the install tree from
// the stage tree (QW_SOURCE_DIR and QW_STAGE_DIR override them).

#include "app/ui/child_frame.h"
#include "app/ui/main_frame.h"
#include "app/ui/nusk_app.h"
#include "design/design_document.h"
#include "drawing/ui/view_window.h"
#include "framework/param_list.h"
#include "framework/recalc_manager.h"
#include "framework/ui/param_list_view.h"
#include "framework/ui/workbook_view.h"
#include "pll/chip_record.h"
#include "pll/chip_source.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>

#include <benchmark/benchmark.h>
#include <cxxabi.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

fs::path Dir(const char* variable, const char* built) {
    const char* dir = std::getenv(variable);
    return dir && *dir ? fs::path(dir) : fs::path(built);
}

std::string ClassName(const YADataUser& node) {
    int status = 0;
    char* name = abi::__cxa_demangle(typeid(node).name(), nullptr, nullptr, &status);
    std::string text = status == 0 && name ? name : typeid(node).name();
    std::free(name);
    return text;
}

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// Times each paint of a widget by handing the paint event on itself.
struct PaintTimer : QObject {
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint || inside) return false;
        inside = true;
        const auto start = Clock::now();
        QCoreApplication::sendEvent(watched, event);
        lastEnd = Clock::now();
        painting += lastEnd - start;
        ++paints;
        inside = false;
        return true;
    }
    void Reset() {
        painting = {};
        paints = 0;
        lastEnd = {};
    }
    bool inside = false;
    int paints = 0;
    Clock::duration painting{};
    Clock::time_point lastEnd{};
};

struct Sample {
    double toRecalc = 0, toPaint = 0, painting = 0;
    int paints = 0;
    std::map<std::string, double> objects; // ms of each object's own computation
    Clock::time_point computed{};          // when the last computation ended
};

// One application with one design per chip, kept for all benchmarks.
class Run {
public:
    Run() {
        char tmpl[] = "/tmp/qw-latency-XXXXXX";
        if (!::mkdtemp(tmpl)) throw std::runtime_error("mkdtemp failed");
        dir = tmpl;
        const fs::path stage = Dir("QW_STAGE_DIR", QW_BENCH_STAGE_DIR);
        fs::create_directories(dir / "etc");
        fs::copy_file(stage / "etc/quenwick.conf", dir / "etc/quenwick.conf");
        std::ofstream(dir / "etc/quenwick-install.conf")
            << "[Pellworth/Quenwick/2.00]\nInstallDir=" << stage.string() << "\n";
        app.execDialog = [](QDialog&) { return 0; };
        AppEnvironment env;
        env.arguments = {"--no-splash"};
        env.machineSettingsFolder = dir / "etc";
        env.userSettingsFile = dir / "config/Pellworth/Quenwick.conf";
        env.commonLibraryFolder = (dir / "data/Pellworth/Quenwick/lib").string();
        if (!app.InitInstance(env)) throw std::runtime_error("the program did not start");
        app.mainFrame->showNormal();
        app.mainFrame->resize(1600, 1000);
        QApplication::processEvents();
    }
    ~Run() {
        app.ExitInstance();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    CChildFrame* Design(const std::string& chip) {
        auto& frame = frames[chip];
        if (frame) return frame;
        const fs::path source = Dir("QW_SOURCE_DIR", QW_BENCH_SOURCE_DIR);
        QuenwickDoc::Services().newSpecification = [chip, source] {
            auto record = std::make_unique<SynthChipContext>();
            std::string error;
            if (!LoadChipSource(source / "data" / "chips" / (chip + ".chip"), *record, error))
                throw std::runtime_error(error);
            return TypicalSpecification(chip, std::move(record));
        };
        frame = app.OpenNewDocument();
        if (!frame) throw std::runtime_error("no design of " + chip);
        // Task mode off: every sheet has its tab.
        app.mainFrame->Route().Execute(QuenwickDoc::kTaskMode);
        Settle(std::chrono::milliseconds(300));
        return frame;
    }

    // Processes events until nothing has happened on screen for `quiet`.
    void Settle(std::chrono::milliseconds quiet, PaintTimer* timer = nullptr) {
        auto lastActivity = Clock::now();
        int seenPaints = timer ? timer->paints : 0;
        while (Clock::now() - lastActivity < quiet) {
            QApplication::processEvents(QEventLoop::AllEvents, 5);
            if (timer && timer->paints != seenPaints) {
                seenPaints = timer->paints;
                lastActivity = Clock::now();
            }
        }
    }

    CNuskApp app;
    fs::path dir;
    std::map<std::string, CChildFrame*> frames;
};

Run* theRun = nullptr;

EdListRow* FindRow(EdListRow* row, const std::string& caption) {
    for (; row; row = row->next) {
        if (row->caption == caption) return row;
        if (EdListRow* found = FindRow(row->children.head, caption)) return found;
    }
    return nullptr;
}

// The value shown in a cell, moved by a few per cent: "30.0kHz" -> "31.5kHz".
std::string Nudged(const std::string& shown, bool up) {
    std::size_t end = 0;
    const double v = std::stod(shown, &end);
    char text[64];
    std::snprintf(text, sizeof text, "%.4g%s", up ? v * 1.05 : v / 1.05, shown.substr(end).c_str());
    return text;
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

std::map<std::string, std::vector<Sample>> samples;

void EditToScreen(benchmark::State& state, const std::string& chip, const std::string& sheet) {
    Run& run = *theRun;
    CChildFrame* frame = run.Design(chip);
    auto* doc = dynamic_cast<QuenwickDoc*>(frame->GetActiveDocument());
    if (!frame->workbookView->tabStrip->SelectTabByName(sheet)) {
        state.SkipWithError(("no sheet " + sheet).c_str());
        return;
    }
    run.Settle(std::chrono::milliseconds(300));
    QWidget* shown = frame->workbookView->shownView;
    auto* area = qobject_cast<QAbstractScrollArea*>(shown);
    QWidget* surface = area ? area->viewport() : shown;
    PaintTimer timer;
    surface->installEventFilter(&timer);

    CEdListView* list = frame->listPane;
    EdListModel& model = list->Model();
    EdListRow* row = FindRow(model.rows.head, "Loop Bandwidth");
    if (!row) {
        state.SkipWithError("no Loop Bandwidth row");
        return;
    }
    for (EdListRow* p = row->parent; p; p = p->parent) p->SetExpanded(true);
    model.UpdateLayout();

    Sample sample;
    YARecalcManager* manager = doc->GetRecalcManager();
    manager->computeTimer = [&sample](const YADataUser& node, std::chrono::nanoseconds d) {
        sample.objects[ClassName(node)] += Ms(d);
        sample.computed = Clock::now();
    };
    auto& kept = samples[chip + " " + sheet];
    bool up = true;
    for (auto _ : state) {
        sample = Sample{};
        timer.Reset();
        model.MoveCursor(1, model.IndexOfShownRow(row));
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Return); // opens the value cell's editor
        auto* editor = qobject_cast<QLineEdit*>(list->Editor());
        if (!editor) {
            state.SkipWithError("the value cell opened no editor");
            break;
        }
        editor->setText(QString::fromStdString(Nudged(editor->text().toStdString(), up)));
        up = !up;
        const auto start = Clock::now();
        QTest::keyClick(editor, Qt::Key_Return);
        // The edit posts the recalculation; handling it runs the recalculation.
        QCoreApplication::sendPostedEvents();
        const auto handled = Clock::now();
        run.Settle(std::chrono::milliseconds(150), &timer);
        sample.toRecalc = Ms((sample.computed != Clock::time_point{} ? sample.computed : handled) - start);
        sample.toPaint = timer.paints ? Ms(timer.lastEnd - start) : sample.toRecalc;
        sample.painting = Ms(timer.painting);
        sample.paints = timer.paints;
        state.SetIterationTime(sample.toPaint / 1000.0);
        kept.push_back(sample);
    }
    manager->computeTimer = nullptr;
    surface->removeEventFilter(&timer);
    if (!kept.empty()) {
        std::vector<double> r, p;
        for (const auto& s : kept) {
            r.push_back(s.toRecalc);
            p.push_back(s.toPaint);
        }
        state.counters["recalc_ms"] = Median(r);
        state.counters["screen_ms"] = Median(p);
        state.counters["paints"] = kept.back().paints;
    }
}

void PrintSplit() {
    for (const auto& [what, list] : samples) {
        std::printf("\n%s: median of %zu edits\n", what.c_str(), list.size());
        std::vector<double> recalc, screen, painting, paints;
        std::map<std::string, std::vector<double>> objects;
        for (const auto& s : list) {
            recalc.push_back(s.toRecalc);
            screen.push_back(s.toPaint);
            painting.push_back(s.painting);
            paints.push_back(s.paints);
            for (const auto& [name, ms] : s.objects) objects[name].push_back(ms);
        }
        std::printf("  edit to end of recalculation  %7.2f ms\n", Median(recalc));
        std::printf("  edit to end of last paint     %7.2f ms\n", Median(screen));
        std::printf("  painting the sheet            %7.2f ms in %.0f paint(s)\n", Median(painting),
                    Median(paints));
        std::vector<std::pair<double, std::string>> byTime;
        for (auto& [name, ms] : objects) byTime.push_back({Median(ms), name});
        std::sort(byTime.rbegin(), byTime.rend());
        for (const auto& [ms, name] : byTime)
            if (ms >= 0.05) std::printf("    %-40s %7.2f ms\n", name.c_str(), ms);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qt(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    RegisterWorksheetViewFactory();
    Run run;
    theRun = &run;
    for (const char* chip : {"ZR412", "ZR421"})
        for (const char* sheet : {"PLL", "Tx Spec"})
            benchmark::RegisterBenchmark((std::string("EditToScreen/") + chip + "/" + sheet).c_str(),
                                         [chip, sheet](benchmark::State& s) { EditToScreen(s, chip, sheet); })
                ->UseManualTime()
                ->Iterations(19)
                ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintSplit();
    theRun = nullptr;
    return 0;
}
