#pragma once
// Everything that belongs to a workbook document knows its document through
// YAWorkbookDocObject. The data-flow graph and the recalculation manager see
// the document only through WorkbookHost, which the workbook document
// implements; tests implement it with a fake.

#include <cstdint>

class YARecalcManager;

namespace qw {

class LogSink;
class RecalcUi;
class StringTable;

class WorkbookHost {
public:
    virtual ~WorkbookHost() = default;
    // The document's one recalculation manager; never null once the document exists.
    virtual YARecalcManager* GetRecalcManager() = 0;
    virtual void SetModifiedFlag(int modified) = 0;
    // Queues a message for the workbook view. Returns 0 when the document has
    // no workbook view yet or the view refused it: the caller then does the
    // work at once.
    virtual int PostToView(std::uint32_t message, std::intptr_t wParam, std::intptr_t lParam) = 0;
    // Called at the end of every recalculation run.
    virtual void OnAfterRecalc() {}
    // Busy cursor and message boxes; null where there is no window system.
    virtual RecalcUi* GetRecalcUi() { return nullptr; }
    // Message texts by id; null where none are loaded.
    virtual const StringTable* GetStringTable() { return nullptr; }
};

} // namespace qw

class YAWorkbookDocObject {
public:
    explicit YAWorkbookDocObject(qw::WorkbookHost* document = nullptr) : document(document) {}
    virtual ~YAWorkbookDocObject() = default;
    // An event posted to this object from another thread, delivered on the
    // user-interface thread (`value` is the posted lParam).
    virtual void OnWorkbookEvent(std::intptr_t value) { (void)value; }

    qw::WorkbookHost* document;
};
