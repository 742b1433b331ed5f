/*
 * Implements the VCO record (VCOContext) with its phase-noise model and tuning bands: their
 * default values, each tuning law's frequency and voltage limits, the inverse of the law (tuning
 * voltage at a frequency), tuning-band choice, the short summary and versioned storage. Every
 * per-law query switches on tuningLaw. A table law reads its first band's table when bands exist,
 * and TuningTable otherwise. Storing writes the fields in one fixed order. Loading reads into a
 * copy through LoadRecord, which uses the record's schema number to decide which fields are
 * present, and takes the copy only once all of it has been read.
 */
#include "pll/vco_record.h"

#include "platform/archive.h"
#include "platform/record_version.h"
#include "pll/vco_shortform.h"

#include <algorithm>
#include <cmath>

namespace {

// D marks a value as a default. NU also marks it not used, which is how DividerN and DriverCurrent
// start out as not given.
constexpr std::uint32_t D = ParamValue::kDefault;
constexpr std::uint32_t NU = ParamValue::kNotUsed | ParamValue::kDefault;

// A default value still counts as given; only the not-used flag makes a value absent.
bool Given(const ParamValue& v) {
    return !v.IsNotUsed();
}

// The size check comes first, so std::equal never reads past the end of b.
bool SameVector(const Vector<double>& a, const Vector<double>& b) {
    return a.Size() == b.Size() && std::equal(a.begin(), a.end(), b.begin());
}

// The voltage of an interleaved (voltage, frequency) table at frequency f: the
// first pair of neighbouring points with different frequencies whose
// frequencies bracket f (lower end inclusive, upper end exclusive).
bool TableVoltageAt(const Vector<double>& t, double f, double& voltage) {
    // At least two whole (voltage, frequency) pairs are needed. The loop walks each segment
    // between neighbouring pairs, and i + 3 < n keeps the second pair inside the table.
    int n = t.Size();
    if (n < 4 || n % 2 != 0) return false;
    for (int i = 0; i + 3 < n; i += 2) {
        double v0 = t[i], f0 = t[i + 1], v1 = t[i + 2], f1 = t[i + 3];
        // A flat segment (the same frequency twice) is skipped, so the interpolation below never
        // divides by zero.
        if (f0 == f1) continue;
        // Taking lo and hi lets a segment whose frequency falls match as well as one whose
        // frequency rises. Example: pairs (0 V, 100 MHz) and (5 V, 150 MHz) at f = 120 MHz give 0
        // + 20e6 * 5 / 50e6 = 2 V.
        double lo = std::min(f0, f1), hi = std::max(f0, f1);
        // The upper end is exclusive, so f equal to the last pair's frequency finds no segment and
        // the table reports no voltage there.
        if (f >= lo && f < hi) {
            voltage = v0 + (f - f0) * (v1 - v0) / (f1 - f0);
            return true;
        }
    }
    return false;
}

// These four helpers read the first or last pair's frequency or voltage, and give 0 for a table
// shorter than one pair.
double FirstFrequency(const Vector<double>& t) {
    return t.Size() >= 2 ? t[1] : 0.0;
}
double LastFrequency(const Vector<double>& t) {
    return t.Size() >= 2 ? t[t.Size() - 1] : 0.0;
}
double FirstVoltage(const Vector<double>& t) {
    return t.Size() >= 2 ? t[0] : 0.0;
}
double LastVoltage(const Vector<double>& t) {
    return t.Size() >= 2 ? t[t.Size() - 2] : 0.0;
}

} // namespace

// ---- Noise model -----------------------------------------------------------

void VCONoiseModel::SetDefaults() {
    userEditable = 1;
    law = None;
    PNFloor = ParamValue(-160.0, D);
    PNCorner = ParamValue(1e8, D);
    PNFlickerCorner = ParamValue(1000.0, D);
    PNLevel = ParamValue(-100.0, D);
    PNOffsetFreq = ParamValue(1e4, D);
    Pout = ParamValue(0.0, D);
    QLoaded = ParamValue(20.0, D);
    NF = ParamValue(3.0, D);
    LeesonFreq = ParamValue(1e8, D);
    PNTable.dimension(0);
    levelOffset = 0.0;
    PNMeasFreq.dimension(0);
}

