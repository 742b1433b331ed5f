#pragma once
// The program's identity: its title, the version its settings sections and
// library folders are named after, and the full product version the About box
// shows. Every layer that names the program or its version reads it here, so
// that there is one version.

#include <string_view>

inline constexpr std::string_view kAppTitle = "Quenwick";
inline constexpr std::string_view kVersionText = "2.00";
inline constexpr std::string_view kProductVersionText = "Quenwick 2.00.05";
