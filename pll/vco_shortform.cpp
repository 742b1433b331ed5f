/*
 * Implements the VCO summary: its versioned archive form, the external-inductor maths and the
 * match test the selector runs. MatchContext is the entry point. For a VCXO it checks the band
 * against the frequency limits, and for a series VCXO it also recentres and sets F0 and vcxoKv.
 * For any other VCO it walks the divider options from firstDivider, trying the plain tuning range
 * (RangeTest) and then an inductor fit (FitLext). It records the outcome in matchWord and
 * fittedLext, which MatchedDividerIndex and MatchNeedsNoInductor read back. LinkAddress relies on
 * the column indices the selector set on the row.
 */
#include "pll/vco_shortform.h"

#include "platform/archive.h"
#include "pll/pll_context.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace {

// Compares byte by byte. The unsigned char cast keeps tolower defined for bytes above 127.
bool EqualNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Linear interpolation of y at x between (x0, y0) and (x1, y1); y0 when the
// two x coincide.
double Interpolate(double x, double x0, double y0, double x1, double y1) {
    // Returning y0 for coinciding x avoids a division by zero.
    if (x1 == x0) return y0;
    return y0 + (x - x0) * (y1 - y0) / (x1 - x0);
}

} // namespace

void VCOShortform::Serialize(qw::Archive& ar) {
    // Storing always writes the current layout, while loading accepts every version from 1 to
    // kVersion.
    if (ar.IsStoring()) {
        ar.WriteUInt16(kVersion);
        ar.WriteInt32(infoFlags);
        ar.WriteString(manufacturer);
        ar.WriteString(vcoName);
        ar.WriteString(manufacturerWWW);
        ar.WriteString(webpage);
        for (double v :
             {fmin, fmax, Vmin, Vmax, Kv, Ct, noiseAt10k, Power, reserved, Vcc, Icc, FPush, FPull, Pwr2nd})
            ar.WriteDouble(v);
        ar.WriteString(packageCode);
        ar.WriteInt32(reservedInt);
        ar.WriteInt32(lextType);
        for (double v : {L0, Lnom, Lmin, Lmax}) ar.WriteDouble(v);
        ar.WriteInt32(options);
        // The VCXO group is written only when options has the VCXO bit, so the reader must read
        // options first and test the same bit.
        if (options & OptionVCXO)
            for (double v : {F0, vcxoKv, VCXO_Fpull, Stability_ppm, Tmin, Tmax}) ar.WriteDouble(v);
        dividers.Serialize(ar);
        lextInductance.Serialize(ar);
        lextFmin.Serialize(ar);
        lextFmax.Serialize(ar);
        lextKv.Serialize(ar);
        ar.WriteInt32(tuningRanges.Size());
        for (const TuningRange& r : tuningRanges) {
            ar.WriteDouble(r.fmin);
            ar.WriteDouble(r.fmax);
        }
        return;
    }

    std::uint16_t version = ar.ReadUInt16();
    // Version 0, or any version newer than this code knows, is reported through Malformed.
    if (version > kVersion || version < 1) ar.Malformed("VCO summary of version " + std::to_string(version));
    infoFlags = ar.ReadInt32();
    manufacturer = ar.ReadString();
    vcoName = ar.ReadString();
    manufacturerWWW = ar.ReadString();
    webpage = ar.ReadString();
    for (double* v : {&fmin, &fmax, &Vmin, &Vmax, &Kv, &Ct, &noiseAt10k, &Power, &reserved, &Vcc, &Icc,
                      &FPush, &FPull, &Pwr2nd})
        *v = ar.ReadDouble();
    packageCode = ar.ReadString();
    reservedInt = ar.ReadInt32();
    // A version-1 record has no inductor fields; lextType is set to 0 so the inductor maths treat
    // the part as having no external inductor.
    if (version >= 2) {
        lextType = ar.ReadInt32();
        for (double* v : {&L0, &Lnom, &Lmin, &Lmax}) *v = ar.ReadDouble();
    } else {
        lextType = 0;
    }
    // options first appears in version 4; older records get 0, which has neither the VCO nor the
    // VCXO bit.
    if (version >= 4) {
        options = ar.ReadInt32();
        if (options & OptionVCXO)
            for (double* v : {&F0, &vcxoKv, &VCXO_Fpull, &Stability_ppm, &Tmin, &Tmax}) *v = ar.ReadDouble();
    } else {
        options = 0;
    }
    if (version >= 2) {
        dividers.Serialize(ar);
        lextInductance.Serialize(ar);
        lextFmin.Serialize(ar);
        lextFmax.Serialize(ar);
        lextKv.Serialize(ar);
    }
    if (version >= 3) {
        std::int32_t n = ar.ReadCount(1 << 20, 16, "tuning range count");
        tuningRanges.dimension(n);
        for (TuningRange& r : tuningRanges) {
            r.fmin = ar.ReadDouble();
            r.fmax = ar.ReadDouble();
        }
    } else {
        tuningRanges.dimension(0);
    }
    // From version 2 on, loading clears the match state so that no earlier match is read back.
    if (version >= 2) {
        fittedLext = -1.0;
        matchWord = MatchPending;
    }
}

