#pragma once
// Engineering numbers: values typed and shown with SI prefixes and units
// ("433.92MHz", "4.7k", "10p"), stepping along the 1-2-5 sequence, and
// snapping component values to the preferred-number series E6 to E96.
// Parsing and formatting never depend on the user's locale.

#include <string>

// Format flags of FormatEngineering (bit set).
enum EngFormatFlags {
    EngPrefix = 1,      // use an SI prefix
    EngInteger = 2,     // integer format
    EngDecimals = 4,    // `digits` counts decimal places, not significant digits
    EngAutoDigits = 8,  // digits: low 4 bits the minimum, bits 4..9 the maximum examined (0 = 10)
    EngPowerOfTwo = 16, // with EngInteger: 2^n from 2^13 up written as "2^n"
    EngFixedPoint = 32, // fixed point with `digits` decimals
};

// Power of ten of an SI prefix letter ("T" 12 ... "f" -15, case-sensitive),
// 0 for any other character.
int PrefixExponent(char letter);

// Reads a typed number with an optional SI prefix and unit.
//  defaultExponent: power of 1000 (-5..4) that a bare number is multiplied by
//    (the prefix group the field shows now); a blank, an exponent, a prefix or
//    the unit typed after the number cancels it.
//  text: trimmed of trailing white space, and shortened by a trailing unit.
//  unit: the expected unit text; null or empty for none.
//  errorPos: -1 on success, else the index in `text` where reading failed
//    (0 when there is no number at all or it is out of range).
// "nan", "inf" and hexadecimal forms are refused like any other bad text.
// `value` is written only on success.
bool ParseEngineering(int defaultExponent, std::string& text, double& value, const char* unit, int& errorPos);

// Writes the text of `x` into `out` (replacing it) with `digits` and the
// EngFormatFlags in `flags`; `unit` may be null. Returns the prefix group
// (-5..4, thousands) when a prefix form was written, otherwise 0.
int FormatEngineering(std::string& out, const char* unit, int flags, double x, int digits);

// The same text for reading after a label or inside a sentence ("Span =
// 100kHz"): without the leading blanks that pad it to a column's width.
std::string EngineeringText(double x, const char* unit, int flags, int digits);
// `text` without its leading blanks.
std::string WithoutPad(std::string text);

// Number of significant digits of `x` rounded to `maxDigits` digits (1..31);
// 1 for zero, 3 when the digits cannot be produced.
int CountSignificantDigits(double x, int maxDigits);

// Next value of the 1-2-5 sequence above (`up`) or below x; for a negative x
// "up" moves toward zero. 0 stays 0.
double NextStep125(double x, bool up);

// Nearest value (in logarithmic distance, an exact tie going up) of a
// preferred series. Zero and non-finite values are returned unchanged; a
// negative value snaps by its magnitude and keeps its sign.
double NearestE6(double x);
double NearestE12(double x);
double NearestE24(double x);
double NearestE48(double x);
double NearestE96(double x);

// Series type 1 E6, 2 E12, 3 E24, 4 E48, 5 E96; any other type returns x.
double RoundToPreferred(int type, double x);

// Next series value above (`up`) or below x; x <= 0 is returned unchanged.
double StepE12(bool up, double x);
double StepE24(bool up, double x);
double StepE48(bool up, double x);
double StepE96(bool up, double x);

// One decade of a preferred series: values[0] = 1 ... values[last] = 10, and
// their base-10 logarithms (0 ... 1).
struct PreferredSeries {
    const double* values;
    const double* logs;
    int last;    // 6, 12, 24, 48 or 96
    double step; // 10^(1/n); 0 for E6, which has no stepping
};

// The tables of series type 1..5 (see RoundToPreferred), ready on first use;
// null for any other type.
const PreferredSeries* GetPreferredSeries(int type);

// A value with its unit and digit setting, shown with an SI prefix and as
// many significant digits as it needs (at least `digits`, at most 10).
class EngValue {
public:
    explicit EngValue(double value = 0.0) : value(value) {}

    // Formats the value and keeps the text in `text`.
    const std::string& GetText();
    std::string ToString() { return GetText(); }

    double value;
    int digits = 1;
    std::string text;
    std::string unit = "Hz";
};
