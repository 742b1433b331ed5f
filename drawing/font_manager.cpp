/*
 * Keeps one Arial font of normal weight per role, at that role's height, in a linked list. GetFont
 * searches the list for the role id. A single global pointer, set through SetInstance, is what the
 * text objects reach through Instance().
 */
#include "drawing/font_manager.h"

namespace {

YAFontManager* g_instance = nullptr;

struct Role {
    int id;
    const char* name;
    int height;
};

constexpr Role kRoles[] = {
    {0, "Text1", 20},
    {1, "Text2", 25},
    {2, "Text3", 30},
    {3, "Text4", 40},
    {4, "Text5", 50},
    {5, "Component RefDes", 30},
    {6, "Cpt Value / Part No", 30},
    {7, "Chip Pin Label", 30},
    {8, "Chip Pin Number", 30},
};

} // namespace

YAFontManager::YAFontManager() {
    for (const Role& role : kRoles) {
        auto* info = new YAFontInfo;
        info->font.face = "Arial";
        info->font.height = role.height;
        info->font.weight = 400;
        info->roleId = role.id;
        info->name = role.name;
        // Prepending reverses the table order, so the list begins with role 8.
        fonts.Prepend(info);
    }
}

YAFontManager::~YAFontManager() {
    // Clears the global pointer only when this manager is the registered one.
    if (g_instance == this) g_instance = nullptr;
}

const qw::Font* YAFontManager::GetFont(int roleId) const {
    for (YAFontInfo* info = fonts.head; info; info = info->next)
        if (info->roleId == roleId) return &info->font;
    return nullptr;
}

YAFontManager* YAFontManager::Instance() {
    return g_instance;
}
void YAFontManager::SetInstance(YAFontManager* manager) {
    g_instance = manager;
}
