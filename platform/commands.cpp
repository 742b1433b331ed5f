/*
 * Walks a command route in order: state queries stop at the first target with a state handler,
 * execution stops at the first target that runs the command, and menu texts are split at their
 * first tab.
 */
#include "platform/commands.h"

namespace qw {

CommandRoute::CommandRoute(std::initializer_list<CommandTarget*> targets) {
    for (CommandTarget* t : targets) Add(t);
}

void CommandRoute::Add(CommandTarget* target) {
    if (target) targets_.push_back(target);
}

CmdUI CommandRoute::Query(CommandId id) const {
    CmdUI ui(id);
    for (CommandTarget* t : targets_)
        if (t->OnUpdateCommand(ui)) return ui;
    // With no state handler the command is enabled only when some target has it, so an empty route
    // gives a disabled command.
    ui.enabled = false;
    for (CommandTarget* t : targets_) {
        if (t->HasCommand(id)) {
            ui.enabled = true;
            break;
        }
    }
    return ui;
}

bool CommandRoute::Execute(CommandId id) const {
    if (!Query(id).enabled) return false;
    for (CommandTarget* t : targets_)
        if (t->OnCommand(id)) return true;
    return false;
}

std::string_view MenuCaption(std::string_view text) {
    std::size_t tab = text.find('\t');
    return tab == std::string_view::npos ? text : text.substr(0, tab);
}

std::string_view MenuAccelerator(std::string_view text) {
    std::size_t tab = text.find('\t');
    return tab == std::string_view::npos ? std::string_view() : text.substr(tab + 1);
}

} // namespace qw
