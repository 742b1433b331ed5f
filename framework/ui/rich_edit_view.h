#pragma once
// The view of a rich-text page: a read-only text browser that shows the page's
// document, marks its anchors as links and posts a clicked link's target to
// its owner (the workbook view) as a task-link message. YARichEdViewer hosts
// such a view inside a dialog.

#include "framework/rich_edit_doc.h"
#include "platform/document.h"
#include "platform/messages.h"

#include <QTextBrowser>

#include <vector>

class YARichEditView : public QTextBrowser, public qw::View, public YARichEditPage {
    Q_OBJECT
public:
    // Print margins: half an inch on every side.
    static constexpr int kPrintMarginTwips = 720;

    explicit YARichEditView(YARichEditDoc* document, QWidget* parent = nullptr);
    ~YARichEditView() override;

    YARichEditDoc* GetPage() const { return static_cast<YARichEditDoc*>(GetDocument()); }

    // Where clicked links go (not owned); none: clicks do nothing.
    void SetLinkTarget(qw::MessageTarget* target) { linkTarget_ = target; }
    // Turns the page's anchors into links (enable), or stops reporting clicks.
    void MarkHyperlinks(bool enable);
    // The text control shows the page as it is now (a page that changed while
    // hidden is rendered when shown, printed or copied).
    void EnsureRendered() {
        if (stale_) Render();
    }
    const std::vector<qw::HyperlinkRecord>& Links() const { return links; }
    // Posts the target of the link with that index, as a click on it does.
    void ActivateLink(int index);

    void OnInitialUpdate() override;
    void OnUpdate(qw::View* sender, long hint) override;
    void OnPageLoaded(bool markLinks) override;

    // Select All, Copy and Print (with the print margins).
    bool OnCommand(qw::CommandId id) override;
    bool HasCommand(qw::CommandId id) const override;
    // The context menu (none when the page says so).
    qw::MenuItemDef ContextMenu() const;
    bool HasContextMenu() const;

    std::vector<qw::HyperlinkRecord> links;
    int controlId = 0; // non-zero while links report clicks

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void Render();
    // Renders now when the page can be seen (or never was rendered), else
    // when it is next shown: a page changed on every edit behind a tab that
    // is not shown costs nothing until it is.
    void RenderWhenSeen();
    void FindLinks(bool enable);
    bool rendered_ = false;
    bool stale_ = false;
    qw::MessageTarget* linkTarget_ = nullptr;
};

// Shows a page inside a dialog, in place of a placeholder widget.
class YARichEdViewer : public QWidget {
    Q_OBJECT
public:
    explicit YARichEdViewer(QWidget* parent = nullptr);
    // Creates the view on `document` (when set) filling the viewer.
    void CreateView();

    YARichEditDoc* document = nullptr; // not owned
    YARichEditView* view = nullptr;
    QWidget* frame = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;
};
