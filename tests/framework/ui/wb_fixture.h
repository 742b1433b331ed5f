/*
 * Provides the workbook used by the window tests and the window that shows it. Workbook is a
 * workbook document that adds one sheet per given name when its worksheets are built. It records
 * every document message as "id:text" in links and serves log texts from a small id-to-text map.
 * Window owns such a document together with a frame that is shown and initialised on construction.
 * Its helpers walk the tab strip's linked list of tabs. Because doc is declared before frame, the
 * document exists before the frame is given its address and outlives it.
 */
#pragma once
// A workbook in its window for the window tests: a design-like document whose
// set-up builds named worksheets, shown in the workbook frame.

#include "framework/command_ids.h"
#include "framework/rich_edit_doc.h"
#include "framework/ui/log_view.h"
#include "framework/ui/workbook_frame.h"
#include "framework/ui/workbook_view.h"

#include <QApplication>
#include <QTest>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace wbtest {

struct Strings : qw::StringTable {
    std::map<int, std::string> texts;
    std::string GetString(int id) const override {
        auto it = texts.find(id);
        // An id that is not in the map gives an empty string rather than an error.
        return it == texts.end() ? std::string() : it->second;
    }
};

struct Workbook : CYAWorkbookDoc {
    explicit Workbook(std::vector<std::string> names) : names(std::move(names)) {
        // These ids are the ones the review-picture test passes to LogMessage.
        strings.texts[201] = "Link margin is low - ";
        strings.texts[202] = "Lock time exceeds the hop time";
        // The document holds a pointer into this object's own member, valid for as long as the
        // Workbook lives.
        stringTable = &strings;
    }
    void BuildWorksheets() override {
        for (const auto& n : names) AddSheet(n);
    }
    // The integer argument is ignored; only the message id and its text are recorded, in arrival
    // order.
    void OnDocMessage(std::uint32_t message, std::intptr_t, const std::string& text) override {
        links.push_back(std::to_string(message) + ":" + text);
    }
    std::vector<std::string> names;
    std::vector<std::string> links;
    Strings strings;
};

// The document and its window, shown and set up.
struct Window {
    explicit Window(std::vector<std::string> names, QSize size = QSize(900, 600))
        : doc(std::move(names)), frame(&doc) {
        frame.resize(size);
        frame.show();
        frame.InitialUpdateFrame();
        // Lets the frame finish showing and laying out before a test reads tab rectangles or
        // visibility.
        QApplication::processEvents();
    }
    CYAWorkbookView& View() { return *frame.workbookView; }
    ScrollTab& Strip() { return *frame.workbookView->tabStrip; }
    TextLoggingView& Log() { return *frame.logView; }
    std::vector<std::string> TabNames() {
        std::vector<std::string> n;
        // Follows next from head and includes hidden tabs, since the visible flag is not checked.
        for (ViewTab* t = Strip().head; t; t = t->next) n.push_back(t->name);
        return n;
    }
    ViewTab* TabNamed(const std::string& name) {
        for (ViewTab* t = Strip().head; t; t = t->next)
            if (t->name == name) return t;
        return nullptr;
    }
    QPoint CentreOf(const ViewTab* t) {
        // The horizontal centre of the tab's rectangle, taken at half the strip's height, gives a
        // point for simulated clicks.
        return QPoint((t->rect.left + t->rect.right) / 2, Strip().height() / 2);
    }

    Workbook doc;
    YAWorkbookFrame frame;
};

} // namespace wbtest
