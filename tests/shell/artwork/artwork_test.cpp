// The shell's pictures as the code slices them: every resource at its exact
// size, strips whose images line up with their toolbars, the same command
// drawn alike wherever it appears, the jump list's icon positions, and the
// desktop entry with its themed icons.

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/common/png_resource.h"
#include "platform/resources/resources.h"
#include "platform/resources/toolbar_resource.h"
#include "shell/app/app_identity.h"

namespace {

using Common::CBitmap32;

// What the corners of a picture show: an icon or strip stands on a clear
// ground, a picture such as the About box's is opaque, the level strip runs
// from edge to edge (its own test checks it row by row).
enum class Ground { kClearCorners, kOpaque, kEdgeToEdge };

// One resource, looked up by id and type, with the pixel size the code slices it by and what its
// corners must show.
struct ExpectedPicture {
    UINT id;
    std::string_view type;
    int width, height;
    Ground ground;
};

// Every picture of the shell with the size the code slices it by.
const ExpectedPicture kPictures[] = {
    {128, kResourceTypeIcon, 48, 48, Ground::kClearCorners},
    {129, kResourceTypeIcon, 32, 32, Ground::kClearCorners},
    {130, kResourceTypeIcon, 32, 32, Ground::kClearCorners},
    {131, kResourceTypeIcon, 32, 32, Ground::kClearCorners},
    {132, kResourceTypeIcon, 32, 32, Ground::kClearCorners},
    {133, kResourceTypeIcon, 32, 32, Ground::kClearCorners},
    {134, kResourceTypeIcon, 32, 32, Ground::kClearCorners},
    {135, kResourceTypeIcon, 32, 32, Ground::kClearCorners},
    {136, kResourceTypeIcon, 32, 32, Ground::kClearCorners},
    {137, kResourceTypeIcon, 32, 32, Ground::kClearCorners},
    {138, kResourceTypeIcon, 32, 32, Ground::kClearCorners},
    {139, kResourceTypeIcon, 32, 32, Ground::kClearCorners},
    {140, kResourceTypeIcon, 32, 32, Ground::kClearCorners},
    {141, kResourceTypeIcon, 32, 32, Ground::kClearCorners},
    {294, kResourceTypeIcon, 32, 32, Ground::kClearCorners},
    {295, kResourceTypeIcon, 32, 32, Ground::kClearCorners},
    {306, kResourceTypeIcon, 32, 32, Ground::kClearCorners},
    {233, kResourceTypeBitmap, 128, 16, Ground::kClearCorners},
    {234, kResourceTypeBitmap, 160, 20, Ground::kClearCorners},
    {235, kResourceTypeBitmap, 192, 24, Ground::kClearCorners},
    {238, kResourceTypePng, 48, 16, Ground::kClearCorners},
    {239, kResourceTypePng, 60, 20, Ground::kClearCorners},
    {240, kResourceTypePng, 72, 24, Ground::kClearCorners},
    {270, kResourceTypePng, 16, 16, Ground::kClearCorners},
    {271, kResourceTypePng, 16, 16, Ground::kClearCorners},
    {272, kResourceTypePng, 16, 32, Ground::kEdgeToEdge},
    {274, kResourceTypePng, 236, 213, Ground::kClearCorners},
    {285, kResourceTypePng, 171, 256, Ground::kOpaque},
    {297, kResourceTypePng, 400, 16, Ground::kClearCorners},
    {298, kResourceTypePng, 500, 20, Ground::kClearCorners},
    {299, kResourceTypePng, 600, 24, Ground::kClearCorners},
    {308, kResourceTypePng, 24, 24, Ground::kClearCorners},
    {309, kResourceTypePng, 24, 24, Ground::kClearCorners},
    {310, kResourceTypePng, 24, 24, Ground::kClearCorners},
    {322, kResourceTypePng, 48, 16, Ground::kClearCorners},
    {323, kResourceTypePng, 60, 20, Ground::kClearCorners},
    {324, kResourceTypePng, 72, 24, Ground::kClearCorners},
    {325, kResourceTypePng, 64, 16, Ground::kClearCorners},
    {326, kResourceTypePng, 80, 20, Ground::kClearCorners},
    {327, kResourceTypePng, 96, 24, Ground::kClearCorners},
    {328, kResourceTypePng, 64, 16, Ground::kClearCorners},
    {329, kResourceTypePng, 80, 20, Ground::kClearCorners},
    {330, kResourceTypePng, 96, 24, Ground::kClearCorners},
    {489, kResourceTypePng, 48, 48, Ground::kClearCorners},
    {490, kResourceTypePng, 60, 60, Ground::kClearCorners},
    {491, kResourceTypePng, 72, 72, Ground::kClearCorners},
    {492, kResourceTypePng, 48, 48, Ground::kClearCorners},
    {493, kResourceTypePng, 60, 60, Ground::kClearCorners},
    {494, kResourceTypePng, 72, 72, Ground::kClearCorners},
    {495, kResourceTypePng, 48, 48, Ground::kClearCorners},
    {496, kResourceTypePng, 60, 60, Ground::kClearCorners},
    {497, kResourceTypePng, 72, 72, Ground::kClearCorners},
    {498, kResourceTypePng, 48, 48, Ground::kClearCorners},
    {499, kResourceTypePng, 60, 60, Ground::kClearCorners},
    {500, kResourceTypePng, 72, 72, Ground::kClearCorners},
};

// Pixels are 32-bit ARGB with alpha in the top byte, so 0x80FF0000 gives 0x80.
unsigned Alpha(std::uint32_t argb) { return argb >> 24; }

// EXPECT_NE only records a failure and still returns null, so callers must ASSERT before
// dereferencing. The type defaults to PNG.
std::unique_ptr<CBitmap32> Load(UINT id, std::string_view type = kResourceTypePng)
{
    std::unique_ptr<CBitmap32> picture = LoadPngResource(id, type);
    EXPECT_NE(picture, nullptr) << type << ' ' << id;
    return picture;
}

// The part of a picture covered at least a little in image k of a strip.
int CoveredPixels(const CBitmap32& strip, int k, int size)
{
    // Image k covers columns k*size to (k+1)*size-1; for example, k=2 with size 16 covers columns
    // 32 to 47. A pixel counts when its alpha is above 64 of 255.
    int covered = 0;
    for (int y = 0; y < size; ++y) {
        for (int x = k * size; x < (k + 1) * size; ++x)
            covered += Alpha(strip.GetPixel(x, y)) > 64 ? 1 : 0;
    }
    return covered;
}

// Compares the full ARGB value of every pixel of square image ka in a with image kb in b, and
// stops at the first difference. Both strips must be at least size rows high.
bool SameImage(const CBitmap32& a, int ka, const CBitmap32& b, int kb, int size)
{
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            if (a.GetPixel(ka * size + x, y) != b.GetPixel(kb * size + x, y))
                return false;
        }
    }
    return true;
}

