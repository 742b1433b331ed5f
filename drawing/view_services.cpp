/*
 * Keeps the one ViewServices implementation in a file-local pointer and forwards each ViewRequest
 * call to it. A call is dropped when either the view or the installed services is null, and
 * SetInstance(nullptr) turns every request back into a no-op.
 */
#include "drawing/view_services.h"

namespace {
ViewServices* g_services = nullptr;
} // namespace

ViewServices* ViewServices::Instance() {
    return g_services;
}

void ViewServices::SetInstance(ViewServices* services) {
    g_services = services;
}

namespace ViewRequest {

void Invalidate(CYAView* view, const qw::Rect& rect) {
    // The rectangle is normalised here, so callers may pass its corners in any order.
    if (view && g_services) g_services->InvalidateLogical(view, qw::NormalizeRect(rect));
}

void InvalidateAll(CYAView* view) {
    if (view && g_services) g_services->InvalidateAll(view);
}

std::unique_ptr<qw::DeviceContext> MeasuringContext(CYAView* view) {
    if (view && g_services) return g_services->CreateMeasuringContext(view);
    return nullptr;
}

void PopupMenu(CYAView* view, qw::Point screenPoint, int menuResource) {
    if (view && g_services) g_services->TrackPopupMenu(view, screenPoint, menuResource);
}

} // namespace ViewRequest