double VCONoiseModel::LevelAt(double f) const {
    // The three analytic laws are picked by the numeric range Corner..Leeson, so this test depends
    // on the enum's order.
    if (law >= Corner && law <= Leeson) {
        // An offset at or below 0, or NaN, gives -300, the same value as no law.
        if (!(f > 0.0)) return -300.0;
        double L0 = 0.0;
        double fc = 0.0;
        double flicker = PNFlickerCorner.value;
        if (law == Corner) {
            L0 = PNFloor.value;
            fc = PNCorner.value;
        } else if (law == LevelAtOffset) {
            L0 = PNFloor.value;
            // e is how many dB the given level lies above the floor, after removing the flicker
            // term's part at the offset. Solving L0 + 10 log10(1 + (fc/fo)^2) = level then gives
            // fc = fo * sqrt(10^(e/10) - 1). Example: floor -160 and level -100 at 10 kHz with no
            // flicker give e = 60 and fc ≈ 10 kHz * 1000 = 10 MHz.
            double e = PNLevel.value - PNFloor.value;
            if (flicker > 0.0) e -= 10.0 * std::log10(flicker / PNOffsetFreq.value + 1.0);
            // A level at or below the floor leaves no 1/f^2 region: the curve is
            // the floor (with its flicker term) rather than the square root of a
            // negative number.
            double excess = std::pow(10.0, e / 10.0) - 1.0;
            fc = excess > 0.0 ? PNOffsetFreq.value * std::sqrt(excess) : 0.0;
        } else {
            // Leeson form: the floor comes from NF - 177 - Pout, and the corner is fLeeson / (2Q).
            // The defaults (NF 3, Pout 0, Q 20, 100 MHz) give L0 = -174 and fc = 2.5 MHz.
            L0 = NF.value - 177.0 - Pout.value;
            fc = QLoaded.value > 0.0 ? LeesonFreq.value / (2.0 * QLoaded.value) : 0.0;
        }
        // At f = fc this term adds 10 log10(2) ≈ 3 dB to the floor.
        double level = L0 + 10.0 * std::log10(1.0 + (fc / f) * (fc / f));
        if (flicker != 0.0) level += 10.0 * std::log10(1.0 + flicker / f);
        // levelOffset is subtracted from the analytic laws only; the tabled law returns its levels
        // unchanged.
        return level - levelOffset;
    }
    if (law == Tabled) {
        int carriers = PNMeasFreq.Size();
        // Each table row is an offset frequency followed by one level column per measured carrier,
        // or a single level column when none are listed. The middle carrier's column is used: with
        // 3 carriers the width is 4 and the column is 1 + 1 = 2.
        int width = carriers > 0 ? carriers + 1 : 2;
        int column = carriers > 0 ? 1 + (carriers - 1) / 2 : 1;
        int rows = PNTable.Size() / width;
        // Levels are interpolated linearly in dB against linear offset, in the first row pair that
        // brackets f; an offset outside the table gives -300.
        for (int r = 0; r + 1 < rows; ++r) {
            double x0 = PNTable[r * width], x1 = PNTable[(r + 1) * width];
            double y0 = PNTable[r * width + column], y1 = PNTable[(r + 1) * width + column];
            if (f >= std::min(x0, x1) && f <= std::max(x0, x1)) {
                // Two rows with the same frequency return the first row's level instead of
                // dividing by zero.
                if (x1 == x0) return y0;
                return y0 + (f - x0) * (y1 - y0) / (x1 - x0);
            }
        }
        return -300.0;
    }
    return -300.0;
}

void VCONoiseModel::Serialize(qw::Archive& ar) {
    // This array's order is the on-file order of the values, so reordering it changes the file
    // layout.
    ParamValue* values[] = {&PNFloor, &PNCorner, &PNFlickerCorner, &PNLevel, &PNOffsetFreq, &Pout,
                            &QLoaded, &NF,       &LeesonFreq};
    if (ar.IsStoring()) {
        ar.WriteUInt16(kVersion);
        ar.WriteInt32(law);
        ar.WriteDouble(levelOffset);
        for (ParamValue* v : values) v->Serialize(ar);
        PNTable.Serialize(ar);
        PNMeasFreq.Serialize(ar);
        return;
    }
    std::uint16_t version = qw::ReadRecordVersion(ar, kVersion, "noise model");
    law = ar.ReadInt32();
    // A version-1 record has no level offset, and one before version 3 has no carrier list; both
    // are cleared here.
    levelOffset = version >= 2 ? ar.ReadDouble() : 0.0;
    for (ParamValue* v : values) v->Serialize(ar);
    PNTable.Serialize(ar);
    if (version >= 3) {
        PNMeasFreq.Serialize(ar);
    } else {
        PNMeasFreq.dimension(0);
    }
}