// Each picture must have its exact width and height. Its four corners must have alpha 0 on a clear
// ground or 0xFF on an opaque one. The edge-to-edge level strip skips the corner check.
TEST(ShellArtwork, EveryPictureLoadsAtTheSizeTheCodeSlicesItBy)
{
    for (const ExpectedPicture& expected : kPictures) {
        SCOPED_TRACE(testing::Message() << expected.type << ' ' << expected.id);
        std::unique_ptr<CBitmap32> picture = Load(expected.id, expected.type);
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->GetWidth(), expected.width);
        EXPECT_EQ(picture->GetHeight(), expected.height);
        if (expected.ground == Ground::kEdgeToEdge)
            continue;
        // w and h are the last column and row index, not the size.
        const int w = picture->GetWidth() - 1, h = picture->GetHeight() - 1;
        const unsigned cornerAlpha = expected.ground == Ground::kOpaque ? 0xFFu : 0u;
        for (auto [x, y] : {std::pair{0, 0}, {w, 0}, {0, h}, {w, h}})
            EXPECT_EQ(Alpha(picture->GetPixel(x, y)), cornerAlpha) << "corner " << x << ',' << y;
    }
}

// A picture filed under another type is not found: the code asks by type.
TEST(ShellArtwork, PicturesAreFiledUnderTheTypeTheCodeAsksFor)
{
    // 306 is an icon, 233 a bitmap and 297 a PNG. Asking for any of them under another type finds
    // nothing.
    EXPECT_EQ(LoadPngResource(306, kResourceTypePng), nullptr);
    EXPECT_EQ(LoadPngResource(233, kResourceTypePng), nullptr);
    EXPECT_EQ(LoadPngResource(297, kResourceTypeIcon), nullptr);
}

struct ToolbarStrip {
    UINT toolbar;
    UINT strip;
    int size;
};

