#pragma once
// Fakes for the data-flow and recalculation tests: a workbook host with an
// in-memory view queue, a log that keeps its lines, a string table, a dialog
// hook that records message boxes, and graph nodes that journal their work.

#include "framework/object_tree.h"
#include "framework/recalc_manager.h"
#include "platform/messages.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace flowtest {

struct FakeStrings : qw::StringTable {
    std::map<int, std::string> texts;
    std::string GetString(int id) const override {
        auto it = texts.find(id);
        return it == texts.end() ? std::string() : it->second;
    }
};

struct FakeLog : qw::LogSink {
    explicit FakeLog(const qw::StringTable& strings) : strings(strings) {}
    void ClearLog() override {
        lines.clear();
        helpIds.clear();
        ++clears;
    }
    void LogMessage(int id, const std::string& detail) override {
        lines.push_back("\t" + strings.GetString(id) + detail);
        helpIds.push_back(id + 0x30000);
    }
    void WriteLine(const std::string& line) override {
        lines.push_back(line);
        helpIds.push_back(0);
    }
    void ShowLog() override { ++shows; }

    const qw::StringTable& strings;
    std::vector<std::string> lines;
    std::vector<int> helpIds;
    int clears = 0;
    int shows = 0;
};

struct FakeUi : qw::RecalcUi {
    void BeginWaitCursor() override {
        ++depth;
        ++begun;
    }
    void EndWaitCursor() override { --depth; }
    void ShowMessageWithHelp(const std::string& text, int helpId) override {
        boxes.push_back(text);
        boxHelp.push_back(helpId);
    }
    void ShowMessage(const std::string& text) override {
        boxes.push_back(text);
        boxHelp.push_back(0);
    }
    int depth = 0;
    int begun = 0;
    std::vector<std::string> boxes;
    std::vector<int> boxHelp; // 0 for a plain box
};

// A workbook document as the graph sees it. The view queue stands for the
// workbook view's window; Pump handles the queued messages as the view would.
struct FakeHost : qw::WorkbookHost {
    FakeHost() : log(strings) {
        strings.texts[101] = "Loop filter: bad value - ";
        strings.texts[102] = "Crystal frequency out of range";
        strings.texts[201] = "Warning: link margin is low";
    }
    YARecalcManager* GetRecalcManager() override { return &manager; }
    void SetModifiedFlag(int flag) override { modified = flag; }
    int PostToView(std::uint32_t message, std::intptr_t wParam, std::intptr_t lParam) override {
        if (!hasView) return 0;
        return view.PostMessage({message, wParam, lParam}) ? 1 : 0;
    }
    void OnAfterRecalc() override { ++afterRecalc; }
    qw::RecalcUi* GetRecalcUi() override { return &ui; }
    const qw::StringTable* GetStringTable() override { return &strings; }

    // Runs one incremental recalculation per queued recalculation message.
    int Pump() {
        int handled = 0;
        qw::PostedMessage m;
        while (view.Take(m)) {
            if (m.message == qw::WM_APP_RECALC) manager.Recalc();
            ++handled;
        }
        return handled;
    }
    void AttachLog() { manager.logView = &log; }

    FakeStrings strings;
    FakeLog log;
    FakeUi ui;
    qw::MemoryMessageQueue view;
    bool hasView = true;
    int modified = 0;
    int afterRecalc = 0;
    YARecalcManager manager{this};
    YAWorkbookDocObject owner{this};
};

// What the nodes of one graph did, in order.
struct Journal {
    std::vector<std::string> computed; // names, in recomputation order
    std::string Joined() const {
        std::string s;
        for (const auto& n : computed) s += (s.empty() ? "" : " ") + n;
        return s;
    }
};

// A data source that journals its recomputations; like a model object it is
// also a named node (both bases have `flags`, hence the qualified uses). Hooks let a test make it
// fail, validate, warn or report changes from inside its computation.
struct Node : YADataSource, YASymbol {
    Node(FakeHost& host, std::string name, Journal& journal)
        : YADataSource(&host.owner), YASymbol(std::move(name)), journal(journal) {}
    int GetSymbolType() const override { return kResultsSource; }

    void Recompute(YARecalcManager* context, int forced) override {
        journal.computed.push_back(name);
        seenFlags.push_back(YADataUser::flags);
        seenForced.push_back(forced);
        lastContext = context;
        if (onRecompute) onRecompute();
    }
    void MarkDirtyAspect() override {
        if (copyAspects) {
            changedAspects = YADataUser::flags;
        } else {
            YADataSource::MarkDirtyAspect();
        }
    }
    int Validate(int scope) override { return validate ? validate(scope) : 1; }
    int ReportStandingWarnings() override { return standingWarning ? standingWarning() : 0; }
    void OnInvalidated() override { ++invalidated; }
    void OnInputFailed() override { ++failedAbove; }

    Journal& journal;
    std::vector<std::uint32_t> seenFlags;
    std::vector<int> seenForced;
    int failedAbove = 0;
    YARecalcManager* lastContext = nullptr;
    bool copyAspects = false;
    int invalidated = 0;
    std::function<void()> onRecompute;
    std::function<int(int)> validate;
    std::function<int()> standingWarning;
};

// A plain user, such as a plot trace.
struct Sink : YADataUser {
    Sink(std::string name, Journal& journal) : name(std::move(name)), journal(journal) {}
    void Recompute(YARecalcManager*, int forced) override {
        journal.computed.push_back(name);
        seenFlags.push_back(flags);
        seenForced.push_back(forced);
    }
    void OnInvalidated() override { ++invalidated; }
    void OnInputFailed() override { ++failedAbove; }
    std::string name;
    Journal& journal;
    std::vector<std::uint32_t> seenFlags;
    std::vector<int> seenForced;
    int invalidated = 0;
    int failedAbove = 0;
};

} // namespace flowtest