bool VCONoiseModel::operator==(const VCONoiseModel& o) const {
    // userEditable is not compared, so two models that differ only there are equal.
    return law == o.law && PNFloor == o.PNFloor && PNCorner == o.PNCorner &&
           PNFlickerCorner == o.PNFlickerCorner && PNLevel == o.PNLevel && PNOffsetFreq == o.PNOffsetFreq &&
           Pout == o.Pout && QLoaded == o.QLoaded && NF == o.NF && LeesonFreq == o.LeesonFreq &&
           SameVector(PNTable, o.PNTable) && levelOffset == o.levelOffset &&
           SameVector(PNMeasFreq, o.PNMeasFreq);
}

// ---- Tuning bands ------------------------------------------------------------

void VCOTuningBand::Serialize(qw::Archive& ar) {
    if (ar.IsStoring()) {
        ar.WriteString(name);
        ar.WriteDouble(fmin);
        ar.WriteDouble(fmax);
        table.Serialize(ar);
        return;
    }
    name = ar.ReadString();
    fmin = ar.ReadDouble();
    fmax = ar.ReadDouble();
    table.Serialize(ar);
}

bool VCOTuningBand::operator==(const VCOTuningBand& o) const {
    return name == o.name && fmin == o.fmin && fmax == o.fmax && SameVector(table, o.table);
}

// Explicit limits (fmin above 0) take precedence. Without them the table's first and last
// frequencies bound the band in either order, and a table shorter than two pairs covers nothing.
bool VCOTuningBand::Covers(double x) const {
    if (fmin > 0.0) return fmin <= x && x <= fmax;
    if (table.Size() < 4) return false;
    double a = FirstFrequency(table), b = LastFrequency(table);
    return std::min(a, b) <= x && x <= std::max(a, b);
}

// ---- VCO record --------------------------------------------------------------

void VCOContext::SetDefaults() {
    name.clear();
    auxText.clear();
    Notes.clear();
    userDefined = 1;
    Fmin = ParamValue(0.0, D);
    Fmax = ParamValue(0.0, D);
    tuningLaw = KvLaw;
    Kv = ParamValue(1e7, D);
    F0 = ParamValue(1e8, D);
    V0 = ParamValue(0.0, D);
    V1 = ParamValue(0.0, D);
    V2 = ParamValue(5.0, D);
    F1 = ParamValue(1e8, D);
    F2 = ParamValue(1.5e8, D);
    Ct = ParamValue(0.0, D);
    TuningTable.dimension(0);
    Multiband.dimension(0);
    LextType = 0;
    LextL0 = 1e-9;
    LextNom = ParamValue(1e-9, D);
    LextLmin = 0.0;
    LextLmax = 1e-6;
    // The output divider and driver current start flagged not used, so Given() and IsNotUsed()
    // treat them as absent.
    DividerN = ParamValue(0.0, NU);
    DriverCurrent = ParamValue(0.0, NU);
    options = 0;
    VCXO_Fpull = ParamValue(0.0, D);
    slewRate = ParamValue(0.0, D);
    OutputVpp = ParamValue(0.0, D);
    infoFlags = 0;
    Manuf.clear();
    ManufWWW.clear();
    Webpage.clear();
    FPull = FPush = Pwr2nd = Power = Vcc = Icc = 0.0;
    auxText2.clear();
    auxInt = 0;
    Kv_tol = 0.0;
    Stability_ppm = Tmin = Tmax = 0.0;
    modelChecksum = 0;
    noiseModel.SetDefaults();
}