// The factor by which the tuning frequencies scale for inductance L. Example for type 1 with L0 =
// 1 nH, Lnom = 3 nH and L = 15 nH: sqrt(4/16) = 0.5, so the frequencies halve. Any other type, or
// a non-positive L0 + L, gives 1.
double VCOShortform::LextScale(double L) const {
    int type = lextType & 0xFF;
    if ((type == 1 || type == 2) && L0 + L <= 0.0) return 1.0;
    if (type == 1) return std::sqrt((Lnom + L0) / (L0 + L));
    if (type == 2) return std::sqrt(L0 / (L0 + L));
    return 1.0;
}

VCOShortform::LextResult VCOShortform::LextRange(double L) const {
    LextResult r;
    int type = lextType & 0xFF;
    if (type == 1) {
        // A non-positive L0 + L returns r at its defaults, so L = -1 marks the inductance as
        // rejected.
        if (L0 + L <= 0.0) return r;
        double d = std::sqrt((Lnom + L0) / (L0 + L));
        r.fmin = d * fmin;
        r.fmax = d * fmax;
        r.Kv = d * Kv;
        r.L = L;
        return r;
    }
    if (type != 2) return r;
    int n = lextInductance.Size();
    if (n < 2 || lextFmin.Size() < n || lextFmax.Size() < n) return r;
    // The type-2 table must be in ascending inductance order; an L outside its first and last
    // entries is rejected.
    if (L < lextInductance[0] || L > lextInductance[n - 1]) return r;
    bool hasKv = lextKv.Size() >= n;
    // At the last table point the stored values are used directly.
    if (L == lextInductance[n - 1]) {
        r.fmin = lextFmin[n - 1];
        r.fmax = lextFmax[n - 1];
        r.Kv = hasKv ? lextKv[n - 1] : Kv;
        r.L = L;
        return r;
    }
    for (int i = 0; i + 1 < n; ++i) {
        double a = lextInductance[i];
        double b = lextInductance[i + 1];
        if (L < a || L > b) continue;
        // c is the fraction of the way along the segment. For example, L = 2 nH between table
        // points at 1 nH and 3 nH gives c = 0.5, so each figure lies midway between its two
        // points. A zero-width segment uses its start values.
        double c = b > a ? (L - a) / (b - a) : 0.0;
        r.fmin = lextFmin[i] + c * (lextFmin[i + 1] - lextFmin[i]);
        r.fmax = lextFmax[i] + c * (lextFmax[i + 1] - lextFmax[i]);
        // Without a full Kv column, the summary's own Kv is used.
        r.Kv = hasKv ? lextKv[i] + c * (lextKv[i + 1] - lextKv[i]) : Kv;
        r.L = L;
        return r;
    }
    return r;
}

