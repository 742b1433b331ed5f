#pragma once
// Command ids of the workbook and its views, kept from the old resource file so
// that posted commands and menus agree on them.

#include "platform/commands.h"

namespace cmd {

inline constexpr qw::CommandId kAutoRecalc = 32804;
inline constexpr qw::CommandId kManualRecalc = 32805;
inline constexpr qw::CommandId kRecalcAll = 32806;

// The worksheet tab menu.
inline constexpr qw::CommandId kTabInsert = 32782;
inline constexpr qw::CommandId kTabDelete = 32783;
inline constexpr qw::CommandId kTabRename = 32784;
inline constexpr qw::CommandId kTabCopy = 32785;

// The log window's menu.
inline constexpr qw::CommandId kLogHide = 32802;
inline constexpr qw::CommandId kLogProperties = 32803;
inline constexpr qw::CommandId kLogMessageHelp = 32818;

// The message number a clicked task link reaches the document with.
inline constexpr std::uint32_t kTaskLinkMessage = 32769;

} // namespace cmd
