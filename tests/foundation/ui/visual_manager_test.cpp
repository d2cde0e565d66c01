/*
 * Checks the visual manager's colour helpers and its schemes. Most tests call free functions on
 * fixed inputs and compare against fixed numbers: the accent table and its bounds, the pale tint
 * made from an accent, the choice of white text, and the full-colour check. The last test changes
 * the one CModernVisualManager that Get returns, through Install and SetFullColour, so it puts
 * scheme 0 with accent 0 back at its end for whatever runs next.
 */
#include <gtest/gtest.h>
#include <wx/gdicmn.h>
#include <wx/settings.h>

#include "foundation/ui/visual_manager.h"

namespace {

// Puts the channels in a vector so that EXPECT_EQ compares all three at once and prints them on a
// mismatch.
std::vector<int> Rgb(const wxColour& c) { return {c.Red(), c.Green(), c.Blue()}; }

TEST(VisualManager, AccentTableAndItsEnds)
{
    EXPECT_EQ(Rgb(GetAccentTableColour(0)), (std::vector<int>{43, 87, 154}));
    EXPECT_EQ(Rgb(GetAccentTableColour(3)), (std::vector<int>{137, 164, 48}));
    EXPECT_EQ(Rgb(GetAccentTableColour(9)), (std::vector<int>{7, 114, 101}));
    // An index outside 0..9 gives an invalid colour; it is not clamped to the nearest end of the
    // table.
    EXPECT_FALSE(GetAccentTableColour(-1).IsOk());
    EXPECT_FALSE(GetAccentTableColour(10).IsOk());
}

// The pale tint keeps the accent's hue at lightness 0.9; for Lime its blue
// is 129.
TEST(VisualManager, PaleTintAndTheLimeRule)
{
    for (int i = 0; i < kAccentCount; ++i) {
        SCOPED_TRACE(i);
        const wxColour tint = MakePaleAccentTint(GetAccentTableColour(i), i);
        // The largest and smallest channel give the HSL lightness, (mx + mn) / 2 on a 0..255
        // scale, which is checked against 0.9.
        const int mx = std::max({tint.Red(), tint.Green(), tint.Blue()});
        const int mn = std::min({tint.Red(), tint.Green(), tint.Blue()});
        // Index 3 is left out of the lightness check because its tint follows its own rule,
        // checked below.
        if (i != 3) {
            EXPECT_NEAR((mx + mn) / 2.0 / 255.0, 0.9, 0.01);
        }
        // Every channel above 128 holds for all accents, index 3 included.
        EXPECT_GT(mn, 128) << "a pale tint";
    }
    const wxColour lime = MakePaleAccentTint(GetAccentTableColour(3), 3);
    EXPECT_EQ(lime.Blue(), 129);
    const wxColour blueTint = MakePaleAccentTint(GetAccentTableColour(0), 0);
    EXPECT_NE(blueTint.Blue(), 129);
    EXPECT_GT(blueTint.Blue(), blueTint.Red()) << "the hue of the accent";
}

TEST(VisualManager, WhiteTextOnDarkFills)
{
    EXPECT_TRUE(NeedsWhiteText(wxColour(43, 87, 154)));
    // A yellowish fill whose channels average 176 still takes white text, while the grey at 129
    // does not, so the choice is not a plain mean of the channels.
    EXPECT_TRUE(NeedsWhiteText(wxColour(200, 200, 128)));
    EXPECT_FALSE(NeedsWhiteText(wxColour(129, 129, 129)));
    EXPECT_FALSE(NeedsWhiteText(wxColour(230, 235, 245)));
}

TEST(VisualManager, FullColourOnlyAboveEightBitsWithoutHighContrast)
{
    EXPECT_TRUE(IsFullColourDisplay(24, "Adwaita"));
    EXPECT_FALSE(IsFullColourDisplay(8, "Adwaita"));
    // Both high-contrast theme names turn full colour off, at 24 bits and at 32.
    EXPECT_FALSE(IsFullColourDisplay(24, "HighContrast"));
    EXPECT_FALSE(IsFullColourDisplay(32, "HighContrastInverse"));
}

// Each scheme gives its roles; the pressed colour of Dark Gray is dark
// enough for white text, the light schemes' is not; without full colour the
// desktop's colours stand.
TEST(VisualManager, SchemesRolesAndFallback)
{
    CModernVisualManager& look = CModernVisualManager::Get();
    look.SetFullColour(true);
    std::vector<std::vector<int>> faces;
    for (int scheme = 0; scheme < 3; ++scheme) {
        CModernVisualManager::Install(scheme, 0);
        // Full colour is set again after each Install, so every scheme's roles are read with full
        // colour on.
        look.SetFullColour(true);
        faces.push_back(Rgb(look.GetColour(ColorRole::Face)));
        EXPECT_EQ(Rgb(look.GetColour(ColorRole::ActiveFrame)), Rgb(GetAccentTableColour(0)));
        EXPECT_EQ(Rgb(look.GetColour(ColorRole::PropertyText)), (std::vector<int>{64, 64, 64}));
        EXPECT_EQ(Rgb(look.GetColour(ColorRole::PropertyGroup)), (std::vector<int>{244, 244, 244}));
        // Only scheme 2's pressed colour gets white text.
        EXPECT_EQ(look.GetTextColourOn(look.GetColour(ColorRole::Pressed)) == *wxWHITE, scheme == 2) << scheme;
    }
    EXPECT_NE(faces[0], faces[1]);
    EXPECT_NE(faces[1], faces[2]);

    CModernVisualManager::Install(2, 8);
    look.SetFullColour(true);
    EXPECT_EQ(Rgb(look.GetColour(ColorRole::ActiveFrame)), Rgb(GetAccentTableColour(8)));
    // Accent 42 is outside the table, so the accent installed before it, 8, stays.
    CModernVisualManager::Install(2, 42);
    look.SetFullColour(true);
    EXPECT_EQ(look.GetAccentIndex(), 8) << "an accent outside the table keeps the one before";

    look.SetFullColour(false);
    // Without full colour, the roles give the desktop's own colours.
    EXPECT_EQ(Rgb(look.GetColour(ColorRole::Window)), Rgb(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW)));
    // Resets the shared manager for later tests.
    CModernVisualManager::Install(0, 0);
}

}  // namespace
