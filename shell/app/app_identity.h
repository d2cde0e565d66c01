#pragma once
// Who the program is: its names from the version block, the names that
// depend on the build's bitness, the single-instance key and the help file's
// place. Plain values and functions; thread-safe.

#include <wx/string.h>

// The maker word in folder names and the desktop id.
constexpr const char* kMakerWord = "Korvel";
// The single-instance key: the main window's class name, the same in every
// build of the program.
constexpr const char* kMainWindowClassName = "F679709C-EDAB-4F01-B841-2B6F3DEA3293";

enum class BuildBitness { k32Bit, k64Bit };
// This build's bitness; every name that depends on it goes through it.
constexpr BuildBitness kBuildBitness = sizeof(void*) == 8 ? BuildBitness::k64Bit : BuildBitness::k32Bit;

// "Korvel Vantyra (64-bit)": the product name and the build's bitness.
wxString FormatApplicationName(const wxString& productName, BuildBitness bitness);
// "Korvel.Vantyra.x64": the maker, the internal name and the build's
// architecture; it names the program to the desktop (WM_CLASS, desktop id).
wxString FormatAppUserModelId(const wxString& internalName, BuildBitness bitness);

// The help file beside the program: the executable's file name without any
// "32" or "64" in it (the folders are left alone), with the extension "html".
wxString BuildHelpFilePath(const wxString& executablePath);

struct CAppIdentity {
    wxString internalName;    // "Vantyra"
    wxString productName;     // "Korvel Vantyra"
    wxString productVersion;  // "3.4.0"
    wxString applicationName;
    wxString appUserModelId;
};

// The identity from the program's own version block. FALSE when the program
// has none: it cannot run without one.
bool LoadAppIdentity(CAppIdentity* identity, BuildBitness bitness = kBuildBitness);