double VCOContext::GetMinFrequency() const {
    switch (tuningLaw) {
    case KvLaw:
        return Given(Fmin) ? Fmin.value : 0.0;
    case TwoPoint:
    case CentreLaw:
        // The lower end is F1, raised to Fmin when Fmin is given and higher; in effect max(F1,
        // Fmin).
        return Given(Fmin) && Fmin.value > F1.value ? Fmin.value : F1.value;
    case TableLaw:
        if (bands.Size() > 0) {
            // A given Fmin is returned as it stands, even if lower than every band.
            if (Given(Fmin)) return Fmin.value;
            double best = 0.0;
            bool first = true;
            // Whether band limits or band tables are read is decided by the first band alone and
            // then applied to every band.
            bool fromLimits = bands[0].fmin > 0.0;
            for (const VCOTuningBand& b : bands) {
                if (!fromLimits && b.table.Size() < 2) continue;
                double f = fromLimits ? b.fmin : FirstFrequency(b.table);
                if (first || f < best) best = f;
                first = false;
            }
            // When every band is skipped (no limits and tables under one pair), the result is 0.
            return best;
        } else {
            double f = FirstFrequency(TuningTable);
            return Given(Fmin) && Fmin.value > f ? Fmin.value : f;
        }
    case MultibandLaw:
        return Fmin.value;
    default:
        return 0.0;
    }
}

double VCOContext::GetMaxFrequency() const {
    switch (tuningLaw) {
    case KvLaw:
        // The Kv law has no upper end of its own; 1e12 Hz serves as the limit unless Fmax is
        // given.
        return Given(Fmax) ? Fmax.value : 1e12;
    case TwoPoint:
    case CentreLaw:
        return Given(Fmax) && Fmax.value < F2.value ? Fmax.value : F2.value;
    case TableLaw:
        if (bands.Size() > 0) {
            if (Given(Fmax)) return Fmax.value;
            double best = 0.0;
            bool first = true;
            bool fromLimits = bands[0].fmax > 0.0;
            for (const VCOTuningBand& b : bands) {
                if (!fromLimits && b.table.Size() < 2) continue;
                double f = fromLimits ? b.fmax : LastFrequency(b.table);
                if (first || f > best) best = f;
                first = false;
            }
            return best;
        } else {
            double f = LastFrequency(TuningTable);
            return Given(Fmax) && Fmax.value < f ? Fmax.value : f;
        }
    case MultibandLaw:
        return Fmax.value;
    default:
        return 0.0;
    }
}

double VCOContext::GetMinVoltage() const {
    switch (tuningLaw) {
    case TwoPoint:
    case CentreLaw:
        return V1.value;
    case TableLaw:
        return FirstVoltage(bands.Size() > 0 ? bands[0].table : TuningTable);
    default:
        return 0.0;
    }
}

double VCOContext::GetMaxVoltage() const {
    switch (tuningLaw) {
    case TwoPoint:
    case CentreLaw:
        return V2.value;
    case TableLaw:
        return LastVoltage(bands.Size() > 0 ? bands[0].table : TuningTable);
    case MultibandLaw:
        // The Multiband law's top voltage is the last number of its last row.
        return Multiband.Size() > 0 ? Multiband[Multiband.Size() - 1] : 0.0;
    default:
        return 0.0;
    }
}

