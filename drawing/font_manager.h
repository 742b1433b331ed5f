#pragma once
// The application's table of named font roles, used by free texts and
// component labels. All roles are "Arial" of normal weight; the heights are
// cell heights in logical units:
//   0 "Text1" 20, 1 "Text2" 25, 2 "Text3" 30, 3 "Text4" 40, 4 "Text5" 50,
//   5 "Component RefDes" 30, 6 "Cpt Value / Part No" 30,
//   7 "Chip Pin Label" 30, 8 "Chip Pin Number" 30.
// The application object makes the one manager and publishes it with
// SetInstance; drawing code finds it through Instance().

#include "framework/containers.h"
#include "platform/gdi.h"

#include <string>

struct YAFontInfo {
    qw::Font font;
    int roleId = 0;
    std::string name;
    YAFontInfo* next = nullptr;
};

class YAFontManager {
public:
    // The nine roles, each new entry put at the front of the list.
    YAFontManager();
    YAFontManager(const YAFontManager&) = delete;
    YAFontManager& operator=(const YAFontManager&) = delete;
    ~YAFontManager();

    // The font of the first entry from the head with that role, or none.
    const qw::Font* GetFont(int roleId) const;

    // The application's manager, or none (texts then use the default font).
    static YAFontManager* Instance();
    static void SetInstance(YAFontManager* manager);

    Slist<YAFontInfo> fonts;
};