// Toolbars 303 to 305 go with strips 297 to 299, and 300 to 302 with 238 to 240, at 16, 20 and 24
// pixels.
const ToolbarStrip kToolbarStrips[] = {
    {303, 297, 16}, {304, 298, 20}, {305, 299, 24}, {300, 238, 16}, {301, 239, 20}, {302, 240, 24},
};

// Ids that hold a place in the command strips without a command of this
// program behind them; their images may be empty.
bool IsPlaceHolder(UINT id) { return id == 0 || id == 25009 || id == 25010; }

// A strip is as wide as one image per command. The 25 commands of toolbar 303 at 16 pixels give
// 400, matching strip 297, and the 3 commands of toolbar 300 give 48, matching strip 238. Every
// real command's image must cover more than size*size/8 pixels, which is 32 of 256 at size 16.
TEST(ShellArtwork, ToolbarsNameOneCommandForEachImageOfTheirStrip)
{
    for (const ToolbarStrip& pair : kToolbarStrips) {
        SCOPED_TRACE(testing::Message() << "toolbar " << pair.toolbar);
        CToolbarResource toolbar;
        ASSERT_TRUE(LoadToolbarResource(pair.toolbar, &toolbar));
        std::unique_ptr<CBitmap32> strip = Load(pair.strip);
        ASSERT_NE(strip, nullptr);
        EXPECT_EQ(toolbar.imageWidth, pair.size);
        EXPECT_EQ(toolbar.imageHeight, pair.size);
        EXPECT_EQ(strip->GetHeight(), toolbar.imageHeight);
        ASSERT_EQ(strip->GetWidth(), toolbar.imageWidth * static_cast<int>(toolbar.commandIds.size()));
        for (size_t k = 0; k < toolbar.commandIds.size(); ++k) {
            if (IsPlaceHolder(toolbar.commandIds[k]))
                continue;
            EXPECT_GT(CoveredPixels(*strip, static_cast<int>(k), pair.size), pair.size * pair.size / 8)
                << "image " << k << " for command " << toolbar.commandIds[k] << " is (nearly) empty";
        }
    }
}

TEST(ShellArtwork, CommandStripsListTheCommandsInTheirOrder)
{
    // Image k of a strip belongs to command k of this list, so reordering the list without the
    // strips mismatches every picture that follows. The 25 entries match the 400-pixel strip at 16
    // pixels.
    const std::vector<UINT> commands = {0,     25020, 25006, 25011, 25012, 25013, 25014, 25015, 25007,
                                        25009, 25010, 25008, 25016, 25017, 25018, 25020, 25021, 25019,
                                        25022, 25023, 25030, 25033, 25080, 25081, 25082};
    for (UINT id : {303u, 304u, 305u}) {
        CToolbarResource toolbar;
        ASSERT_TRUE(LoadToolbarResource(id, &toolbar));
        EXPECT_EQ(toolbar.commandIds, commands) << "toolbar " << id;
    }
    for (UINT id : {300u, 301u, 302u}) {
        CToolbarResource toolbar;
        ASSERT_TRUE(LoadToolbarResource(id, &toolbar));
        EXPECT_EQ(toolbar.commandIds, (std::vector<UINT>{32863, 32861, 32862})) << "toolbar " << id;
    }
}

// Each image stays inside its own square: the outermost columns of every
// image are clear, so slicing at the wrong place shows up.
TEST(ShellArtwork, StripImagesKeepInsideTheirSquares)
{
    const std::pair<UINT, std::string_view> strips[] = {
        {297, kResourceTypePng},    {298, kResourceTypePng},    {299, kResourceTypePng},
        {238, kResourceTypePng},    {239, kResourceTypePng},    {240, kResourceTypePng},
        {322, kResourceTypePng},    {323, kResourceTypePng},    {324, kResourceTypePng},
        {325, kResourceTypePng},    {326, kResourceTypePng},    {327, kResourceTypePng},
        {328, kResourceTypePng},    {329, kResourceTypePng},    {330, kResourceTypePng},
        {233, kResourceTypeBitmap}, {234, kResourceTypeBitmap}, {235, kResourceTypeBitmap},
    };
    // Images are square, so the strip's height gives the step. For strip 297 that is 25 images of
    // 16 pixels, and columns 0 and 15, then 16 and 31, and so on must have alpha below 48.
    for (auto [id, type] : strips) {
        std::unique_ptr<CBitmap32> strip = Load(id, type);
        ASSERT_NE(strip, nullptr);
        const int size = strip->GetHeight();
        for (int left = 0; left < strip->GetWidth(); left += size) {
            for (int y = 0; y < size; ++y) {
                EXPECT_LT(Alpha(strip->GetPixel(left, y)), 48u) << id << " image " << left / size << " row " << y;
                EXPECT_LT(Alpha(strip->GetPixel(left + size - 1, y)), 48u)
                    << id << " image " << left / size << " row " << y;
            }
        }
    }
}