bool VCOContext::TuningVoltageAt(double f, double& voltage) const {
    switch (tuningLaw) {
    case KvLaw:
        // V = V0 + (f - F0) / Kv, with no range check. Example: Kv 10 MHz/V, F0 100 MHz, V0 0 and
        // f 120 MHz give 2 V.
        if (Kv.value == 0.0) return false;
        voltage = (f - F0.value) / Kv.value + V0.value;
        return true;
    case TwoPoint:
        // The two-point line is inverted only inside [F1, F2], ends included.
        if (f < F1.value || f > F2.value || F1.value == F2.value) return false;
        voltage = V1.value + (f - F1.value) / (F2.value - F1.value) * (V2.value - V1.value);
        return true;
    case TableLaw:
        return TableVoltageAt(TuningTable, f, voltage);
    case CentreLaw:
        if (f < F1.value || f > F2.value || !(Kv.value > 0.0)) return false;
        // This is the line through the centre point ((V1+V2)/2, (F1+F2)/2) with slope Kv. Example:
        // F1 100 MHz, F2 150 MHz, V1 0, V2 5 and Kv 10 MHz/V put f = 125 MHz at 2.5 V.
        voltage = (f - (F1.value + F2.value - Kv.value * (V2.value + V1.value)) / 2.0) / Kv.value;
        return true;
    case MultibandLaw: {
        if (f < GetMinFrequency() || f > GetMaxFrequency()) return false;
        int n = Multiband.Size();
        // Rows hold six numbers. The first number must be 0. The first row whose column 4 exceeds
        // f is used, with v = (f - col4) / col3 + col5.
        if (n < 6 || Multiband[0] != 0.0) return false;
        for (int r = 0; r + 5 < n; r += 6) {
            if (Multiband[r + 4] > f) {
                if (Multiband[r + 3] == 0.0) return false;
                double v = (f - Multiband[r + 4]) / Multiband[r + 3] + Multiband[r + 5];
                // A negative voltage is reported as 0 with false. When no row lies above f, the
                // last number is reported, also with false.
                if (v < 0.0) {
                    voltage = 0.0;
                    return false;
                }
                voltage = v;
                return true;
            }
        }
        voltage = Multiband[n - 1];
        return false;
    }
    default:
        return false;
    }
}

// The band must cover both ends of [low, high] after multiplying them by a divider. With no
// divider the ends are checked directly. Otherwise each divider in the table is tried in order and
// the first that fits wins. Failing that, DividerN.value is checked. matchedDivider always holds
// the last divider tried, even when the result is false.
bool VCOContext::BandCoversRange(int k, double low, double high) {
    if (k < 0 || k >= bands.Size()) return false;
    const VCOTuningBand& band = bands[k];
    if (DividerN.IsNotUsed() && band.Covers(low) && band.Covers(high)) {
        matchedDivider = 1.0;
        return true;
    }
    if (DividerN.HasTable()) {
        for (double d : DividerN.table) {
            matchedDivider = d;
            if (band.Covers(high * d) && band.Covers(low * d)) return true;
        }
    }
    matchedDivider = DividerN.value;
    return band.Covers(high * DividerN.value) && band.Covers(low * DividerN.value);
}

int VCOContext::SelectBestBand(double low, double high) const {
    int n = bands.Size();
    if (n == 0) return -1;
    // Margins are in Hz when the first band has both limits. Otherwise they are in volts on each
    // band's table, and a band whose table cannot place both ends keeps a margin of -1.
    bool byFrequency = bands[0].fmin > 0.0 && bands[0].fmax > 0.0;
    int best = -1;
    double bestMargin = 0.0;
    for (int i = 0; i < n; ++i) {
        const VCOTuningBand& b = bands[i];
        double margin = -1.0;
        if (byFrequency) {
            // The margin is the smaller distance from the range to the band's edges. Example:
            // bands 100–200 MHz and 150–300 MHz with a range of 160–180 MHz give margins min(20,
            // 60) = 20 and min(120, 10) = 10, so band 0 is chosen.
            margin = std::min(b.fmax - high, low - b.fmin);
        } else {
            double vLow = 0.0, vHigh = 0.0;
            if (TableVoltageAt(b.table, high, vHigh) && TableVoltageAt(b.table, low, vLow))
                margin = std::min(LastVoltage(b.table) - vHigh, vLow - FirstVoltage(b.table));
        }
        if (best < 0 || margin > bestMargin) {
            best = i;
            bestMargin = margin;
        }
    }
    // The widest margin wins; if even that margin is negative, the range fits no band and the
    // result is -1.
    return bestMargin >= 0.0 ? best : -1;
}

int VCOContext::FindBand(const std::string& bandName) const {
    // Returns the first band with that name; duplicate names after it are never found.
    for (int i = 0; i < bands.Size(); ++i)
        if (bands[i].name == bandName) return i;
    return -1;
}

void VCOContext::ApplyChipVariant(bool withoutInductor) {
    int n = bands.Size();
    auto keep = [this](int first, int count) {
        Vector<VCOTuningBand> kept(count);
        for (int i = 0; i < count; ++i) kept[i] = bands[first + i];
        bands = std::move(kept);
    };
    // The band list holds two halves. Without the inductor the second half is kept, the frequency
    // limits become F1..F2, and the Lext type is cleared. With 4 bands, bands 2 and 3 remain.
    if (withoutInductor) {
        // The second half of the bands are those of the VCO without its inductor.
        if (n > 0) keep(n / 2, n / 2);
        Fmin = F1;
        Fmax = F2;
        LextType = 0;
    } else if (LextType & LextCanBeUnused) {
        if (n > 0) keep(0, n / 2);
        LextType &= 0xFF;
    }
}

