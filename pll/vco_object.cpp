#include "pll/vco_object.h"

#include <cmath>

bool KvTableLaw::Set(const Vector<double>& t, std::string& why) {
    freqs_.Clear();
    kvs_.Clear();
    cumulative_.Clear();
    const int n = t.Size();
    if (n < 4 || n % 2 != 0) {
        why = "KvTable needs an even count of at least 4 numbers";
        return false;
    }
    for (int i = 0; i < n; i += 2) {
        if (!std::isfinite(t[i]) || !std::isfinite(t[i + 1]) || !(t[i + 1] > 0.0)) {
            why = "KvTable values of Kv must be above 0";
            return false;
        }
        if (i > 0 && !(t[i] > t[i - 2])) {
            why = "KvTable frequencies must rise";
            return false;
        }
    }
    const int pairs = n / 2;
    freqs_.dimension(pairs);
    kvs_.dimension(pairs);
    cumulative_.dimension(pairs);
    for (int i = 0; i < pairs; ++i) {
        freqs_[i] = t[2 * i];
        kvs_[i] = t[2 * i + 1];
    }
    cumulative_[0] = 0.0;
    for (int i = 1; i < pairs; ++i) {
        const double df = freqs_[i] - freqs_[i - 1];
        const double b = (kvs_[i] - kvs_[i - 1]) / df;
        // On the piece Kv = k + b (f - fi): the integral of df / Kv is
        // ln(Kv(f) / k) / b, or (f - fi) / k where Kv is constant.
        const double piece = b == 0.0 ? df / kvs_[i - 1] : std::log(kvs_[i] / kvs_[i - 1]) / b;
        cumulative_[i] = cumulative_[i - 1] + piece;
    }
    return true;
}

double KvTableLaw::KvAt(double f) const {
    const int n = freqs_.Size();
    if (n == 0) return 0.0;
    if (f <= freqs_[0]) return kvs_[0];
    if (f >= freqs_[n - 1]) return kvs_[n - 1];
    int i = 0;
    while (f > freqs_[i + 1]) ++i;
    return kvs_[i] + (kvs_[i + 1] - kvs_[i]) * (f - freqs_[i]) / (freqs_[i + 1] - freqs_[i]);
}

double KvTableLaw::Integral(double f) const {
    const int n = freqs_.Size();
    if (f <= freqs_[0]) return (f - freqs_[0]) / kvs_[0];
    if (f >= freqs_[n - 1]) return cumulative_[n - 1] + (f - freqs_[n - 1]) / kvs_[n - 1];
    int i = 0;
    while (f > freqs_[i + 1]) ++i;
    const double b = (kvs_[i + 1] - kvs_[i]) / (freqs_[i + 1] - freqs_[i]);
    const double x = f - freqs_[i];
    return cumulative_[i] + (b == 0.0 ? x / kvs_[i] : std::log1p(b * x / kvs_[i]) / b);
}

double KvTableLaw::VoltageAt(double f, double V0, double f0) const {
    if (!IsUsable()) return V0;
    return V0 + Integral(f) - Integral(f0);
}

double KvTableLaw::FrequencyAt(double V, double V0, double f0) const {
    if (!IsUsable()) return f0 > 0.0 ? f0 : 0.0;
    const int n = freqs_.Size();
    const double g = V - V0 + Integral(f0);
    double f = 0.0;
    if (g <= 0.0) {
        f = freqs_[0] + g * kvs_[0];
    } else if (g >= cumulative_[n - 1]) {
        f = freqs_[n - 1] + (g - cumulative_[n - 1]) * kvs_[n - 1];
    } else {
        int i = 0;
        while (g > cumulative_[i + 1]) ++i;
        const double b = (kvs_[i + 1] - kvs_[i]) / (freqs_[i + 1] - freqs_[i]);
        const double dg = g - cumulative_[i];
        // The inverse of the logarithm above: Kv grows by exp(b dg).
        f = freqs_[i] + (b == 0.0 ? kvs_[i] * dg : kvs_[i] * std::expm1(b * dg) / b);
    }
    return f > 0.0 ? f : 0.0;
}