// A command looks the same in the widget's menus, the thumbnail buttons and
// the menus' command images.
TEST(ShellArtwork, ACommandHasOnePictureAtEachSize)
{
    // One strip and the commands its images show, in order from the left.
    struct Uses {
        UINT strip;
        std::string_view type;
        std::vector<UINT> commands;
    };
    // Index s selects 16, 20 or 24 pixels. Toolbar s names commands in the order of strip s, whose
    // images serve as the reference pictures.
    const UINT commandToolbars[3] = {303, 304, 305}, commandStrips[3] = {297, 298, 299};
    const std::vector<Uses> bySize[3] = {
        {{322, kResourceTypePng, {25006, 25019, 25021}},
         {325, kResourceTypePng, {25011, 25013, 25014, 25015}},
         {328, kResourceTypePng, {25012, 25013, 25014, 25015}},
         {233, kResourceTypeBitmap, {25006, 25011, 25012, 25013, 25014, 25015, 25016, 25017}}},
        {{323, kResourceTypePng, {25006, 25019, 25021}},
         {326, kResourceTypePng, {25011, 25013, 25014, 25015}},
         {329, kResourceTypePng, {25012, 25013, 25014, 25015}},
         {234, kResourceTypeBitmap, {25006, 25011, 25012, 25013, 25014, 25015, 25016, 25017}}},
        {{324, kResourceTypePng, {25006, 25019, 25021}},
         {327, kResourceTypePng, {25011, 25013, 25014, 25015}},
         {330, kResourceTypePng, {25012, 25013, 25014, 25015}},
         {235, kResourceTypeBitmap, {25006, 25011, 25012, 25013, 25014, 25015, 25016, 25017}}},
    };
    for (int s = 0; s < 3; ++s) {
        CToolbarResource toolbar;
        ASSERT_TRUE(LoadToolbarResource(commandToolbars[s], &toolbar));
        std::unique_ptr<CBitmap32> images = Load(commandStrips[s]);
        ASSERT_NE(images, nullptr);
        const int size = toolbar.imageWidth;
        for (const Uses& uses : bySize[s]) {
            std::unique_ptr<CBitmap32> strip = Load(uses.strip, uses.type);
            ASSERT_NE(strip, nullptr);
            // For example, bitmap 233 holds 8 commands at 16 pixels, so it must be 128 wide, as
            // the size table also expects.
            ASSERT_EQ(strip->GetWidth(), size * static_cast<int>(uses.commands.size())) << uses.strip;
            for (size_t k = 0; k < uses.commands.size(); ++k) {
                // The command's position in the toolbar list is the index of its reference image.
                // std::find takes the first occurrence.
                const auto at = std::find(toolbar.commandIds.begin(), toolbar.commandIds.end(), uses.commands[k]);
                ASSERT_NE(at, toolbar.commandIds.end()) << uses.commands[k];
                EXPECT_TRUE(SameImage(*strip, static_cast<int>(k), *images,
                                      static_cast<int>(at - toolbar.commandIds.begin()), size))
                    << "strip " << uses.strip << " image " << k << " is not the picture of " << uses.commands[k];
            }
        }
    }
}

// The jump list names icons by their position among the icon resources in
// id order, the application icon first: 129 to 141 must be positions 1 to 13.
TEST(ShellArtwork, JumpListIconsHoldTheirPositions)
{
    // Collects every icon id from the resource table and sorts it. Position 0 must hold 128 and
    // positions 1 to 13 must hold 129 to 141. Icons with higher ids, such as 294, sort after them
    // and do not disturb these positions.
    std::vector<UINT> icons;
    for (const ResourceEntry& entry : GetResourceTable()) {
        if (kResourceTypeIcon == entry.type)
            icons.push_back(entry.id);
    }
    std::sort(icons.begin(), icons.end());
    ASSERT_GE(icons.size(), 14u);
    for (UINT position = 0; position <= 13; ++position)
        EXPECT_EQ(icons[position], 128 + position) << "position " << position;
}

