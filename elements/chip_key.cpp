/*
 * Reads the chip library's cipher values from INI settings text into ChipCipherKey or
 * ChipEncipherKey, and writes an enciphering key back out as such text. Parsing goes through
 * qw::SettingsFile and the ILine hexadecimal reader. A parser reports failure in its return value
 * with a reason in error, and key is written only after every check has passed.
 */
#include "elements/chip_key.h"

#include "platform/files.h"
#include "platform/settings.h"

#include <charconv>
#include <optional>

namespace {

// A hexadecimal value of the settings; one too long for the big-number type
// (which throws) is as malformed as one with a stray character.
ILine HexValue(const std::string& text, bool& ok) {
    try {
        return ILine::FromHex(text, ok);
    } catch (const XLine&) {
        ok = false;
        return ILine();
    }
}

// Rejects negative values and any value of more than one significant word, so "1FFFFFFFF" fails
// while "0000FFFF" reads 0xFFFF.
bool ParseHex32(const std::string& text, std::uint32_t& out) {
    bool ok = false;
    ILine v = HexValue(text, ok);
    if (!ok || v.negative || v.length > 1) return false;
    out = v.words[0];
    return true;
}

// from_chars must consume the whole text, so "12 " or "12x" fails; it takes no sign, so "-1" fails
// as well.
bool ParseDecimal32(const std::string& text, std::uint32_t& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end && !text.empty();
}

constexpr std::string_view kSection = "ChipLibrary";

// The deciphering values of settings read as every other settings file of
// the program is read.
bool KeyFromSettings(const qw::SettingsFile& values, ChipCipherKey& key, std::string& error) {
    const std::optional<std::string> modulus = values.Get(kSection, "Modulus");
    const std::optional<std::string> exponent = values.Get(kSection, "Exponent");
    const std::optional<std::string> mask = values.Get(kSection, "Mask");
    if (!modulus || !exponent || !mask) {
        error = "the chip library settings lack Modulus, Exponent or Mask";
        return false;
    }
    bool ok = false;
    ILine n = HexValue(*modulus, ok);
    // Exactly four significant words are required, so the top word must be non-zero; a 96-bit
    // value fails even though it would fit.
    if (!ok || n.negative || n.length != 4) {
        error = "the chip library modulus is not a 128-bit number";
        return false;
    }
    ChipCipherKey k;
    for (int i = 0; i < 4; ++i) k.modulus[i] = n.words[i];
    // A zero exponent is refused too; DecFilter::LoadKey would not become ready with it.
    if (!ParseDecimal32(*exponent, k.exponent) || k.exponent == 0) {
        error = "the chip library exponent is not a positive number";
        return false;
    }
    if (!ParseHex32(*mask, k.mask)) {
        error = "the chip library mask is not a 32-bit number";
        return false;
    }
    key = k;
    return true;
}

qw::SettingsFile SettingsOf(std::string_view text) {
    qw::SettingsFile values;
    values.Parse(text);
    return values;
}

} // namespace

bool ParseChipCipherKey(std::string_view text, ChipCipherKey& key, std::string& error) {
    return KeyFromSettings(SettingsOf(text), key, error);
}

// The deciphering values are checked first, so a bad Modulus, Exponent or Mask is reported before
// a missing PrivateExponent. An absent PrivateExponent leaves ok false and takes the same error
// path as a malformed one.
bool ParseChipEncipherKey(std::string_view text, ChipEncipherKey& key, std::string& error) {
    const qw::SettingsFile values = SettingsOf(text);
    ChipCipherKey pub;
    if (!KeyFromSettings(values, pub, error)) return false;
    bool ok = false;
    ILine d;
    if (const std::optional<std::string> priv = values.Get(kSection, "PrivateExponent"))
        d = HexValue(*priv, ok);
    if (!ok || d.negative || d.IsZero()) {
        error = "the enciphering key lacks a valid PrivateExponent";
        return false;
    }
    key.modulus = ILine::FromWords(pub.modulus, 4);
    key.privateExponent = d;
    key.exponent = pub.exponent;
    key.mask = pub.mask;
    return true;
}

bool LoadChipCipherKey(const std::filesystem::path& settings, ChipCipherKey& key, std::string& error) {
    try {
        return ParseChipCipherKey(qw::ReadFileText(settings), key, error);
    } catch (const qw::FileError& e) {
        error = e.what();
        return false;
    }
}

// The mask is padded with zeros to eight digits, so 0x1F becomes "0000001f". The modulus and
// private exponent are written without padding, in lower case.
std::string FormatChipKey(const ChipEncipherKey& key, bool withPrivate) {
    std::string mask = ILine::FromUInt64(key.mask).ToHex();
    mask.insert(0, 8 - mask.size(), '0');
    std::string text = "[ChipLibrary]\n";
    text += "Modulus=" + key.modulus.ToHex() + "\n";
    text += "Exponent=" + std::to_string(key.exponent) + "\n";
    text += "Mask=" + mask + "\n";
    if (withPrivate) text += "PrivateExponent=" + key.privateExponent.ToHex() + "\n";
    return text;
}

// Copies only the modulus's four low words, the ones the parser accepts.
ChipCipherKey PublicHalf(const ChipEncipherKey& key) {
    ChipCipherKey k;
    for (int i = 0; i < 4; ++i) k.modulus[i] = key.modulus.words[i];
    k.exponent = key.exponent;
    k.mask = key.mask;
    return k;
}
