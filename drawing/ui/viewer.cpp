/*
 * YAViewer holds a CYAViewWindow as a child over its contents rectangle. CreateView builds the
 * view, and resizeEvent keeps it sized to the frame.
 */
#include "drawing/ui/viewer.h"

#include "drawing/ui/view_window.h"

#include <QResizeEvent>

YAViewer::YAViewer(QWidget* parent) : QFrame(parent) {}

void YAViewer::CreateView() {
    if (!document) return;
    delete view;
    view = new CYAViewWindow(document, this);
    view->setProperty("controlId", kViewId);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setGeometry(contentsRect());
    // Fit mode is set before OnInitialUpdate, so the initial scroll sizes and extents fit the page
    // to the control.
    view->Controller().fitMode = 1;
    view->show();
    view->OnInitialUpdate();
    view->setEnabled(false);
}

void YAViewer::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    if (view) view->setGeometry(contentsRect());
}