// The sound meter shows the bottom part of the level strip: eight segments
// three rows high standing on the bottom edge, one clear row above each,
// red and orange at the top and dark slate grey below.
TEST(ShellArtwork, LevelStripHasItsSegments)
{
    std::unique_ptr<CBitmap32> strip = Load(272);
    ASSERT_NE(strip, nullptr);
    ASSERT_EQ(strip->GetHeight(), 32);
    // Rows 0, 4, up to 28 are clear and every other row is opaque. This gives eight segments: rows
    // 1 to 3, 5 to 7, up to 29 to 31.
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 16; ++x)
            EXPECT_EQ(Alpha(strip->GetPixel(x, y)), y % 4 == 0 ? 0u : 0xFFu) << x << ',' << y;
    }
    auto rgb = [&](int y) {
        const std::uint32_t p = strip->GetPixel(8, y);
        // Red is in bits 16 to 23, green in 8 to 15, blue in 0 to 7.
        return std::array<unsigned, 3>{(p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF};
    };
    // Row 2 lies in the top segment and row 6 in the second. The loop below samples rows 10, 14,
    // up to 30, one row in each of the six lower segments.
    const auto top = rgb(2), second = rgb(6);
    EXPECT_GT(top[0], 200u);
    EXPECT_LT(top[1], 80u);
    EXPECT_GT(second[0], 200u);
    EXPECT_GT(second[1], 100u);
    EXPECT_LT(second[2], 60u);
    for (int y = 10; y < 32; y += 4)
        EXPECT_EQ(rgb(y), (std::array<unsigned, 3>{47, 79, 79})) << "segment at row " << y;
}

// Returns the whole file as bytes, or an empty string when it cannot be opened.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The desktop entry is named after the program's desktop id, which the
// program also gives its windows, and names the themed icon that is
// installed at every size.
TEST(ShellArtwork, DesktopEntryMatchesTheProgramsIdAndIcons)
{
    // The desktop id is used both as the entry's file name and as the StartupWMClass that must
    // match the windows.
    const std::string desktopId = FormatAppUserModelId("Vantyra", kBuildBitness).ToStdString();
    const std::string entry =
        ReadText(std::string(VANTYRA_SOURCE_DIR) + "/resources/desktop/" + desktopId + ".desktop");
    ASSERT_FALSE(entry.empty()) << "no desktop entry named " << desktopId;
    std::map<std::string, std::string> main;
    std::string group;
    size_t start = 0;
    // A minimal reader: a line starting with '[' sets the current group, and only key=value lines
    // inside [Desktop Entry] are kept. The value is everything after the first '=', and a later
    // duplicate key overwrites an earlier one.
    while (start < entry.size()) {
        size_t end = entry.find('\n', start);
        if (end == std::string::npos)
            end = entry.size();
        const std::string line = entry.substr(start, end - start);
        // For a last line without a newline, end is the text's size, so start passes the end and
        // the loop stops.
        start = end + 1;
        if (!line.empty() && line[0] == '[')
            group = line;
        else if (const size_t eq = line.find('='); group == "[Desktop Entry]" && eq != std::string::npos)
            main[line.substr(0, eq)] = line.substr(eq + 1);
    }
    EXPECT_EQ(main["Type"], "Application");
    EXPECT_EQ(main["Exec"], "vantyra");
    EXPECT_EQ(main["StartupWMClass"], desktopId);
    ASSERT_FALSE(main["Icon"].empty());
    // Each themed size must exist as a square PNG of exactly that size with a clear top-left
    // corner.
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const std::string path = std::string(VANTYRA_SOURCE_DIR) + "/resources/icons/hicolor/" +
                                 std::to_string(size) + "x" + std::to_string(size) + "/apps/" + main["Icon"] + ".png";
        const std::string png = ReadText(path);
        CBitmap32 icon = Common::DecodePng(reinterpret_cast<const BYTE*>(png.data()), png.size());
        ASSERT_FALSE(icon.IsEmpty()) << path;
        EXPECT_EQ(icon.GetWidth(), size) << path;
        EXPECT_EQ(icon.GetHeight(), size) << path;
        EXPECT_EQ(Alpha(icon.GetPixel(0, 0)), 0u) << path;
    }
}

}  // namespace
