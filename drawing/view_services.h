#pragma once
// What drawing objects ask of the view that shows their worksheet. Objects
// keep that view only as an opaque CYAView pointer (the view's class lives in
// the window layer); the drawing view installs one implementation of this
// interface for the whole run. Without one (headless tests, file export)
// every request does nothing.

#include "platform/gdi.h"

#include <memory>

class CYAView;

class ViewServices {
public:
    virtual ~ViewServices() = default;
    // Marks a rectangle of the page (logical units, normalised) for
    // repainting with its background erased.
    virtual void InvalidateLogical(CYAView* view, const qw::Rect& rect) = 0;
    // Marks the view's whole window for repainting.
    virtual void InvalidateAll(CYAView* view) = 0;
    // A context mapped as the view maps its own, for measuring texts before
    // they are drawn; none when the view cannot make one.
    virtual std::unique_ptr<qw::DeviceContext> CreateMeasuringContext(CYAView* view) = 0;
    // Shows the first popup of a menu resource at a screen point, tracking
    // the right button; its commands go to the view.
    virtual void TrackPopupMenu(CYAView* view, qw::Point screenPoint, int menuResource) = 0;

    static ViewServices* Instance();
    static void SetInstance(ViewServices* services);
};

// The requests above, doing nothing without a view or without services.
namespace ViewRequest {
void Invalidate(CYAView* view, const qw::Rect& rect);
void InvalidateAll(CYAView* view);
std::unique_ptr<qw::DeviceContext> MeasuringContext(CYAView* view);
void PopupMenu(CYAView* view, qw::Point screenPoint, int menuResource);
} // namespace ViewRequest
