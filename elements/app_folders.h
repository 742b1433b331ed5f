#pragma once
// The application's folders, as the model code asks for them. The application
// shell sets them at start-up; until then every folder is unset.

#include <string>

enum AppFolderKind {
    AppFolderChips = 1, // the chip library and its short-form cache
    AppFolderVco = 2,   // the VCO library folder
    AppFolderRes = 3,   // the install's resource folder (templates, scrambled libraries)
    AppFolderOpAmp = 5, // the op-amp library folder
};

// A copy of the folder's path ending with "/", so that a file name can be
// appended directly; an empty text when the folder is unset.
std::string GetAppFolder(int kind);
// Sets a folder; a trailing "/" is added when missing. An empty path unsets it.
void SetAppFolder(int kind, const std::string& path);