double VCOShortform::FitLext(double N, double fhi, double flo) const {
    int type = lextType & 0xFF;
    if (type == 1) {
        // Non-positive frequencies or divider give no fit.
        if (flo <= 0.0 || fhi <= 0.0 || N <= 0.0) return -1.0;
        // The inductance that moves the bottom of the range down to flo, and the
        // one that moves the top down to fhi; any value between them serves.
        double e = (Lnom + L0) * fmin * fmin / ((flo * N) * (flo * N)) - L0;
        // Example with L0 = 1 nH, Lnom = 3 nH, fmin = 1 GHz, fmax = 2 GHz, N = 1, flo = 0.8 GHz
        // and fhi = 1.5 GHz: e = 4·(1/0.64) − 1 = 5.25 nH and m = 4·(4/2.25) − 1 ≈ 6.11 nH.
        double m = (Lnom + L0) * fmax * fmax / ((fhi * N) * (fhi * N)) - L0;
        // The midpoint of e..m is returned when the interval is non-empty and reaches into
        // Lmin..Lmax; in the example above that gives about 5.68 nH.
        if (e <= m && e <= Lmax && m >= Lmin) return (e + m) / 2.0;
        return -1.0;
    }
    if (type != 2) return -1.0;
    int n = lextInductance.Size();
    if (n < 2 || lextFmin.Size() < n || lextFmax.Size() < n) return -1.0;
    // The band is multiplied by the divider to give the frequencies the VCO itself must cover.
    double lo = N * flo;
    double hi = N * fhi;
    // The last table row (largest inductance) tunes lowest and the first row tunes highest. If
    // even these cannot reach lo and hi, no inductance fits.
    if (lextFmin[n - 1] > lo || hi > lextFmax[0]) return -1.0;

    // Larger inductances tune lower: the top of the range limits the inductance
    // from above, the bottom of the range from below.
    double upper = lextInductance[0];
    // If even the largest inductance keeps the top of the range above hi, the whole table
    // qualifies. Otherwise the inductance at hi is interpolated on the first segment whose fmax
    // drops below hi.
    if (lextFmax[n - 1] > hi) {
        upper = lextInductance[n - 1];
    } else {
        for (int i = 0; i + 1 < n; ++i) {
            if (lextFmax[i + 1] < hi) {
                upper =
                    Interpolate(hi, lextFmax[i], lextInductance[i], lextFmax[i + 1], lextInductance[i + 1]);
                break;
            }
        }
    }
    double lower = lextInductance[n - 1];
    // The same search from the other end: lower is the smallest inductance that still brings the
    // bottom of the range down to lo.
    if (lextFmin[0] < lo) {
        lower = lextInductance[0];
    } else {
        for (int i = n - 2; i >= 0; --i) {
            if (lextFmin[i] > lo) {
                lower =
                    Interpolate(lo, lextFmin[i], lextInductance[i], lextFmin[i + 1], lextInductance[i + 1]);
                break;
            }
        }
    }
    // The midpoint of lower..upper is returned, or -1 when the interval is empty.
    return lower < upper ? (lower + upper) / 2.0 : -1.0;
}

bool VCOShortform::RangeTest(double lo, double hi, const PLLContext& req, bool checkVoltage) const {
    // When tuning ranges are listed, the band must fit inside one of them, and the voltage is not
    // checked.
    if (tuningRanges.Size() > 0) {
        for (const TuningRange& r : tuningRanges)
            if (r.fmin <= lo && hi <= r.fmax) return true;
        return false;
    }
    if (!(fmin <= lo && hi <= fmax)) return false;
    if (!checkVoltage) return true;
    // The tuning voltage is read off a straight line from (fmin, Vmin) to (fmax, Vmax). For
    // example, with 1 GHz at 0.5 V and 2 GHz at 4.5 V, 1.5 GHz needs 2.5 V.
    auto voltageAt = [this](double f) { return Interpolate(f, fmin, Vmin, fmax, Vmax); };
    // Without an active filter, the loop's lowest voltage is 0.2 V and its highest is
    // tuningVoltageMax.
    double g = req.activeFilter ? req.railLow : 0.2;
    double h = req.activeFilter ? req.railHigh : req.tuningVoltageMax;
    // The lowest voltage the loop can deliver must reach the lower of what the
    // band needs and the part's own lower limit; likewise at the top.
    return g <= std::max(Vmin, voltageAt(lo)) && h >= std::min(Vmax, voltageAt(hi));
}

