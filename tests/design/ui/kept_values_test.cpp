// What the user sets stays set. Real designs of every chip, with on-chip,
// library and custom VCOs and each kind of loop filter, are edited through
// the parameter list's cells as a user edits them (typed numbers, entries
// picked from value lists and choices, in a random order). After each edit
// every other value the user set is unchanged unless the design rules tie it
// to the edited one; the design is saved through the document and opened as
// File > Open opens it (the document's open, its path, its first full
// recalculation), and every value comes back with its user state, and saving
// the opened design writes the same bytes as the first save.

#include "new_design_fixture.h"

#include "design/design_file.h"
#include "design/design_models.h"
#include "elements/el_double.h"
#include "elements/el_model.h"
#include "elements/param_cells.h"
#include "framework/command_ids.h"
#include "link/spectrum_analyser.h"
#include "link/wizard_data.h"
#include "pll/loop_filter.h"
#include "pll/loop_filter_active.h"
#include "pll/loop_filter_manager.h"
#include "pll/pll_object.h"
#include "pll/time_domain.h"
#include "pll/vco_library.h"
#include "pll/vco_object.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <random>
#include <sstream>
#include <stdexcept>

namespace {

using namespace designtest;

// One design to edit: the chip, its VCO and its loop filter.
struct Variant {
    const char* chip;
    const char* libraryVco; // a library VCO model instead of the chip's own or a custom one
    int loopFilterType;     // 0: the one the new design chooses
};

// Every chip's typical new design (a custom VCO for the chips without one of
// their own, the on-chip VCO otherwise, the integrated filter of ZR414), plus
// library VCOs, the active filter and the passive filter on the chip whose
// typical design has its integrated one.
const Variant kVariants[] = {
    {"ZR401", nullptr, 0},   {"ZR402", nullptr, 0},    {"ZR403", nullptr, 0},    {"ZR404", nullptr, 0},
    {"ZR411", nullptr, 0},   {"ZR411_1", nullptr, 0},  {"ZR412", nullptr, 0},    {"ZR412-N", nullptr, 0},
    {"ZR412-V", nullptr, 0}, {"ZR413", nullptr, 0},    {"ZR414", nullptr, 0},    {"ZR415", nullptr, 0},
    {"ZR421", nullptr, 0},   {"ZR421", "HRF-V868", 0}, {"ZR401", "HRF-V433", 2}, {"ZR421", nullptr, 2},
    {"ZR414", nullptr, 1},
};

// The document's tabbed view as far as its messages go: what the document
// posts (the recalculation after an edit, a Recalc All after an edit of the
// design record, the analyser's events) waits in the queue until the event
// loop comes back, as in the program.
struct PostingView : YAWorkbookViewLink {
    qw::View* AddSheetTab(const std::string&, YAWorkbookSheet*) override { return nullptr; }
    qw::View* AddRichEditTabView(const std::string&, YARichEditDoc*, bool) override { return nullptr; }
    int RemoveTabForView(qw::View*) override { return 0; }
    bool PostToWindow(const qw::PostedMessage& message) override {
        std::lock_guard<std::mutex> guard(lock);
        queue.push_back(message);
        return true;
    }
    void ShowViewWindow(bool) override {}
    std::mutex lock;
    std::deque<qw::PostedMessage> queue;
};

// A document with the parameter list the window gives it, the log, and the
// design file's services.
struct Design {
    explicit Design(const std::string& res) : doc(res) {}
    void Attach() {
        doc.listModel = &list;
        doc.RegisterLogView(&log);
    }
    // The views' set-up is done: from now on the document posts.
    void Shown() { doc.RegisterWorkbookView(&view); }
    // The event loop: every queued message, and what they post in turn.
    void Pump() {
        for (int guard = 0; guard < 1000; ++guard) {
            qw::PostedMessage m;
            {
                std::lock_guard<std::mutex> hold(view.lock);
                if (view.queue.empty()) return;
                m = view.queue.front();
                view.queue.pop_front();
            }
            if (m.message == qw::WM_COMMAND_POST)
                doc.OnCommand(static_cast<qw::CommandId>(m.wParam));
            else
                doc.HandleViewMessage(m);
        }
        ADD_FAILURE() << "the posted messages do not end";
    }
    PostingView view; // outlives the document, which may post while it goes
    EdListModel list;
    RecordingLog log;
    QuenwickDoc doc;
};

std::unique_ptr<Design> NewDesignOf(const Variant& v) {
    std::shared_ptr<VCOContext> vco = v.libraryVco ? LibraryVco(v.libraryVco) : nullptr;
    EXPECT_TRUE(!v.libraryVco || vco) << v.libraryVco;
    QuenwickDoc::Services().newSpecification = [v, vco] {
        auto spec = TypicalSpecification(v.chip, ChipRecord(v.chip));
        if (!spec) return spec;
        if (v.loopFilterType) spec->loopFilterType = v.loopFilterType;
        if (vco) UseLibraryVco(*spec, v.libraryVco, *vco);
        return spec;
    };
    auto d = std::make_unique<Design>((qwtest::StageDir() / "res").string());
    if (!d->doc.OnNewDocument()) return nullptr;
    d->Attach();
    d->doc.RebuildAfterLoad();
    d->Shown();
    return d;
}

// File > Open: the document reads the file, takes its path, and its views'
// set-up runs the first full recalculation.
std::unique_ptr<Design> OpenDesign(const fs::path& path) {
    auto d = std::make_unique<Design>((qwtest::StageDir() / "res").string());
    if (!d->doc.OnOpenDocument(path)) return nullptr;
    d->doc.SetPathName(path);
    d->Attach();
    d->doc.RebuildAfterLoad();
    d->Shown();
    d->Pump();
    return d;
}

// --- What a parameter holds -------------------------------------------------

struct Held {
    std::string text;   // what the list shows
    double value = 0.0; // numbers only
    double kept = 0.0;  // a linkable number's kept user value
    bool user = false;  // the user set it (typed or chosen)
    bool unlinked = false;
    bool linkable = false;
    bool operator==(const Held&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Held& h) {
    return out << "\"" << h.text << "\" (" << h.value << (h.user ? ", the user's" : ", calculated")
               << (h.linkable && h.user && !h.unlinked
                       ? ", force-linked, kept aside " + std::to_string(h.kept)
                       : std::string())
               << ")";
}

Held HeldBy(ELVariable& v) {
    Held h;
    if (auto* n = dynamic_cast<ELDouble*>(&v)) {
        h.text = n->text;
        h.value = n->value;
        h.user = n->Has(ELDouble::UserValue);
        h.unlinked = n->Has(ELDouble::Unlinked);
        h.linkable = n->Has(ELDouble::Linkable);
        if (h.linkable && h.user) h.kept = n->referenceValue;
    } else if (auto* c = dynamic_cast<ELModel*>(&v)) {
        // The text: a choice whose entries the recalculation builds (the
        // receiver's demodulators) has no id before it has run.
        h.text = c->text;
        h.user = (c->flags & ELModel::UserChoice) != 0;
        h.unlinked = (c->flags & ELModel::Unlinked) != 0;
        h.linkable = (c->flags & ELModel::Linkable) != 0;
    }
    return h;
}

// "OBJECT/parameter", the path from the model object down.
std::string PathOf(const YASymbol& s) {
    std::string path = s.name;
    for (const YASymbol* p = s.parent; p && !p->name.empty(); p = p->parent) path = p->name + "/" + path;
    return path;
}

void Collect(YASymbol& node, std::map<std::string, ELVariable*>& out) {
    for (YASymbol* c = node.FirstChild(); c; c = node.NextChild(c)) {
        if (auto* v = dynamic_cast<ELVariable*>(c)) {
            std::string key = PathOf(*v);
            while (out.count(key)) key += "'";
            out[key] = v;
        } else {
            Collect(*c, out);
        }
    }
}

std::map<std::string, ELVariable*> Parameters(QuenwickDoc& doc) {
    std::map<std::string, ELVariable*> out;
    DesignModels& models = doc.Models();
    for (ELObject* object : models.InOrder()) Collect(*object, out);
    // Objects held inside others: the VCO's phase noise, the loop filter
    // and its op-amp.
    Collect(models.vco->noise, out);
    if (ELO_LoopFilter* filter = CurrentLoopFilter(models.loopFilters.get())) {
        Collect(*filter, out);
        if (auto* active = dynamic_cast<ELO_LoopFilterA_CP*>(filter)) Collect(active->opAmp, out);
    }
    return out;
}

std::map<std::string, Held> Snapshot(QuenwickDoc& doc, bool userOnly) {
    std::map<std::string, Held> out;
    for (auto& [key, v] : Parameters(doc)) {
        Held h = HeldBy(*v);
        if (!userOnly || h.user) out[key] = h;
    }
    return out;
}

// --- Edits as the list takes them -------------------------------------------

struct Cell {
    ELStringSubItem* cell;
    ELVariable* parameter;
};

bool Shown(const EdListRow* row) {
    for (; row; row = row->parent)
        if (!row->shown) return false;
    return true;
}

void EditableCells(EdListRow* row, std::vector<Cell>& out) {
    for (; row; row = row->next) {
        if (!Shown(row)) continue;
        auto* cell = dynamic_cast<ELStringSubItem*>(row->GetSubItem(1));
        auto* parameter = cell ? dynamic_cast<ELVariable*>(cell->source) : nullptr;
        if (parameter && cell->IsEditable()) out.push_back({cell, parameter});
        EditableCells(row->children.head, out);
    }
}

// The text a user would type or pick for the cell: another entry of a list
// or choice, else a nearby number (half to twice the value) as the message
// texts write it, within the parameter's bounds.
std::string TextFor(const Cell& c, std::mt19937& rng) {
    std::vector<std::string> entries;
    if (auto* number = dynamic_cast<ELDouble*>(c.parameter)) {
        if (number->Has(ELDouble::HasList)) {
            number->GetChoices(entries);
        } else {
            double x = number->value;
            const double factor = std::exp(std::uniform_real_distribution<double>(-0.7, 0.7)(rng));
            x = x != 0.0 ? x * factor : factor;
            if (number->Has(ELDouble::Integer)) x = std::max(1.0, std::round(x));
            if (!number->CheckLimits(x)) return {}; // x is now the bound it broke
            return number->FormatTypedNumber(x);
        }
    } else if (auto* choice = dynamic_cast<ELModel*>(c.parameter)) {
        choice->GetChoices(entries);
    }
    std::vector<std::string> others;
    for (const std::string& e : entries)
        if (!e.empty() && e != c.cell->text) others.push_back(e);
    if (others.empty()) return {};
    return others[std::uniform_int_distribution<std::size_t>(0, others.size() - 1)(rng)];
}

// The values that the design rules recalculate from others, so that an edit
// of one replaces what the user set in another: {edited, replaced, why}.
// A key matches where it contains the text; "" matches every key.
struct Tie {
    const char* edited;
    const char* replaced;
    const char* why;
};
const Tie kTies[] = {
    // The tuning law derives its dependent values from the defining ones (Kv
    // law: V1, F1, V2, F2 from Kv, f(V0), V0; two-point law: Kv, f(V0), V0
    // from the points; centre law: f(V0), V0), and another law makes other
    // values the derived ones.
    {"VCO/", "VCO/Kv", "the tuning law"},
    {"VCO/", "VCO/f(V0)", "the tuning law"},
    {"VCO/", "VCO/V0", "the tuning law"},
    {"VCO/", "VCO/V1", "the tuning law"},
    {"VCO/", "VCO/F1", "the tuning law"},
    {"VCO/", "VCO/V2", "the tuning law"},
    {"VCO/", "VCO/F2", "the tuning law"},
    // A preset test sets the analyser fields it names (and locks them);
    // another configuration converts the signal level and lists other masks.
    {"SPEC_ANALYSER/Preset Test", "SPEC_ANALYSER/", "the preset test"},
    {"SPEC_ANALYSER/Configuration", "SPEC_ANALYSER/", "the configuration"},
    // The loop filter's design mode makes its parts from the loop bandwidth,
    // phase margin and poles, its other modes make those from the parts; the
    // smallest usable R2 follows the whole loop (Icp, Kv, N, Cin).
    {"LF_", "LF_", "the loop filter's mode and design"},
    {"", "/R2", "the smallest usable R2"},
    // The integrated filter's row for the data rate sets the PLL's Icp.
    {"WIZ_DATA/Data Rate", "PLL_VCO/Icp", "the integrated filter's data-rate row"},
    {"LF_INTEGRATED", "PLL_VCO/Icp", "the integrated filter's row"},
    {"WIZ_DATA/Data Rate", "LF_INTEGRATED", "the integrated filter's data-rate row"},
    // Another receiver mode reverts the sensitivity to the mode's; another
    // modulation offers other demodulators.
    {"RECEIVER/Rx Mode", "RECEIVER/Sensitivity", "the receiver mode"},
    {"WIZ_DATA/Modulation", "RECEIVER/Demodulator", "the chip's demodulators for the modulation"},
    // The link budget's mode decides whether the range or the margin is
    // calculated.
    {"RADIO_LINK/Calc. Mode", "RADIO_LINK/", "the link budget's mode"},
    // The channel frequency and its INT and FRAC words are one setting;
    // another PA output has other PA levels.
    {"FREQUENCY/", "FREQUENCY/", "the channel frequency's words"},
    {"TRANSMITTER/PA Output", "TRANSMITTER/PA Level", "the PA levels of the output"},
    // The Leeson law's test frequency is the channel frequency.
    {"", "/Test Freq.", "the Leeson law"},
};

bool Tied(const std::string& edited, const std::string& other) {
    for (const Tie& t : kTies)
        if (edited.find(t.edited) != std::string::npos && other.find(t.replaced) != std::string::npos)
            return true;
    return false;
}

// The keys of `before` whose value or user state is not the same in
// `after` (or that `after` lacks), said as "<key> <before> <verb> <after>",
// leaving out those that `skip` names.
template <class Skip>
std::vector<std::string> Compare(const std::map<std::string, Held>& before,
                                 const std::map<std::string, Held>& after, const char* verb, Skip skip) {
    std::vector<std::string> out;
    for (const auto& [key, held] : before) {
        if (skip(key)) continue;
        auto it = after.find(key);
        if (it != after.end() && it->second == held) continue;
        std::ostringstream line;
        line << key << " " << held << " " << verb << " ";
        if (it == after.end())
            line << "nothing";
        else
            line << it->second;
        out.push_back(line.str());
    }
    return out;
}

// After an edit of `edited`: what changed of what the user had set.
std::vector<std::string> Changed(const std::map<std::string, Held>& before,
                                 const std::map<std::string, Held>& after, const std::string& edited) {
    return Compare(before, after, "became",
                   [&edited](const std::string& key) { return key == edited || Tied(edited, key); });
}

// After Save and Open: what did not come back as it was saved.
std::vector<std::string> Differences(const std::map<std::string, Held>& saved,
                                     const std::map<std::string, Held>& opened) {
    return Compare(saved, opened, "opened as", [](const std::string&) { return false; });
}

class KeptValues : public ::testing::Test {
protected:
    KeptValues() {
        QuenwickDoc::Services().saveDesignFile = SaveDesignFile;
        QuenwickDoc::Services().loadDesignFile = LoadDesignFile;
        dir = fs::temp_directory_path() / ("qw_kept_values_" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    ~KeptValues() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
        qw::GetHeadlessPresenter().messages.clear();
    }
    ProgramData program;
    fs::path dir;
};

// Random edits through the list on every variant (a fixed seed, 20 edits
// each): after each, the values the user set before are as they were unless
// tied to the edited one; then Save, Open, and every value and user state is
// back, and a save of the opened design is the first save byte for byte.
TEST_F(KeptValues, WhatTheUserSetStaysThroughOtherEditsAndSaveAndOpen) {
    // A fixed seed; QW_KEPT_SEED tries another one.
    const char* seed = std::getenv("QW_KEPT_SEED");
    std::mt19937 rng(seed ? static_cast<unsigned>(std::strtoul(seed, nullptr, 10)) : 20261217u);
    int edits = 0;
    for (const Variant& v : kVariants) {
        const std::string name =
            std::string(v.chip) + (v.libraryVco ? std::string(" ") + v.libraryVco : "") +
            (v.loopFilterType ? " filter " + std::to_string(v.loopFilterType) : std::string());
        SCOPED_TRACE(name);
        auto d = NewDesignOf(v);
        ASSERT_NE(d, nullptr);
        QuenwickDoc& doc = d->doc;
        // The transient simulation stays off: its runs are long, and its
        // choice is saved and compared like the rest.
        ELModel& transient = doc.Models().timeDomain->transientSim;
        ASSERT_TRUE(transient.row && transient.SetTextValue("Off", true) == 1);

        for (int i = 0; i < 20; ++i) {
            if (i % 7 == 6) {
                // Recalc All (Ctrl+F9) reads the design record and the
                // chip again: it changes nothing the user set.
                const auto before = Snapshot(doc, true);
                doc.OnCommand(cmd::kRecalcAll);
                d->Pump();
                EXPECT_EQ(Changed(before, Snapshot(doc, true), ""), std::vector<std::string>())
                    << "after Recalc All";
                continue;
            }
            std::vector<Cell> cells;
            EditableCells(d->list.rows.head, cells);
            ASSERT_FALSE(cells.empty());
            const Cell c = cells[std::uniform_int_distribution<std::size_t>(0, cells.size() - 1)(rng)];
            if (c.parameter == &transient) continue;
            const std::string text = TextFor(c, rng);
            if (text.empty()) continue;
            const std::string key = PathOf(*c.parameter);
            const auto before = Snapshot(doc, true);
            if (!c.cell->CommitText(text)) {
                c.cell->EndEdit();
                continue; // refused, as the list refuses it
            }
            c.cell->EndEdit();
            d->Pump();
            ++edits;
            EXPECT_EQ(Changed(before, Snapshot(doc, true), key), std::vector<std::string>())
                << "after " << key << " = " << text;
        }
        TakeMessages();

        const auto saved = Snapshot(doc, false);
        const fs::path first = dir / "first.qor", again = dir / "again.qor";
        ASSERT_TRUE(doc.OnSaveDocument(first));
        const auto firstBytes = qw::ReadFileBytes(first);
        auto opened = OpenDesign(first);
        ASSERT_NE(opened, nullptr);
        EXPECT_EQ(Differences(saved, Snapshot(opened->doc, false)), std::vector<std::string>());
        ASSERT_TRUE(opened->doc.OnSaveDocument(again));
        const auto againBytes = qw::ReadFileBytes(again);
        EXPECT_TRUE(againBytes == firstBytes) << "the opened design saves other bytes";
        // QW_KEEP_SAVES names a folder that keeps both files of a design
        // that saves other bytes, to compare them.
        if (const char* keep = std::getenv("QW_KEEP_SAVES"); keep && againBytes != firstBytes) {
            fs::copy_file(first, fs::path(keep) / (name + "_first.qor"),
                          fs::copy_options::overwrite_existing);
            fs::copy_file(again, fs::path(keep) / (name + "_again.qor"),
                          fs::copy_options::overwrite_existing);
        }
        TakeMessages();
    }
    EXPECT_GT(edits, 200); // 17 designs, 17 edits each, some refused as the list refuses them
}

// The value cell of a parameter's row, as the user edits it.
ELStringSubItem& CellOf(ELVariable& p) {
    auto* cell = p.row ? dynamic_cast<ELStringSubItem*>(p.row->GetSubItem(1)) : nullptr;
    if (!cell) throw std::runtime_error("no cell for " + p.name);
    return *cell;
}

// Types the text into the parameter's cell and lets the event loop run.
bool Type(Design& d, ELVariable& p, const std::string& text) {
    ELStringSubItem& cell = CellOf(p);
    const bool taken = cell.CommitText(text);
    cell.EndEdit();
    d.Pump();
    return taken;
}

// Saves through the document and opens the file as File > Open does.
std::unique_ptr<Design> SaveAndOpen(Design& d, const fs::path& path) {
    EXPECT_TRUE(d.doc.OnSaveDocument(path));
    return OpenDesign(path);
}

// The cases that were reported, each as the user met it.
TEST_F(KeptValues, TheChargePumpCurrentStaysThroughADataRateEdit) {
    // ZR421 at 868 MHz with a library VCO: the current typed as 1m (a listed
    // current of the chip: 0.25, 0.5, 1, 2, 4 mA) stays after Data Rate 9.6k.
    auto d = NewDesignOf({"ZR421", "HRF-V868", 0});
    ASSERT_NE(d, nullptr);
    ELDouble& icp = d->doc.Models().pll->icp;
    ASSERT_TRUE(Type(*d, icp, "1m"));
    EXPECT_EQ(CellOf(icp).text, "1.00mA");
    EXPECT_EQ(CellOf(icp).textColour, ELDouble::kUserColour);
    ASSERT_TRUE(Type(*d, d->doc.Models().wizData->dataRate, "9.6k"));
    EXPECT_EQ(icp.value, 1e-3);
    EXPECT_EQ(CellOf(icp).text, "1.00mA");
    EXPECT_EQ(CellOf(icp).textColour, ELDouble::kUserColour);
    EXPECT_EQ(icp.GetDiscreteIndex(), 2); // the hand-off's IcpIndex
    // Recalc All reads the chip's currents again: the user's stays.
    d->doc.OnCommand(cmd::kRecalcAll);
    d->Pump();
    EXPECT_EQ(icp.value, 1e-3);
    EXPECT_TRUE(icp.Has(ELDouble::UserValue));
}

TEST_F(KeptValues, CustomVcoValuesComeBackAsTheUsersAfterSaveAndOpen) {
    // ZR401 (a custom VCO) and ZR421 (the same): Kv, V0 and the input
    // capacitance typed, and a charge pump current picked from the chip's
    // list; a Data Rate edit on the way. Opened again, each value is there,
    // as the user's, and the loop filter is the one made from them.
    for (const char* chip : {"ZR401", "ZR421"}) {
        SCOPED_TRACE(chip);
        auto d = NewDesignOf({chip, nullptr, 0});
        ASSERT_NE(d, nullptr);
        DesignModels& m = d->doc.Models();
        ELO_VCO& vco = *m.vco;
        ASSERT_TRUE(Type(*d, vco.kv, "17.3M"));
        ASSERT_TRUE(Type(*d, vco.v0, "2.2"));
        ASSERT_TRUE(Type(*d, vco.inputCap, "4.7p"));
        std::vector<std::string> currents;
        m.pll->icp.GetChoices(currents);
        ASSERT_GE(currents.size(), 3u);
        ASSERT_TRUE(Type(*d, m.pll->icp, currents[1]));
        const double icp = m.pll->icp.value;
        Type(*d, m.wizData->dataRate, "4.8k");
        for (ELDouble* p : {&vco.kv, &vco.v0, &vco.inputCap, &m.pll->icp})
            EXPECT_TRUE(p->Has(ELDouble::UserValue)) << p->name << " after the data rate";
        EXPECT_DOUBLE_EQ(vco.kv.value, 17.3e6);
        const auto saved = Snapshot(d->doc, false);

        auto opened = SaveAndOpen(*d, dir / "custom.qor");
        ASSERT_NE(opened, nullptr);
        ELO_VCO& again = *opened->doc.Models().vco;
        EXPECT_DOUBLE_EQ(again.kv.value, 17.3e6);
        EXPECT_DOUBLE_EQ(again.v0.value, 2.2);
        EXPECT_DOUBLE_EQ(again.inputCap.value, 4.7e-12);
        EXPECT_EQ(opened->doc.Models().pll->icp.value, icp);
        for (ELDouble* p : {&again.kv, &again.v0, &again.inputCap, &opened->doc.Models().pll->icp})
            EXPECT_TRUE(p->Has(ELDouble::UserValue)) << p->name << " opened";
        EXPECT_EQ(Differences(saved, Snapshot(opened->doc, false)), std::vector<std::string>());
        TakeMessages();
    }
}

TEST_F(KeptValues, TheAnalysersMaskAndTracesComeBack) {
    auto d = NewDesignOf({"ZR411", nullptr, 0});
    ASSERT_NE(d, nullptr);
    ELOSpectrumAnalyser& a = *d->doc.Models().spectrumAnalyser;
    ASSERT_TRUE(Type(*d, a.displayMask, "Wideband 100 kHz"));
    ASSERT_TRUE(Type(*d, a.numTraces, "64"));
    ASSERT_EQ(a.numTraces.value, 64.0);
    auto opened = SaveAndOpen(*d, dir / "mask.qor");
    ASSERT_NE(opened, nullptr);
    ELOSpectrumAnalyser& b = *opened->doc.Models().spectrumAnalyser;
    EXPECT_EQ(b.displayMask.text, "Wideband 100 kHz");
    EXPECT_EQ(b.maskNone, 0);
    EXPECT_EQ(b.numTraces.value, 64.0);
    EXPECT_TRUE(b.numTraces.Has(ELDouble::UserValue));

    // A preset test sets Num Traces (not locked); the user's 64 after it
    // is what opens.
    ASSERT_TRUE(Type(*opened, b.presetTest, "Occupied bandwidth"));
    ASSERT_TRUE(Type(*opened, b.numTraces, "64"));
    auto third = SaveAndOpen(*opened, dir / "preset.qor");
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->doc.Models().spectrumAnalyser->numTraces.value, 64.0);
    EXPECT_EQ(third->doc.Models().spectrumAnalyser->presetTest.text, "Occupied bandwidth");
    TakeMessages();
}

// Where the design rules do replace what the user set, the list says so: the
// value shows as calculated and its tip names what replaced it.
TEST_F(KeptValues, AValueThePresetReplacesShowsAsCalculatedWithItsReason) {
    auto d = NewDesignOf({"ZR411", nullptr, 0});
    ASSERT_NE(d, nullptr);
    ELOSpectrumAnalyser& a = *d->doc.Models().spectrumAnalyser;
    ASSERT_TRUE(Type(*d, a.numTraces, "4"));
    ASSERT_TRUE(a.numTraces.Has(ELDouble::UserValue));
    ASSERT_TRUE(Type(*d, a.presetTest, "Occupied bandwidth"));
    // The shipped "Occupied bandwidth" preset sets NumTraces = 16
    // (data/libraries/SpecAnMeas.txt).
    ASSERT_EQ(a.numTraces.value, 16.0);
    EXPECT_FALSE(a.numTraces.Has(ELDouble::UserValue));
    EXPECT_NE(CellOf(a.numTraces).textColour, ELDouble::kUserColour);
    ASSERT_TRUE(CellOf(a.numTraces).HasTip());
    EXPECT_NE(CellOf(a.numTraces).GetTipText().find("Set by the preset test \"Occupied bandwidth\""),
              std::string::npos)
        << CellOf(a.numTraces).GetTipText();
    // Typed again, it is the user's with no such word.
    ASSERT_TRUE(Type(*d, a.numTraces, "8"));
    EXPECT_TRUE(a.numTraces.Has(ELDouble::UserValue));
    EXPECT_EQ(CellOf(a.numTraces).GetTipText().find("preset"), std::string::npos);
}

} // namespace
