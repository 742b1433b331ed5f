/*
 * Implements the off-screen paint buffer. The constructor sizes an image to the clip box, cut to
 * the device surface, and gives it the target's mapping shifted so that the box's corner is its
 * origin. The destructor copies the image back in one transfer. Callers draw through operator*,
 * which picks the image or the target.
 */
#include "drawing/mem_dc.h"

#include <algorithm>

CMemDC::CMemDC(qw::DeviceContext& targetDC) : target(targetDC) {
    clipRect = target.GetClipBox();
    offScreen = !target.IsPrinting() && !target.IsOffscreen();
    if (offScreen) {
        qw::Size surface = target.DeviceSize();
        qw::Rect d = qw::NormalizeRect(target.LPtoDP(clipRect));
        // A clip box reaching past the device surface keeps only its part on the surface.
        deviceClip_ = {std::max(d.left, 0), std::max(d.top, 0), std::min(d.right, surface.cx),
                       std::min(d.bottom, surface.cy)};
        int w = std::max(1, deviceClip_.right - deviceClip_.left);
        int h = std::max(1, deviceClip_.bottom - deviceClip_.top);
        bitmap = target.CreateCompatible(w, h);
        bitmap->SetMapMode(target.GetMapMode());
        bitmap->SetWindowExt(target.GetWindowExt());
        bitmap->SetViewportExt(target.GetViewportExt());
        bitmap->SetWindowOrg(target.GetWindowOrg());
        // The clip box's upper left corner lands on the image's origin.
        qw::Point vo = target.GetViewportOrg();
        bitmap->SetViewportOrg({vo.x - deviceClip_.left, vo.y - deviceClip_.top});
        bitmap->SetBkColor(target.GetBkColor());
    }
    (**this).FillRect(clipRect, qw::Brush::Solid(target.GetBkColor()));
}

CMemDC::~CMemDC() {
    if (!bitmap) return;
    // The transfer happens in device pixels, so that no rounding of the
    // mapping can shift it.
    bitmap->SetMapMode(qw::MapMode::Text);
    bitmap->SetWindowOrg({0, 0});
    bitmap->SetViewportOrg({0, 0});
    // SaveDC and RestoreDC bracket the switch to pixel mapping, so the target keeps its own
    // mapping after the copy.
    target.SaveDC();
    target.SetMapMode(qw::MapMode::Text);
    target.SetWindowOrg({0, 0});
    target.SetViewportOrg({0, 0});
    target.BitBlt(deviceClip_, *bitmap, {0, 0}, qw::BltOp::SrcCopy);
    target.RestoreDC();
}