bool VCOShortform::MatchContext(int firstDivider, const PLLContext& req, bool checkVoltage) {
    // The match state is reset first, so a failed call leaves no earlier match behind.
    fittedLext = -1.0;
    matchWord = MatchPending;
    double flo = req.fLower;
    double fhi = req.fUpper;
    int count = dividers.Size();
    if (!(flo > 0.0 && fhi > 0.0)) return false;
    // A firstDivider past the end of a non-empty list fails. With an empty list, any index means
    // no divider.
    if (count > 0 && firstDivider >= count) return false;

    double g = req.activeFilter ? req.railLow : 0.2;
    double h = req.activeFilter ? req.railHigh : req.tuningVoltageMax;

    if (options & OptionVCXO) {
        if (options & OptionSeries) {
            double target = flo;
            if (!req.Has(PLLContext::SingleChannel)) {
                // The span is measured against the sum of the band edges. For example, 99.99 to
                // 100.01 MHz gives 20 kHz·1e6/200 MHz = 100 ppm, which must not exceed VCXO_Fpull.
                double spanPpm = (fhi - flo) * 1e6 / (fhi + flo);
                if (spanPpm > VCXO_Fpull) return false;
                target = (flo + fhi) / 2.0;
            }
            if (target < fmin || target > fmax) return false;
            // For a VCXO, the part's whole voltage range must lie inside the loop's rails.
            if (checkVoltage && !(Vmin >= g && Vmax <= h)) return false;
            // Kv is converted from ppm/V to Hz/V at the target. For example, 100 MHz and 50 ppm/V
            // give 5000 Hz/V.
            vcxoKv = target * Kv * 1e-6;
            F0 = target;
        } else {
            if (!(fmin <= flo && fhi <= fmax)) return false;
            if (checkVoltage && !(Vmin >= g && Vmax <= h)) return false;
        }
        // A VCXO match always records that no divider was used.
        matchWord = MatchNoDivider;
        return true;
    }

    int type = lextType & 0xFF;
    int a = firstDivider;
    for (;;) {
        bool fromList = a >= 0 && a < count;
        double N = 1.0;
        if (fromList) {
            // A divider below 1 ends the search as a failure.
            if (dividers[a] < 1) return false;
            N = dividers[a];
        }
        // The low byte records the divider index, or 0xFF when no divider from the list was used.
        int dividerByte = fromList ? (a & 0xFF) : MatchNoDivider;
        // The plain range is tried when there is no inductor or the inductor may be left out; only
        // the latter sets MatchNoInductor.
        if (type == 0 || (lextType & LextCanBeUnused)) {
            if (RangeTest(N * flo, N * fhi, req, checkVoltage)) {
                matchWord = ((lextType & LextCanBeUnused) ? MatchNoInductor : 0) + dividerByte;
                return true;
            }
        }
        // Scaling by an inductor multiplies fmin and fmax alike, so type 1 can fit only if the
        // part's fmax/fmin is at least the band's fhi/flo.
        if ((type == 1 && fmax * flo >= fhi * fmin) || type == 2) {
            double L = FitLext(N, fhi, flo);
            if (L > 0.0) {
                fittedLext = L;
                matchWord = dividerByte;
                return true;
            }
        }
        // The search moves to the next divider while one exists and is at least 1. A start index
        // of -1 first tries no divider, then dividers[0].
        if (a + 1 < count && a + 1 >= 0 && dividers[a + 1] >= 1) {
            ++a;
            continue;
        }
        return false;
    }
}

int VCOShortform::MatchedDividerIndex() const {
    // While a match is still pending, no divider index is reported.
    if (matchWord & MatchPending) return -1;
    int index = matchWord & 0xFF;
    return index == MatchNoDivider ? -1 : index;
}

const std::string* VCOShortform::LinkAddress(int column) const {
    // Column 0 links the product page. The manufacturer column links only while it is shown, and
    // the library column links only when the library title equals the manufacturer name ignoring
    // case.
    if (column == 0) return webpage.empty() ? nullptr : &webpage;
    if (column == manufacturerColumn && column >= 0 && manufacturerShown && !manufacturerWWW.empty())
        return &manufacturerWWW;
    if (column == libraryColumn && column >= 0 && !manufacturerWWW.empty() &&
        EqualNoCase(manufacturer, libraryTitle))
        return &manufacturerWWW;
    return nullptr;
}
