#pragma once
// Off-screen drawing for one paint: everything is drawn into an image of the
// target's clip box, which is copied to the target in one transfer when the
// object goes, so that a repaint never shows half-drawn states. A printer,
// and a target that is itself off screen (a window's back buffer), is drawn
// on directly. Either way the clip box is first filled with the
// target's background colour, so nothing needs erasing beforehand.

#include "platform/gdi.h"

#include <memory>

class CMemDC {
public:
    explicit CMemDC(qw::DeviceContext& target);
    ~CMemDC();
    CMemDC(const CMemDC&) = delete;
    CMemDC& operator=(const CMemDC&) = delete;

    // The context to draw on: the image, or the printer itself.
    qw::DeviceContext& operator*() const { return bitmap ? *bitmap : target; }
    qw::DeviceContext* operator->() const { return &**this; }

    // The image's context (mapped as the target), none when printing.
    std::unique_ptr<qw::DeviceContext> bitmap;
    qw::DeviceContext& target;
    qw::Rect clipRect{}; // logical
    bool offScreen = false;

private:
    qw::Rect deviceClip_{};
};
