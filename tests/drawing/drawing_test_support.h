#pragma once
// Helpers shared by the drawing tests.

#include "drawing/draw_object.h"
#include "drawing/font_manager.h"
#include "platform/archive.h"

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace drawtest {

// Publishes a font manager for the life of a test.
class FontManagerScope {
public:
    FontManagerScope() { YAFontManager::SetInstance(&manager_); }
    ~FontManagerScope() { YAFontManager::SetInstance(nullptr); }

private:
    YAFontManager manager_;
};

inline std::vector<std::uint8_t> Stored(DrawObject& object) {
    qw::Archive ar;
    object.Serialize(ar);
    return ar.TakeBytes();
}

// Loads bytes as a container does: the type code, the factory, the record.
inline std::unique_ptr<DrawObject> Loaded(const std::vector<std::uint8_t>& bytes) {
    qw::Archive ar(bytes);
    auto object = LoadDrawObject(ar);
    if (!ar.AtEnd()) return nullptr;
    return object;
}

inline std::string Text(const DrawObject& object) {
    std::ostringstream s;
    object.WriteText(s);
    return s.str();
}

inline std::unique_ptr<DrawObject> FromText(const std::string& text) {
    std::istringstream s(text);
    return ReadDrawObjectText(s);
}

// The construct named by the QLM_error that reading a text form throws, or
// "" when it reads.
inline std::string TextError(const std::string& text) {
    try {
        FromText(text);
    } catch (const QLM_error& e) {
        return e.construct;
    }
    return "";
}

// Little-endian int32 bytes, for spelling out expected records.
inline void Put32(std::vector<std::uint8_t>& v, std::int64_t x) {
    auto u = static_cast<std::uint32_t>(x);
    for (int i = 0; i < 4; ++i) v.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
}
inline void Put16(std::vector<std::uint8_t>& v, int x) {
    v.push_back(static_cast<std::uint8_t>(x & 0xFF));
    v.push_back(static_cast<std::uint8_t>((x >> 8) & 0xFF));
}

} // namespace drawtest
