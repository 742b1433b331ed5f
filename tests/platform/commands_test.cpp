#include "platform/commands.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using qw::CmdUI;
using qw::CommandMap;
using qw::CommandRoute;

// A target with a command table: 1 runs always, 2 runs and is checked while
// `on`, 3 runs but is disabled while `locked`.
struct Target : qw::CommandTarget {
    explicit Target(const char* name, std::vector<std::string>* log) : name(name), log(log) {}
    void One() { log->push_back(name + ":1"); }
    void Two() { log->push_back(name + ":2"); }
    void UpdateTwo(CmdUI& ui) { ui.SetCheck(on); }
    void Three() { log->push_back(name + ":3"); }
    void UpdateThree(CmdUI& ui) { ui.Enable(!locked); }

    static const CommandMap<Target>& Map() {
        static const CommandMap<Target> map{
            {1, &Target::One, nullptr},
            {2, &Target::Two, &Target::UpdateTwo},
            {3, &Target::Three, &Target::UpdateThree},
        };
        return map;
    }
    bool OnCommand(qw::CommandId id) override { return Map().Run(*this, id); }
    bool HasCommand(qw::CommandId id) const override { return Map().Has(id); }
    bool OnUpdateCommand(CmdUI& ui) override { return Map().Update(*this, ui); }

    std::string name;
    std::vector<std::string>* log;
    bool on = false;
    bool locked = false;
};

// A target that handles only command 1, as a context handler would.
struct OnlyOne : qw::CommandTarget {
    bool OnCommand(qw::CommandId id) override { return id == 1 && ++runs > 0; }
    bool HasCommand(qw::CommandId id) const override { return id == 1; }
    int runs = 0;
};

TEST(CommandRoute, FirstHandlerRunsAndUnhandledCommandsAreDisabled) {
    std::vector<std::string> log;
    OnlyOne context;
    Target view("view", &log), doc("doc", &log);
    CommandRoute route{&context, &view, nullptr, &doc};

    EXPECT_TRUE(route.Execute(1));
    EXPECT_EQ(context.runs, 1); // the context handler sees the command first
    EXPECT_TRUE(log.empty());

    EXPECT_TRUE(route.Execute(2));
    EXPECT_EQ(log, (std::vector<std::string>{"view:2"}));

    EXPECT_FALSE(route.Query(99).enabled); // nobody handles it
    EXPECT_FALSE(route.Execute(99));
    EXPECT_TRUE(route.Query(1).enabled);
}

TEST(CommandRoute, StateComesFromTheFirstStateHandlerAndBlocksDisabledCommands) {
    std::vector<std::string> log;
    Target view("view", &log), doc("doc", &log);
    CommandRoute route{&view, &doc};

    view.on = true;
    EXPECT_TRUE(route.Query(2).checked);
    view.on = false;
    doc.on = true;
    EXPECT_FALSE(route.Query(2).checked); // the view answered first

    view.locked = true;
    EXPECT_FALSE(route.Query(3).enabled);
    EXPECT_FALSE(route.Execute(3)); // a disabled command does not run, even from a key
    EXPECT_TRUE(log.empty());
    view.locked = false;
    EXPECT_TRUE(route.Execute(3));
    EXPECT_EQ(log, (std::vector<std::string>{"view:3"}));
}

TEST(MenuText, CaptionAndAccelerator) {
    EXPECT_EQ(qw::MenuCaption("&Manual Recalc\tF9"), "&Manual Recalc");
    EXPECT_EQ(qw::MenuAccelerator("&Recalc All\tCtrl+F9"), "Ctrl+F9");
    EXPECT_EQ(qw::MenuAccelerator("&Auto Recalc"), "");
}

} // namespace
