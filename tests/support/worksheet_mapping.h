#pragma once
// The worksheet view's mapping, for tests that draw worksheet units on a
// device context: 254 logical units (0.1 mm) per inch, y up, the viewport
// extent being the device's pixels per inch.

#include "platform/gdi.h"

namespace qwtest {

inline void PrepareWorksheet(qw::DeviceContext& dc, int ppi) {
    dc.SetMapMode(qw::MapMode::Anisotropic);
    dc.SetWindowExt({254, -254});
    dc.SetViewportExt({ppi, ppi});
}

} // namespace qwtest