void VCOContext::MakeShortform(VCOShortform& s) const {
    s.manufacturer = Manuf;
    s.vcoName = name;
    s.manufacturerWWW = ManufWWW;
    s.webpage = Webpage;
    s.fmin = GetMinFrequency();
    s.fmax = GetMaxFrequency();
    s.Vmin = GetMinVoltage();
    s.Vmax = GetMaxVoltage();
    switch (tuningLaw) {
    case TwoPoint:
        // The average slope over the two points. Example: 100 to 150 MHz over 0 to 5 V gives 10
        // MHz/V.
        s.Kv = V2.value != V1.value ? (F2.value - F1.value) / (V2.value - V1.value) : 0.0;
        break;
    case TableLaw: {
        const Vector<double>& t = bands.Size() > 0 ? bands[0].table : TuningTable;
        double span = LastVoltage(t) - FirstVoltage(t);
        // For a table, Kv is the end-to-end slope of the first band's table, or of TuningTable
        // when there are no bands, not a local value.
        s.Kv = span != 0.0 ? (LastFrequency(t) - FirstFrequency(t)) / span : 0.0;
        break;
    }
    case MultibandLaw:
        s.Kv = Multiband.Size() > 0 ? Multiband[0] : 0.0;
        break;
    case KvLaw:
    case CentreLaw:
        s.Kv = Kv.value;
        break;
    default:
        s.Kv = 0.0;
        break;
    }

    // The count uses the same test as the fill loop below, so tuningRanges is sized exactly. Only
    // the table law lists ranges, from band limits or from tables with at least two pairs.
    int ranges = 0;
    if (tuningLaw == TableLaw) {
        for (const VCOTuningBand& b : bands)
            if (b.fmax > 0.0 || b.table.Size() > 3) ++ranges;
    }
    s.tuningRanges.dimension(ranges);
    if (ranges > 0) {
        int k = 0;
        for (const VCOTuningBand& b : bands) {
            if (b.fmax > 0.0) {
                s.tuningRanges[k++] = {b.fmin, b.fmax};
            } else if (b.table.Size() > 3) {
                s.tuningRanges[k++] = {FirstFrequency(b.table), LastFrequency(b.table)};
            }
        }
    }

    s.lextType = LextType;
    s.L0 = LextL0;
    s.Lnom = LextNom.value;
    s.Lmin = LextLmin;
    s.Lmax = LextLmax;
    auto tableOrEmpty = [](const ParamValue& v, Vector<double>& out) {
        if (v.HasTable()) {
            out = v.table;
        } else {
            out.dimension(0);
        }
    };
    // The shortform's Lext tables are copied from the table forms of LextNom, Fmin, Fmax and Kv
    // only for Lext type 2. tableOrEmpty leaves a value without a table as an empty vector.
    if ((LextType & 0xFF) == 2) {
        tableOrEmpty(LextNom, s.lextInductance);
        tableOrEmpty(Fmin, s.lextFmin);
        tableOrEmpty(Fmax, s.lextFmax);
        tableOrEmpty(Kv, s.lextKv);
    } else {
        s.lextInductance.dimension(0);
        s.lextFmin.dimension(0);
        s.lextFmax.dimension(0);
        s.lextKv.dimension(0);
    }
    if (DividerN.HasTable()) {
        DividerN.ToIntVector(s.dividers);
    } else {
        s.dividers.dimension(0);
    }

    // Any noise law sets the phase-noise bit and reports the level at a 10 kHz offset. That bit is
    // then combined with the masked infoFlags below.
    int info = 0;
    if (noiseModel.law != VCONoiseModel::None) {
        info |= VCOShortform::HasPhaseNoise;
        s.noiseAt10k = noiseModel.LevelAt(10000.0);
    } else {
        s.noiseAt10k = 0.0;
    }
    s.Power = Power;
    s.Ct = Ct.value;
    s.Vcc = Vcc;
    s.Icc = Icc;
    s.FPush = FPush;
    s.FPull = FPull;
    s.Pwr2nd = Pwr2nd;
    s.packageCode = auxText2;
    s.reservedInt = auxInt;
    s.infoFlags = info | (infoFlags & 0x1FFF);
    s.F0 = F0.value;
    s.vcxoKv = 0.0;
    s.Stability_ppm = Stability_ppm;
    s.Tmin = Tmin;
    s.Tmax = Tmax;
    s.options = options;
    s.VCXO_Fpull = VCXO_Fpull.value;
    s.reserved = 0.0;
}

