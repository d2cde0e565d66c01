// The highlight shapes and painter, checked on the pixels they draw at fixed
// clock values.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/common/bitmap.h"
#include "recording/highlight/highlight_images.h"
#include "recording/highlight/highlight_painter.h"
#include "recording/highlight/highlight_shape.h"

namespace {

constexpr int kSize = 128;
constexpr POINT kCentre{64, 64};

// A transparent picture the painter draws on, and a clock the test sets.
class Picture {
public:
    Picture() : m_pixels(kSize * kSize, 0) {}
    gfx::CCanvas Canvas() { return gfx::CCanvas(m_pixels.data(), kSize, kSize, kSize * 4, gfx::CCanvas::Surface::Alpha); }
    std::uint32_t At(int x, int y) const { return m_pixels[static_cast<size_t>(y) * kSize + x]; }
    int Alpha(int x, int y) const { return static_cast<int>(At(x, y) >> 24); }
    bool Empty() const
    {
        for (std::uint32_t p : m_pixels)
            if (p)
                return false;
        return true;
    }
    void Clear() { std::fill(m_pixels.begin(), m_pixels.end(), 0u); }
    // Saved for a look when VANTYRA_TEST_PICTURE_DIR names a folder.
    void SaveForLook(const std::string& name) const
    {
        const char* dir = std::getenv("VANTYRA_TEST_PICTURE_DIR");
        if (!dir)
            return;
        Common::CBitmap32 image(kSize, kSize, Common::CBitmap32::Format::Argb32);
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                std::uint32_t p = At(x, y), a = p >> 24;
                auto un = [a](std::uint32_t c) { return a ? std::min<std::uint32_t>(255, (c * 255 + a / 2) / a) : 0; };
                image.SetPixel(x, y, (a << 24) | (un((p >> 16) & 0xFF) << 16) | (un((p >> 8) & 0xFF) << 8) | un(p & 0xFF));
            }
        std::vector<BYTE> png = Common::EncodePng(image);
        std::ofstream(std::string(dir) + "/" + name + ".png", std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    }

private:
    std::vector<std::uint32_t> m_pixels;
};

struct FakeClock {
    DWORD now = 100000;
    HighlightClock Get()
    {
        return [this] { return now; };
    }
};

CHighlightSetting Setting(int shape, double speed, double opacity = 1.0, BOOL reverse = FALSE)
{
    CHighlightSetting s;
    s.brush = CHighlightBrush{1, 0, 0, opacity};
    s.shape = shape;
    s.scale = 1.0;
    s.speed = speed;
    s.reverse = reverse;
    return s;
}

void Draw(CHighlighPainter& painter, Picture& picture, POINT at = kCentre)
{
    gfx::CCanvas canvas = picture.Canvas();
    painter.Draw(canvas, at);
    EXPECT_EQ(canvas.GetLastStatus(), 0);
}

// The full size these tests run with: the desktop's metric decides it.
float FullSize() { return static_cast<float>(HighlightBaseSize(GetSmallIconWidth())); }

TEST(HighlightShapeTable, RowsFlagsAndLookUp)
{
    int rows = 0;
    while (HighlightShape[rows].name)
        ++rows;
    EXPECT_EQ(rows, 18);
    struct Case {
        int id;
        const wchar_t* name;
        std::uint64_t flags;
    } cases[] = {{0, L"None", 0x1F0007}, {22, L"Mouse Image", 0x30002}, {23, L"Mouse Image", 0x30004},
                 {15, L"Rings", 0x7},    {21, L"Arrow down", 0x7}};
    for (const Case& c : cases) {
        const HighlightShapeRow* row = FindHighlightShape(c.id);
        ASSERT_NE(row, nullptr) << c.id;
        EXPECT_STREQ(row->name, c.name);
        EXPECT_EQ(row->flags, c.flags);
    }
    for (int id : {5, 11, 12, 13, 14, 16, 24, -1})
        EXPECT_EQ(FindHighlightShape(id), nullptr) << id;
}

TEST(HighlightTiming, DurationAndBaseSize)
{
    EXPECT_EQ(HighlightDuration(0.0f), 1500u);
    EXPECT_EQ(HighlightDuration(0.5f), 850u);
    EXPECT_EQ(HighlightDuration(1.0f), 200u);
    struct Case {
        int iconWidth, size;
    } cases[] = {{16, 48}, {19, 48}, {20, 60}, {23, 60}, {24, 72}, {32, 72}};
    for (const Case& c : cases)
        EXPECT_EQ(HighlightBaseSize(c.iconWidth), c.size) << c.iconWidth;
}

// A circle at speed 0.5 (850 ms) through its run.
TEST(HighlightPainter, CircleGrowsFadesAndFinishes)
{
    FakeClock clock;
    CHighlightSetting setting = Setting(2, 0.5);
    CHighlighPainter painter(&setting, POINT{-1, -1}, clock.Get());
    ASSERT_TRUE(painter.m_bValid);
    ASSERT_EQ(painter.m_nDuration, 850u);
    const float radius = FullSize() / 2;
    Picture picture;

    // Half way: half the diameter, full alpha.
    clock.now += 425;
    Draw(painter, picture);
    picture.SaveForLook("circle_half");
    const int half = static_cast<int>(radius / 2);
    EXPECT_EQ(picture.Alpha(kCentre.x + half - 2, kCentre.y), 255);
    EXPECT_EQ(picture.Alpha(kCentre.x + half + 2, kCentre.y), 0);
    EXPECT_EQ(picture.At(kCentre.x, kCentre.y), 0xFFFF0000u);
    EXPECT_FALSE(painter.m_bFinished);

    // At p = 0.9 the alpha has fallen to 40 %.
    picture.Clear();
    clock.now += 765 - 425;
    Draw(painter, picture);
    EXPECT_NEAR(picture.Alpha(kCentre.x, kCentre.y), 102, 1);
    EXPECT_FALSE(painter.m_bFinished);

    // At p = 1: full size, alpha 0, finished.
    picture.Clear();
    clock.now += 850 - 765;
    Draw(painter, picture);
    EXPECT_TRUE(picture.Empty());
    EXPECT_TRUE(painter.m_bFinished);

    // Past the end nothing is drawn at all.
    clock.now += 1;
    Draw(painter, picture);
    EXPECT_TRUE(picture.Empty());
    EXPECT_TRUE(painter.m_bFinished);
}

TEST(HighlightPainter, StillMarkStaysFullAndNeverFinishes)
{
    FakeClock clock;
    CHighlightSetting setting = Setting(2, 0.0, 0.5);
    CHighlighPainter painter(&setting, POINT{-1, -1}, clock.Get());
    const int radius = static_cast<int>(FullSize() / 2);
    for (DWORD step : {0u, 1000u, 100000u}) {
        clock.now += step;
        Picture picture;
        Draw(painter, picture);
        EXPECT_NEAR(picture.Alpha(kCentre.x, kCentre.y), 128, 1) << step;
        EXPECT_NEAR(picture.Alpha(kCentre.x + radius - 2, kCentre.y), 128, 1) << step;
        EXPECT_EQ(picture.Alpha(kCentre.x + radius + 2, kCentre.y), 0) << step;
        EXPECT_FALSE(painter.m_bFinished);
    }
}

TEST(HighlightPainter, ReverseShrinksFromFullSizeToNothing)
{
    FakeClock clock;
    CHighlightSetting setting = Setting(4, 0.5, 1.0, TRUE);
    CHighlighPainter painter(&setting, POINT{-1, -1}, clock.Get());
    const int half = static_cast<int>(FullSize() / 2);
    Picture first;
    Draw(painter, first);
    EXPECT_EQ(first.Alpha(kCentre.x + half - 1, kCentre.y + half - 1), 255);  // a full-size square
    clock.now += 425;
    Picture middle;
    Draw(painter, middle);
    EXPECT_EQ(middle.Alpha(kCentre.x + half / 2 - 1, kCentre.y), 255);
    EXPECT_EQ(middle.Alpha(kCentre.x + half / 2 + 1, kCentre.y), 0);
    clock.now += 425;
    Picture last;
    Draw(painter, last);
    EXPECT_TRUE(last.Empty());
    EXPECT_TRUE(painter.m_bFinished);
}

// Rings of a 48-pixel mark: pen 4, rings of width 48, 32 and 16.
TEST(HighlightPainter, RingsAreConcentric)
{
    CHighlightSetting setting = Setting(15, 0.0);
    setting.scale = 48.0 / FullSize();
    CHighlighPainter painter(&setting);
    Picture picture;
    Draw(painter, picture);
    picture.SaveForLook("rings_48");
    for (int r : {22, 14, 6})  // on each ring's pen
        EXPECT_EQ(picture.Alpha(kCentre.x + r, kCentre.y), 255) << r;
    for (int r : {19, 11, 3, 27})  // between the rings, inside the smallest, outside
        EXPECT_EQ(picture.Alpha(kCentre.x + r, kCentre.y), 0) << r;
}

// Triangles and arrows point at the centre with their body on the far side.
TEST(HighlightPainter, PointedShapesHaveTheirTipAtTheCentre)
{
    const int d = static_cast<int>(FullSize() / 3);
    struct Case {
        int shape;
        int bodyDx, bodyDy;  // a point inside the body, relative to the centre
    } cases[] = {{6, d, 0}, {7, -d, 0}, {8, 0, d}, {9, 0, -d}, {18, d, 0}, {19, -d, 0}, {20, 0, d}, {21, 0, -d}};
    for (const Case& c : cases) {
        CHighlightSetting setting = Setting(c.shape, 0.0);
        CHighlighPainter painter(&setting);
        Picture picture;
        Draw(painter, picture);
        EXPECT_EQ(picture.Alpha(kCentre.x + c.bodyDx, kCentre.y + c.bodyDy), 255) << c.shape;
        EXPECT_EQ(picture.Alpha(kCentre.x - c.bodyDx, kCentre.y - c.bodyDy), 0) << c.shape;
    }
}

TEST(HighlightPainter, NothingForNoneUnknownSettingAndZeroScale)
{
    CHighlightSetting none = Setting(0, 0.5);
    CHighlighPainter nonePainter(&none);
    CHighlighPainter unknown(nullptr);
    EXPECT_FALSE(unknown.m_bValid);
    CHighlightSetting zero = Setting(2, 0.0);
    zero.scale = 0;
    CHighlighPainter zeroPainter(&zero);
    for (CHighlighPainter* painter : {&nonePainter, &unknown, &zeroPainter}) {
        Picture picture;
        Draw(*painter, picture);
        EXPECT_TRUE(picture.Empty());
    }
}

// The left-button picture: opaque until half way, then fading; it lies
// below and left of the point with its box's top-right corner on it.
TEST(HighlightPainter, MousePictureFadesOverTheSecondHalf)
{
    ASSERT_TRUE(g_HighlightImages.Init());
    ASSERT_NE(g_HighlightImages.GetLeftButtonImage(), nullptr);
    ASSERT_NE(g_HighlightImages.GetRightButtonImage(), nullptr);
    EXPECT_EQ(g_HighlightImages.GetLeftButtonImage()->GetWidth(), 32);
    EXPECT_EQ(g_HighlightImages.GetLeftButtonImage()->GetHeight(), 48);

    FakeClock clock;
    CHighlightSetting setting = Setting(kHighlightShapeLeftMouseImage, 0.5);
    CHighlighPainter painter(&setting, POINT{-1, -1}, clock.Get());
    const POINT at{96, 16};
    const float size = FullSize();
    // The picture's middle: the box is size x size below and left of the
    // point; the 32 x 48 picture fills its height.
    const int mx = at.x - static_cast<int>(size / 2), my = at.y + static_cast<int>(size * 0.75f);
    auto maxAlpha = [](const Picture& p) {
        int a = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
                a = std::max(a, p.Alpha(x, y));
        return a;
    };
    Picture early;
    clock.now += 200;
    Draw(painter, early, at);
    early.SaveForLook("mouse_left");
    EXPECT_EQ(early.Alpha(mx, my), 255);
    EXPECT_EQ(early.Alpha(at.x + 4, at.y), 0);   // nothing right of the point
    EXPECT_EQ(early.Alpha(at.x - 4, at.y - 4), 0);  // nor above it
    EXPECT_EQ(maxAlpha(early), 255);
    Picture late;
    clock.now += 637 - 200;  // p = 0.75: half the opacity
    Draw(painter, late, at);
    EXPECT_NEAR(late.Alpha(mx, my), 128, 2);
    clock.now = clock.now - 637 + 850;
    Picture end;
    Draw(painter, end, at);
    EXPECT_TRUE(end.Empty());
    g_HighlightImages.Free();
    // Without the pictures the shape draws nothing.
    Picture none;
    CHighlighPainter again(&setting);
    Draw(again, none, at);
    EXPECT_TRUE(none.Empty());
}

// Every shape of the table once, for a look at them side by side.
TEST(HighlightPainter, CatalogueDrawsEveryShape)
{
    g_HighlightImages.Init();
    for (const HighlightShapeRow* row = HighlightShape; row->name; ++row) {
        CHighlightSetting setting = Setting(row->id, 0.0, 0.8);
        CHighlighPainter painter(&setting);
        Picture picture;
        Draw(painter, picture);
        picture.SaveForLook("shape_" + std::to_string(row->id));
        EXPECT_EQ(picture.Empty(), row->id == 0) << row->id;
    }
    g_HighlightImages.Free();
}

}  // namespace
