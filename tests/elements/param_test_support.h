#pragma once
// Fakes for the parameter tests: an owner that journals what it is asked and
// accepts or refuses, and a string view such as a dialog's edit box.

#include "framework/data_flow.h"

#include <functional>
#include <string>
#include <vector>

namespace paramtest {

struct Owner : YAUpdateSource {
    int UpdateFromView(int id) override {
        updates.push_back(id);
        if (onUpdate) onUpdate(id);
        return accept ? 1 : 0;
    }
    int HandleViewEvent(int id, int kind, int code) override {
        events.push_back({id, kind, code});
        return takeEvents ? 1 : 0;
    }
    int Notify(int id, int kind) override {
        notifies.push_back({id, kind, 0});
        return 0;
    }
    struct Event {
        int id;
        int kind;
        int code;
        bool operator==(const Event&) const = default;
    };
    bool accept = true;
    bool takeEvents = false;
    std::vector<int> updates;
    std::vector<Event> events;
    std::vector<Event> notifies;
    std::function<void(int)> onUpdate;
};

// An edit box of a dialog: shows what its source sets and hands typed text
// over as the cells do.
struct View : ELStringView {
    void SetText(const std::string& t) override { text = t; }
    std::string GetText() override { return text; }
    void Refresh() override { ++refreshes; }
    void ShowMessage(const ViewMessage& m) override { messages.push_back(m); }
    void HideMessage() override { ++hides; }
    int SetTextColor(std::uint32_t c) override {
        colour = c;
        return 1;
    }
    int ResetTextColor() override {
        colour = 0;
        return 1;
    }
    // Types a text and commits it with the editor mark set, as an open
    // in-place editor does; true when the source took it.
    bool Type(const std::string& typed) {
        text = typed;
        flags |= kEditorOpen;
        const bool taken = CommitToSource();
        if (taken) EndEdit();
        return taken;
    }

    std::string text;
    std::uint32_t colour = 0;
    int refreshes = 0;
    int hides = 0;
    std::vector<ViewMessage> messages;
};

} // namespace paramtest