void VCOContext::Serialize(qw::Archive& ar) {
    // The writing order must match LoadRecord's reading order for the current schema. The band
    // count is written early, and the bands themselves near the end.
    if (ar.IsStoring()) {
        ar.WriteUInt16(kSchema);
        ar.WriteString(name);
        ar.WriteString(auxText);
        ar.WriteInt32(userDefined);
        ar.WriteInt32(tuningLaw);
        ar.WriteString(Notes);
        ar.WriteInt32(infoFlags);
        ar.WriteString(Manuf);
        ar.WriteString(ManufWWW);
        ar.WriteString(Webpage);
        for (double v : {FPull, FPush, Pwr2nd, Power, Vcc, Icc}) ar.WriteDouble(v);
        ar.WriteString(auxText2);
        ar.WriteInt32(auxInt);
        ar.WriteDouble(Kv_tol);
        ar.WriteInt32(LextType);
        for (double v : {LextL0, LextLmin, LextLmax}) ar.WriteDouble(v);
        ar.WriteInt32(bands.Size());
        ar.WriteInt32(options);
        for (double v : {Stability_ppm, Tmin, Tmax}) ar.WriteDouble(v);
        ar.WriteInt32(modelChecksum);
        for (ParamValue* v : {&Kv, &F0, &V1, &V2, &F1, &F2, &Ct}) v->Serialize(ar);
        TuningTable.Serialize(ar);
        noiseModel.Serialize(ar);
        Multiband.Serialize(ar);
        for (ParamValue* v : {&Fmin, &Fmax, &DividerN, &LextNom}) v->Serialize(ar);
        for (VCOTuningBand& b : bands) b.Serialize(ar);
        for (ParamValue* v : {&V0, &DriverCurrent, &VCXO_Fpull, &slewRate, &OutputVpp}) v->Serialize(ar);
        return;
    }

    // The record is read into a copy and taken only once all of it has been
    // read: a damaged record leaves this VCO as it was.
    VCOContext loaded(*this);
    // Because the copy starts from *this, fields that an older schema lacks and LoadRecord does
    // not reset keep their current values. For example, Notes is kept below schema 2, and V0 and
    // the driver values below schema 7.
    loaded.LoadRecord(ar);
    *this = std::move(loaded);
}

