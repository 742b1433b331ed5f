#pragma once
// A preview of a worksheet inside a dialog: a control that shows a drawing
// view of its document scaled so that the whole page fills it. The view is
// disabled, so the preview ignores the mouse and the keyboard.

#include <QFrame>

class CYADoc;
class CYAViewWindow;

class YAViewer : public QFrame {
    Q_OBJECT
public:
    // The control id the preview's view has.
    static constexpr int kViewId = 101;

    explicit YAViewer(QWidget* parent = nullptr);

    // Makes the view over the whole control (replacing one made before),
    // in fit mode, initially updated and disabled. Nothing without a document.
    void CreateView();

    CYADoc* document = nullptr;    // set by the owner, not owned
    CYAViewWindow* view = nullptr; // a child of the control

protected:
    void resizeEvent(QResizeEvent* event) override;
};
