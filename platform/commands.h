#pragma once
// Menu commands without the toolkit: command ids, the enabled/checked state a
// menu asks for before it opens, targets that handle commands, and the route a
// command takes through the targets of the active window (context handler,
// view, document, frame). Menus and accelerators are described as data here;
// the window layer turns them into real menus and shortcuts.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace qw {

using CommandId = std::uint32_t;

// Standard command ids that the pages and views share.
enum StandardCommand : CommandId {
    ID_FILE_PRINT = 57607,
    ID_EDIT_COPY = 57634,
    ID_EDIT_SELECT_ALL = 57642,
};

// The state of one command, filled in by the target that handles it.
struct CmdUI {
    explicit CmdUI(CommandId id) : id(id) {}
    void Enable(bool on = true) { enabled = on; }
    void SetCheck(bool on = true) { checked = on; }

    CommandId id;
    bool enabled = true;
    bool checked = false;
};

class CommandTarget {
public:
    virtual ~CommandTarget() = default;
    // Runs the command; false when this target does not handle it.
    virtual bool OnCommand(CommandId) { return false; }
    // Whether this target has a handler for the command.
    virtual bool HasCommand(CommandId) const { return false; }
    // Fills the command's state; false when this target has no state handler.
    virtual bool OnUpdateCommand(CmdUI&) { return false; }
};

// A table of member handlers, so that a class lists its commands in one place:
//   static const qw::CommandMap<Doc> map{{32805, &Doc::OnManual, nullptr}, ...};
template <class T>
class CommandMap {
public:
    struct Entry {
        CommandId id;
        void (T::*run)();
        void (T::*update)(CmdUI&);
    };
    CommandMap(std::initializer_list<Entry> entries) : entries_(entries) {}

    bool Run(T& target, CommandId id) const {
        const Entry* e = Find(id);
        if (!e || !e->run) return false;
        (target.*(e->run))();
        return true;
    }
    bool Has(CommandId id) const {
        const Entry* e = Find(id);
        return e && e->run;
    }
    bool Update(T& target, CmdUI& ui) const {
        const Entry* e = Find(ui.id);
        if (!e || !e->update) return false;
        (target.*(e->update))(ui);
        return true;
    }

private:
    const Entry* Find(CommandId id) const {
        for (const Entry& e : entries_)
            if (e.id == id) return &e;
        return nullptr;
    }
    std::vector<Entry> entries_;
};

// The targets a command visits, first to last. Null targets are skipped.
class CommandRoute {
public:
    CommandRoute() = default;
    CommandRoute(std::initializer_list<CommandTarget*> targets);
    void Add(CommandTarget* target);

    // The state a menu shows: the first target with a state handler decides;
    // without one, the command is enabled exactly when some target handles it.
    CmdUI Query(CommandId id) const;
    // Runs the command at the first target that handles it, unless its state
    // says it is disabled. Returns whether it ran.
    bool Execute(CommandId id) const;

    const std::vector<CommandTarget*>& Targets() const { return targets_; }

private:
    std::vector<CommandTarget*> targets_;
};

// A menu described as data. A popup has items; a separator has neither text
// nor id; a command item has both. "&" marks the mnemonic, and a tab separates
// the accelerator shown at the right ("&Manual Recalc\tF9").
struct MenuItemDef {
    std::string text;
    CommandId id = 0;
    std::vector<MenuItemDef> items;

    bool IsSeparator() const { return text.empty() && id == 0 && items.empty(); }
    bool IsPopup() const { return !items.empty(); }

    static MenuItemDef Item(std::string text, CommandId id) { return {std::move(text), id, {}}; }
    static MenuItemDef Separator() { return {}; }
    static MenuItemDef Popup(std::string text, std::vector<MenuItemDef> items) {
        return {std::move(text), 0, std::move(items)};
    }
};

// A key that runs a command; keys in the portable form "Ctrl+F9", "F1".
struct AcceleratorDef {
    std::string keys;
    CommandId id = 0;
};

// The caption of a menu text without its accelerator part.
std::string_view MenuCaption(std::string_view text);
// The accelerator part of a menu text ("F9" for "&Manual Recalc\tF9"), or "".
std::string_view MenuAccelerator(std::string_view text);

} // namespace qw