void VCOContext::LoadRecord(qw::Archive& ar) {
    const int schema = qw::ReadRecordVersion(ar, VCOContext::kSchema, "VCO record");
    name = ar.ReadString();
    auxText = ar.ReadString();
    userDefined = ar.ReadInt32();
    tuningLaw = ar.ReadInt32();
    if (schema >= 2) Notes = ar.ReadString();
    if (schema >= 4) {
        infoFlags = ar.ReadInt32();
        Manuf = ar.ReadString();
        ManufWWW = ar.ReadString();
        Webpage = ar.ReadString();
        for (double* v : {&FPull, &FPush, &Pwr2nd, &Power, &Vcc, &Icc}) *v = ar.ReadDouble();
        auxText2 = ar.ReadString();
        auxInt = ar.ReadInt32();
        Kv_tol = ar.ReadDouble();
    }
    if (schema >= 5) {
        LextType = ar.ReadInt32();
        for (double* v : {&LextL0, &LextLmin, &LextLmax}) *v = ar.ReadDouble();
    } else {
        LextType = 0;
    }
    int bandCount = 0;
    if (schema >= 6) {
        // Every band takes at least its name's length byte, two limits and a count.
        bandCount = ar.ReadCount(1 << 16, 21, "band count");
        // The bands are sized here but filled only after the tuning values and tables, at the
        // point where storing wrote them.
        bands.dimension(bandCount);
    }
    if (schema >= 7) {
        options = ar.ReadInt32();
        for (double* v : {&Stability_ppm, &Tmin, &Tmax}) *v = ar.ReadDouble();
        modelChecksum = ar.ReadInt32();
    } else {
        options = 0;
        Stability_ppm = Tmin = Tmax = 0.0;
        modelChecksum = 0;
    }
    // Same order as storing: Kv, F0, V1, V2, F1, F2. Ct follows only from schema 3.
    for (ParamValue* v : {&Kv, &F0, &V1, &V2, &F1, &F2}) v->Serialize(ar);
    if (schema >= 3) {
        Ct.Serialize(ar);
    } else {
        Ct = ParamValue(0.0, D);
    }
    TuningTable.Serialize(ar);
    noiseModel.Serialize(ar);
    if (schema >= 4) {
        Multiband.Serialize(ar);
        if (schema < 7) {
            // Older multiband rows held three numbers; the three leading
            // columns of the six-number rows were added later, as zeros.
            int rows = Multiband.Size() / 3;
            // An old row (a, b, c) becomes (0, 0, 0, a, b, c), which gives TuningVoltageAt the
            // zero first number and the columns 3–5 it reads.
            Vector<double> wide(rows * 6);
            for (int r = 0; r < rows; ++r)
                for (int c = 0; c < 3; ++c) wide[r * 6 + 3 + c] = Multiband[r * 3 + c];
            Multiband = std::move(wide);
        }
    } else {
        Multiband.dimension(0);
    }
    if (schema >= 5) {
        for (ParamValue* v : {&Fmin, &Fmax, &DividerN, &LextNom}) v->Serialize(ar);
    } else {
        // Before schema 5 the limits keep their values but are flagged not used, so the frequency
        // limits fall back to the law's own ends.
        Fmin.flags |= ParamValue::kNotUsed;
        Fmax.flags |= ParamValue::kNotUsed;
    }
    if (schema >= 6) {
        for (VCOTuningBand& b : bands) b.Serialize(ar);
    } else {
        bands.dimension(0);
    }
    if (schema >= 7)
        for (ParamValue* v : {&V0, &DriverCurrent, &VCXO_Fpull, &slewRate, &OutputVpp}) v->Serialize(ar);
}

bool VCOContext::operator==(const VCOContext& o) const {
    // Bands are compared one by one first. matchedDivider takes no part in the comparison, so a
    // band search alone never makes two records differ.
    if (bands.Size() != o.bands.Size()) return false;
    for (int i = 0; i < bands.Size(); ++i)
        if (!(bands[i] == o.bands[i])) return false;
    return name == o.name && auxText == o.auxText && Notes == o.Notes && userDefined == o.userDefined &&
           Fmin == o.Fmin && Fmax == o.Fmax && tuningLaw == o.tuningLaw && Kv == o.Kv && F0 == o.F0 &&
           V0 == o.V0 && V1 == o.V1 && V2 == o.V2 && F1 == o.F1 && F2 == o.F2 && Ct == o.Ct &&
           SameVector(TuningTable, o.TuningTable) && SameVector(Multiband, o.Multiband) &&
           LextType == o.LextType && LextL0 == o.LextL0 && LextNom == o.LextNom && LextLmin == o.LextLmin &&
           LextLmax == o.LextLmax && DividerN == o.DividerN && DriverCurrent == o.DriverCurrent &&
           options == o.options && VCXO_Fpull == o.VCXO_Fpull && slewRate == o.slewRate &&
           OutputVpp == o.OutputVpp && infoFlags == o.infoFlags && Manuf == o.Manuf &&
           ManufWWW == o.ManufWWW && Webpage == o.Webpage && FPull == o.FPull && FPush == o.FPush &&
           Pwr2nd == o.Pwr2nd && Power == o.Power && Vcc == o.Vcc && Icc == o.Icc && auxText2 == o.auxText2 &&
           auxInt == o.auxInt && Kv_tol == o.Kv_tol && Stability_ppm == o.Stability_ppm && Tmin == o.Tmin &&
           Tmax == o.Tmax && modelChecksum == o.modelChecksum && noiseModel == o.noiseModel;
}
