#pragma once
// Command ids of the application and its frames, kept from the old resource
// file so that posted commands, menus and the toolbar agree on them.

#include "framework/message_texts.h"
#include "platform/commands.h"

namespace appcmd {

inline constexpr qw::CommandId kFileNew = 57600;
inline constexpr qw::CommandId kFileOpen = 57601;
inline constexpr qw::CommandId kFileClose = 57602;
inline constexpr qw::CommandId kFileSave = 57603;
inline constexpr qw::CommandId kFileSaveAs = 57604;
inline constexpr qw::CommandId kFilePrintSetup = 57606;
inline constexpr qw::CommandId kFilePrint = qw::ID_FILE_PRINT;
inline constexpr qw::CommandId kFilePrintDirect = 57608;
inline constexpr qw::CommandId kFilePrintPreview = 57609;
inline constexpr qw::CommandId kFileMru1 = 57616; // to kFileMru1 + 3
inline constexpr qw::CommandId kAppExit = 57665;
inline constexpr qw::CommandId kEditCut = 57635;
inline constexpr qw::CommandId kEditCopy = qw::ID_EDIT_COPY;
inline constexpr qw::CommandId kEditPaste = 57637;
inline constexpr qw::CommandId kWindowCascade = 57650;
inline constexpr qw::CommandId kWindowTile = 57651;
inline constexpr qw::CommandId kWindowNext = 57656;
inline constexpr qw::CommandId kWindowPrevious = 57657;
// The Window menu's list of open designs: the n-th design is kWindowFirstDesign + n.
inline constexpr qw::CommandId kWindowFirstDesign = 0xFF00;
inline constexpr int kWindowListedDesigns = 9;
inline constexpr qw::CommandId kViewToolbar = 59392;
inline constexpr qw::CommandId kViewStatusBar = 59393;
inline constexpr qw::CommandId kAppAbout = 57664;
inline constexpr qw::CommandId kHelpFinder = 57667;
inline constexpr qw::CommandId kContextHelp = 57669;
inline constexpr qw::CommandId kViewWelcomePages = 33058;
inline constexpr qw::CommandId kExploreLibraries = 33079;
inline constexpr qw::CommandId kDesignWizard = 33041;
inline constexpr qw::CommandId kTaskMode = 33052;
inline constexpr qw::CommandId kStartupCommand = 32770;

// Help contexts of the application's own windows and messages: a window's
// is 0x20000 plus its dialog id, a message's 0x30000 plus its string id.
inline constexpr int kHelpTipsWindow = 0x20000 + 234;
inline constexpr int kHelpStartingDialog = 0x20000 + 235;
inline constexpr int kHelpNoWebBrowser = msg::HelpId(msg::kNoWebBrowser);
inline constexpr int kHelpLibraryFolder = 0x10000 + kExploreLibraries;

} // namespace appcmd
