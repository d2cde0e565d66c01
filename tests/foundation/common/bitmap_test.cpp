/*
 * Checks Crc32 against zlib, and checks CGDib as it takes pixels from a CBitmap32 (whole or in
 * part), applies a colour key and reads and writes its archive form. Pictures are written through
 * a CArchive into a CMemFile and read back. Helpers build the current form (tag 3, schema 1, a
 * length, then PNG bytes) and the older bitmap form byte by byte, so the tests can feed exact and
 * damaged input. A damaged blob must either raise CArchiveException or be read to the stream's
 * end, and in both cases no picture is left.
 */
#include "foundation/common/bitmap.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <functional>
#include <random>
#include <string>

#include "foundation/common/crc32.h"
#include "foundation/common/foundation_startup.h"
#include "platform/messages/message_layer_startup.h"
#include "tests/support/startup_environment.h"

using Common::CBitmap32;
using Common::CGDib;

VANTYRA_TEST_STARTUP(CMessageLayerStartup, CFoundationStartup);

namespace {

// The standard check value for "123456789" comes first, then zero for empty input. Random buffers
// from 1 to 100000 bytes follow, drawn from a fixed seed so that any failure repeats, each
// compared with zlib's crc32.
TEST(Crc32Test, MatchesZlib)
{
    EXPECT_EQ(Crc32("123456789", 9), 0xCBF43926u);
    EXPECT_EQ(Crc32("", 0), 0u);
    // A negative length counts as nothing to hash and gives 0.
    EXPECT_EQ(Crc32("abc", -1), 0u);
    std::mt19937 random(7);
    for (int length : {1, 2, 3, 255, 256, 4097, 100000}) {
        std::vector<BYTE> bytes(static_cast<size_t>(length));
        for (BYTE& b : bytes)
            b = static_cast<BYTE>(random());
        EXPECT_EQ(Crc32(bytes.data(), length), crc32(0, bytes.data(), static_cast<uInt>(length))) << length;
    }
}

// A picture whose pixels differ by position: x*37 shifted to red, y*53 to green and (x+y)*11 to
// blue. Large products carry into the next byte before the mask clears alpha. For example, (1,2)
// gives 0x00256A21, and (0,0) is black.
CBitmap32 Pattern(int width, int height)
{
    CBitmap32 bitmap(width, height, CBitmap32::Format::Rgb32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bitmap.SetPixel(x, y, static_cast<std::uint32_t>((x * 37) << 16 | (y * 53) << 8 | ((x + y) * 11 & 0xFF)) & 0x00FFFFFFu);
    return bitmap;
}

TEST(CGDibTest, TakesBitmapsAndAppliesAColorKey)
{
    CBitmap32 source(3, 2, CBitmap32::Format::Rgb32);
    const std::uint32_t magenta = 0x00FF00FF, white = 0x00FFFFFF;
    for (int i = 0; i < 6; ++i)
        source.SetPixel(i % 3, i / 3, i % 2 ? magenta : white);

    CGDib dib;
    ASSERT_TRUE(dib.SetFromHBITMAP(&source));
    EXPECT_EQ(dib.GetImage().GetFormat(), CBitmap32::Format::Argb32);
    // The Rgb32 source is copied as Argb32 with alpha forced to 0xFF, so white reads 0xFFFFFFFF.
    EXPECT_EQ(dib.GetImage().GetPixel(0, 0), 0xFFFFFFFFu);  // opaque copy
    // Keying magenta drops those pixels to alpha 0 but keeps their colour bits (0x00FF00FF); the
    // white ones stay opaque.
    ASSERT_TRUE(dib.ApplyColorKey(RGB(255, 0, 255)));
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(dib.GetImage().GetPixel(i % 3, i / 3), i % 2 ? magenta : (0xFF000000u | white)) << i;

    // Part of a bitmap; a rectangle outside it keeps the old picture.
    CBitmap32 pattern = Pattern(10, 8);
    // The rectangle {2,3,6,8} gives a 4 x 5 picture, and its pixel (1,2) is the source's (3,5)
    // made opaque.
    ASSERT_TRUE(dib.SetFromHBITMAPRect(&pattern, RECT{2, 3, 6, 8}));
    EXPECT_EQ(dib.GetImage().GetWidth(), 4);
    EXPECT_EQ(dib.GetImage().GetHeight(), 5);
    EXPECT_EQ(dib.GetImage().GetPixel(1, 2), pattern.GetPixel(3, 5) | 0xFF000000u);
    // The bad rectangles in turn: right edge 11 past a width of 10, a negative left, zero width,
    // and right and bottom before left and top.
    for (RECT bad : {RECT{0, 0, 11, 8}, RECT{-1, 0, 4, 4}, RECT{4, 4, 4, 6}, RECT{5, 5, 2, 2}})
        EXPECT_FALSE(dib.SetFromHBITMAPRect(&pattern, bad));
    // The refused rectangles left the earlier 4 x 5 picture in place.
    EXPECT_EQ(dib.GetImage().GetWidth(), 4);

    // The whole of a bitmap clears first: with nothing to take, no picture stays.
    EXPECT_FALSE(dib.SetFromHBITMAP(nullptr));
    EXPECT_FALSE(dib.HasImage());
    ASSERT_TRUE(dib.SetFromHBITMAP(&pattern));
    CBitmap32 none;
    // A default-constructed bitmap is refused too, and the picture taken just before is dropped.
    EXPECT_FALSE(dib.SetFromHBITMAP(&none));
    EXPECT_FALSE(dib.HasImage());

    // With no picture, both conversion and keying return FALSE.
    dib.Clear();
    EXPECT_FALSE(dib.ConvertTo32bppARGB());
    EXPECT_FALSE(dib.ApplyColorKey(RGB(0, 0, 0)));
}

// Runs write against a storing archive over a memory file and returns the bytes. Close comes
// before Detach so that everything the archive wrote is in the file when its bytes are taken.
std::vector<BYTE> Store(const std::function<void(CArchive&)>& write)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        write(ar);
        ar.Close();
    }
    return file.Detach();
}

// Reads one picture's fields from the bytes; the picture and whether the
// stream ended exactly after it.
void LoadDib(std::vector<BYTE> bytes, CGDib* dib, bool* atEnd = nullptr)
{
    CMemFile file;
    file.Attach(std::move(bytes));
    CArchive ar(&file, CArchive::load);
    dib->Serialize(ar);
    if (atEnd)
        *atEnd = ar.GetRemainingLength() == 0;
}

// Low byte first; for example, PutLE16 of 3 gives 03 00, the form tag as CurrentForm writes it.
void PutLE32(std::vector<BYTE>& out, DWORD v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<BYTE>(v >> (8 * i)));
}

void PutLE16(std::vector<BYTE>& out, WORD v)
{
    out.push_back(static_cast<BYTE>(v));
    out.push_back(static_cast<BYTE>(v >> 8));
}

TEST(CGDibTest, ArchiveRoundTripThroughPng)
{
    CBitmap32 pattern = Pattern(17, 9);
    auto dib = std::make_unique<CGDib>();
    ASSERT_TRUE(dib->SetFromHBITMAP(&pattern));
    CGDib empty;

    std::vector<BYTE> bytes = Store([&](CArchive& ar) {
        ar.WriteObject(dib.get());
        ar.WriteObject(&empty);
    });
    // New class tag, schema 1, name "CGDib"; then form 3, schema 1, the PNG's length and the PNG.
    std::vector<BYTE> head = {0xFF, 0xFF, 0x01, 0x00, 0x05, 0x00, 'C', 'G', 'D', 'i', 'b', 0x03, 0x00, 0x01, 0x00, 0x00, 0x00};
    ASSERT_GT(bytes.size(), head.size() + 12);
    EXPECT_EQ(std::vector<BYTE>(bytes.begin(), bytes.begin() + head.size()), head);
    // The PNG's length sits at offsets 17 to 20, low byte first, and the PNG signature starts
    // right after it at 21.
    DWORD length = bytes[17] | bytes[18] << 8 | bytes[19] << 16 | static_cast<DWORD>(bytes[20]) << 24;
    EXPECT_EQ(std::vector<BYTE>(bytes.begin() + 21, bytes.begin() + 25), (std::vector<BYTE>{0x89, 'P', 'N', 'G'}));
    // The empty picture: a reference to the class, form 3, schema 1, length 0.
    std::vector<BYTE> tail = {0x01, 0x80, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    // Total size: 21 bytes of head and length, the PNG, and the 12-byte tail, so nothing else lies
    // between the two objects.
    ASSERT_EQ(bytes.size(), 21 + length + tail.size());
    EXPECT_EQ(std::vector<BYTE>(bytes.end() - tail.size(), bytes.end()), tail);

    CMemFile file;
    file.Attach(bytes);
    CArchive ar(&file, CArchive::load);
    std::unique_ptr<CGDib> first(static_cast<CGDib*>(ar.ReadObject(RUNTIME_CLASS(CGDib))));
    std::unique_ptr<CGDib> second(static_cast<CGDib*>(ar.ReadObject(RUNTIME_CLASS(CGDib))));
    ASSERT_TRUE(first && first->HasImage());
    // The empty picture comes back empty from its stored length of 0.
    EXPECT_FALSE(second->HasImage());
    const CBitmap32& image = first->GetImage();
    ASSERT_EQ(image.GetWidth(), 17);
    ASSERT_EQ(image.GetHeight(), 9);
    EXPECT_EQ(image.GetFormat(), CBitmap32::Format::Argb32);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 17; ++x)
            ASSERT_EQ(image.GetPixel(x, y), pattern.GetPixel(x, y) | 0xFF000000u) << x << "," << y;
}

TEST(CGDibTest, ColorKeyedPictureKeepsItsTransparency)
{
    CBitmap32 pattern = Pattern(8, 8);
    CGDib dib;
    ASSERT_TRUE(dib.SetFromHBITMAP(&pattern));
    ASSERT_TRUE(dib.ApplyColorKey(RGB(0, 0, 0)));  // the pattern's 0,0 pixel is black
    std::vector<BYTE> bytes = Store([&](CArchive& ar) { dib.Serialize(ar); });
    CGDib back;
    // Each keyed pixel must come back with alpha 0 and its colour bits intact, matching the stored
    // picture pixel for pixel.
    LoadDib(bytes, &back);
    ASSERT_TRUE(back.HasImage());
    // The keyed pixels keep their colour under alpha 0.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(back.GetImage().GetPixel(x, y), dib.GetImage().GetPixel(x, y)) << x << "," << y;
}

// A blob in the current form around the given image bytes.
std::vector<BYTE> CurrentForm(const std::vector<BYTE>& image, DWORD declaredLength);

TEST(CGDibTest, StraightAlphaSurvivesTheArchiveUnchanged)
{
    // Semi-transparent colours (premultiplying would round them) and colours
    // under full transparency (premultiplying would lose them).
    const std::uint32_t pixels[] = {
        0x01C80000, 0x00123456, 0x80FF8040, 0xFE010203, 0x7F00FF00,
        0x02FFFFFF, 0x00000000, 0xFFFFFFFF, 0x40804020, 0x00FF00FF,
    };
    CBitmap32 source(5, 2, CBitmap32::Format::Argb32);
    for (int i = 0; i < 10; ++i)
        source.SetPixel(i % 5, i / 5, pixels[i]);
    // These PNG bytes stand in for a stored blob, wrapped in the current form below.
    const std::vector<BYTE> png = Common::EncodePng(source);
    ASSERT_FALSE(png.empty());

    // Read from a stored blob, written again, read again: the same pixels each time.
    CGDib first;
    // first reads the hand-built blob, and second reads what first writes back, so both the reader
    // and the writer must keep the ten values exactly.
    LoadDib(CurrentForm(png, static_cast<DWORD>(png.size())), &first);
    CGDib second;
    LoadDib(Store([&](CArchive& ar) { first.Serialize(ar); }), &second);
    for (const CGDib* dib : {&first, &second}) {
        ASSERT_TRUE(dib->HasImage());
        ASSERT_EQ(dib->GetImage().GetWidth(), 5);
        ASSERT_EQ(dib->GetImage().GetHeight(), 2);
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(dib->GetImage().GetPixel(i % 5, i / 5), pixels[i]) << std::hex << pixels[i];
    }
}

// A blob in the current form around the given image bytes.
std::vector<BYTE> CurrentForm(const std::vector<BYTE>& image, DWORD declaredLength)
{
    // A 2-byte tag of 3, a 4-byte schema of 1, then the declared length, 10 bytes ahead of the
    // image. Tests set that length apart from the real size to build damaged blobs. There is no
    // class header, as these bytes go straight to Serialize.
    std::vector<BYTE> out;
    PutLE16(out, 3);
    PutLE32(out, 1);
    PutLE32(out, declaredLength);
    out.insert(out.end(), image.begin(), image.end());
    return out;
}

// PNG bytes of the colour type and depth, written here row by row; `rows`
// holds the samples as the format lays them out.
std::vector<BYTE> WritePng(int width, int height, int colorType, int depth, bool interlaced,
                           const std::vector<std::vector<BYTE>>& rows, const std::vector<png_color>& palette = {},
                           const std::vector<BYTE>& paletteAlpha = {})
{
    std::vector<BYTE> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports a write error by jumping back here; the empty result then makes the test's
    // ASSERT_FALSE(png.empty()) fail.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    // The callback appends each block to out through the io pointer, so no file is involved.
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t length) {
            auto* bytes = static_cast<std::vector<BYTE>*>(png_get_io_ptr(p));
            bytes->insert(bytes->end(), data, data + length);
        },
        nullptr);
    png_set_IHDR(png, info, width, height, depth, colorType,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // A palette goes in a PLTE chunk, and its per-entry alpha in tRNS; entries past the alpha list
    // stay opaque.
    if (!palette.empty())
        png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    if (!paletteAlpha.empty())
        png_set_tRNS(png, info, paletteAlpha.data(), static_cast<int>(paletteAlpha.size()), nullptr);
    png_write_info(png, info);
    std::vector<png_bytep> pointers;
    for (const auto& row : rows)
        pointers.push_back(const_cast<png_bytep>(row.data()));
    // png_write_image runs the interlace passes itself, so the interlaced case passes plain rows
    // like the others.
    png_write_image(png, pointers.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

TEST(CGDibTest, ReadsEveryPngColourTypeAsStraightArgb)
{
    struct Case {
        const char* what;
        std::vector<BYTE> png;
        std::vector<std::uint32_t> expected;  // row by row
    } cases[] = {
        {"grey", WritePng(2, 1, PNG_COLOR_TYPE_GRAY, 8, false, {{0x00, 0x80}}), {0xFF000000, 0xFF808080}},
        {"grey with alpha", WritePng(2, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, {{0x40, 0x01, 0xC0, 0x00}}),
         {0x01404040, 0x00C0C0C0}},
        {"palette of 4 bits with transparency",
         WritePng(3, 1, PNG_COLOR_TYPE_PALETTE, 4, false, {{0x01, 0x20}},
                  {{10, 20, 30}, {200, 0, 0}, {0, 0, 250}}, {0x00, 0x7F}),
         {0x000A141E, 0x7FC80000, 0xFF0000FA}},
        {"16 bits a channel", WritePng(1, 1, PNG_COLOR_TYPE_RGB_ALPHA, 16, false, {{0x12, 0x34, 0xAB, 0xCD, 0xFF, 0xFF, 0x80, 0x00}}),
         {0x8012ABFF}},
        {"interlaced", WritePng(2, 2, PNG_COLOR_TYPE_RGB, 8, true, {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}}),
         {0xFF010203, 0xFF040506, 0xFF070809, 0xFF0A0B0C}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.png.empty());
        CGDib dib;
        LoadDib(CurrentForm(c.png, static_cast<DWORD>(c.png.size())), &dib);
        ASSERT_TRUE(dib.HasImage());
        const CBitmap32& image = dib.GetImage();
        // Width times height must match the expected count before the pixels are indexed row by
        // row.
        ASSERT_EQ(static_cast<size_t>(image.GetWidth() * image.GetHeight()), c.expected.size());
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(image.GetPixel(static_cast<int>(i) % image.GetWidth(), static_cast<int>(i) / image.GetWidth()),
                      c.expected[i])
                << i;
    }
}

TEST(CGDibTest, DamagedBlobsLeaveNoPictureOrRaise)
{
    CBitmap32 pattern = Pattern(20, 20);
    std::vector<BYTE> png = Common::EncodePng(pattern);
    ASSERT_GT(png.size(), 60u);
    std::vector<BYTE> hugePng = png;
    // Header chunk claiming 100000 x 100000 pixels.
    for (int at : {16, 20}) {
        // After the 8-byte signature and the chunk's length and type, the header's width is at
        // offset 16 and its height at 20, both big-endian; both are set to 0x000186A0.
        hugePng[at] = 0x00;
        hugePng[at + 1] = 0x01;
        hugePng[at + 2] = 0x86;
        hugePng[at + 3] = 0xA0;
    }
    std::vector<BYTE> truncatedPng(png.begin(), png.begin() + png.size() / 2);
    std::vector<BYTE> garbage(200, 0x5A);

    struct Case {
        const char* name;
        std::vector<BYTE> bytes;
        bool raises;
    } cases[] = {
        {"length beyond the data", CurrentForm(png, 0xFFFFFFF0u), true},
        {"length one more than the data", CurrentForm(png, static_cast<DWORD>(png.size() + 1)), true},
        {"cut after the form tag", {0x03, 0x00}, true},
        {"cut inside the tag", {0x03}, true},
        {"not an image", CurrentForm(garbage, 200), false},
        {"image cut short", CurrentForm(truncatedPng, static_cast<DWORD>(truncatedPng.size())), false},
        {"image too large", CurrentForm(hugePng, static_cast<DWORD>(hugePng.size())), false},
        {"bitmap-file form", {0x42, 0x4D}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGDib dib;
        // Each case starts with a picture, so the check shows that a failed read clears it rather
        // than finding none there.
        ASSERT_TRUE(dib.SetFromHBITMAP(&pattern));
        // Cases that raise declare a length or tag that runs past the bytes. The others must still
        // be read exactly to the stream's end.
        if (c.raises) {
            EXPECT_THROW(LoadDib(c.bytes, &dib), CArchiveException);
        } else {
            bool atEnd = false;
            EXPECT_NO_THROW(LoadDib(c.bytes, &dib, &atEnd));
            EXPECT_TRUE(atEnd);
        }
        EXPECT_FALSE(dib.HasImage());
    }
}

// The older, read-only form: a device-independent bitmap with a palette for
// 1, 4 and 8 bits per pixel, rows bottom up, padded to 4 bytes.
std::vector<BYTE> OldForm(DWORD width, DWORD height, DWORD bits, const std::vector<std::uint32_t>& palette,
                          const std::function<DWORD(DWORD x, DWORD y)>& value, LONG transparentIndex,
                          std::uint32_t transparentColor, bool selection)
{
    // A tag of 2, a zero DWORD, then width, height and bits per pixel; the damage tests rely on
    // width at offset 6, height at 10 and bits at 14.
    std::vector<BYTE> out;
    PutLE16(out, 2);
    PutLE32(out, 0);
    PutLE32(out, width);
    PutLE32(out, height);
    PutLE32(out, bits);
    // Only the transparent index (offset 296) and transparent colour (offset 300) are filled, low
    // byte first; the rest stays zero.
    std::vector<BYTE> info(352, 0);
    for (int i = 0; i < 4; ++i) {
        info[296 + i] = static_cast<BYTE>(static_cast<DWORD>(transparentIndex) >> (8 * i));
        info[300 + i] = static_cast<BYTE>(transparentColor >> (8 * i));
    }
    out.insert(out.end(), info.begin(), info.end());
    // A 40-byte header holding its size, width and height, with the remaining 28 bytes left zero,
    // followed by one DWORD per palette entry.
    PutLE32(out, 40);
    PutLE32(out, width);
    PutLE32(out, height);
    for (int i = 0; i < 28; ++i)
        out.push_back(0);
    for (std::uint32_t entry : palette)
        PutLE32(out, entry);
    // Rows are padded to 4 bytes. For width 11: 4 bytes at 1 bit, 8 at 4 bits, 36 at 24 bits.
    DWORD stride = ((width * bits + 31) / 32) * 4;
    for (DWORD row = 0; row < height; ++row) {
        // Rows are written bottom up, so the first row in the stream is y = height - 1.
        DWORD y = height - 1 - row;
        std::vector<BYTE> line(stride, 0);
        for (DWORD x = 0; x < width; ++x) {
            DWORD v = value(x, y);
            if (bits == 24) {
                line[3 * x] = static_cast<BYTE>(v);
                line[3 * x + 1] = static_cast<BYTE>(v >> 8);
                line[3 * x + 2] = static_cast<BYTE>(v >> 16);
            } else if (bits == 8) {
                line[x] = static_cast<BYTE>(v);
            } else if (bits == 4) {
                // At 4 bits the even x takes the high nibble; at 1 bit, x = 0 takes bit 7.
                line[x / 2] |= static_cast<BYTE>(v << (x % 2 ? 0 : 4));
            } else {
                line[x / 8] |= static_cast<BYTE>(v << (7 - x % 8));
            }
        }
        out.insert(out.end(), line.begin(), line.end());
    }
    // A flag, then width*height filler bytes when it is set, then a closing zero DWORD; the reader
    // must skip the filler to end exactly.
    PutLE32(out, selection ? 1 : 0);
    if (selection)
        out.insert(out.end(), static_cast<size_t>(width) * height, 0x77);
    PutLE32(out, 0);
    return out;
}

TEST(CGDibTest, ReadsTheOlderForm)
{
    struct Case {
        DWORD bits;
        size_t colors;
    } cases[] = {{1, 2}, {4, 16}, {8, 256}, {24, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        std::vector<std::uint32_t> palette(c.colors);
        for (size_t i = 0; i < c.colors; ++i)
            palette[i] = static_cast<std::uint32_t>(i * 0x010203u + 0x102030u) & 0x00FFFFFFu;
        const DWORD width = 11, height = 5;
        DWORD mod = c.bits == 24 ? 0 : static_cast<DWORD>(c.colors);
        auto value = [&](DWORD x, DWORD y) {
            return mod ? (x + 3 * y) % mod : ((x * 40) << 16 | (y * 50) << 8 | (x + y));
        };
        // Transparent: palette entry 1, or the colour of pixel (1, 0) for 24 bits.
        std::uint32_t key = c.bits == 24 ? value(1, 0) : palette[1];
        // Index 1 and the colour of pixel (1,0) go in as transparent. Only the 8-bit case carries
        // the 55 selection bytes.
        std::vector<BYTE> bytes = OldForm(width, height, c.bits, palette, value, 1, value(1, 0), c.bits == 8);
        CGDib dib;
        bool atEnd = false;
        ASSERT_NO_THROW(LoadDib(bytes, &dib, &atEnd));
        EXPECT_TRUE(atEnd);
        ASSERT_TRUE(dib.HasImage());
        ASSERT_EQ(dib.GetImage().GetWidth(), 11);
        ASSERT_EQ(dib.GetImage().GetHeight(), 5);
        for (DWORD y = 0; y < height; ++y)
            for (DWORD x = 0; x < width; ++x) {
                std::uint32_t rgb = mod ? palette[value(x, y)] : value(x, y);
                // Any pixel whose colour equals the key expects alpha 0, and every other pixel
                // expects 0xFF.
                std::uint32_t alpha = rgb == key ? 0 : 0xFF000000u;
                ASSERT_EQ(dib.GetImage().GetPixel(static_cast<int>(x), static_cast<int>(y)), rgb | alpha) << x << "," << y;
            }
    }

    // A palette index beyond the palette keys black.
    std::vector<std::uint32_t> two = {0x000000, 0xFFFFFF};
    CGDib dib;
    // Eight 1-bit pixels alternate between entries 0 and 1 in one row padded to 4 bytes. The
    // transparent index, 5, is past both entries.
    LoadDib(OldForm(8, 1, 1, two, [](DWORD x, DWORD) { return x % 2; }, 5, 0, false), &dib);
    ASSERT_TRUE(dib.HasImage());
    EXPECT_EQ(dib.GetImage().GetPixel(0, 0), 0x00000000u);
    EXPECT_EQ(dib.GetImage().GetPixel(1, 0), 0xFFFFFFFFu);
}

TEST(CGDibTest, DamagedOlderFormRaisesOrLeavesNoPicture)
{
    std::vector<std::uint32_t> palette(256, 0x123456);
    std::vector<BYTE> good = OldForm(4, 4, 8, palette, [](DWORD, DWORD) { return 0; }, -1, 0, false);

    // The low two bytes of width and height become FF, and bits becomes 24: about 12 GB of rows
    // that the stream lacks.
    std::vector<BYTE> lyingSize = good;  // 65535 x 65535 at 24 bits: far more than the stream holds
    for (int at : {6, 10}) {
        lyingSize[at] = 0xFF;
        lyingSize[at + 1] = 0xFF;
    }
    lyingSize[14] = 24;
    std::vector<BYTE> hugeWidth = good;  // 0xFFFFFFFF wide
    for (int i = 0; i < 4; ++i)
        hugeWidth[6 + i] = 0xFF;
    // cut drops the 8 trailing bytes and 12 of the 16 pixel bytes. noFlags drops only the flag and
    // the closing DWORD.
    std::vector<BYTE> cut(good.begin(), good.end() - 20);
    std::vector<BYTE> noFlags(good.begin(), good.end() - 8);
    // 2863311530 x 2^31 at 24 bits: rows of 2^33 bytes, a block of 2^64 + 40
    // bytes, which 64-bit arithmetic would wrap to the 40 bytes that follow.
    std::vector<BYTE> wrapping;
    PutLE16(wrapping, 2);
    for (DWORD v : {0u, 2863311530u, 0x80000000u, 24u})
        PutLE32(wrapping, v);
    std::vector<BYTE> info(352, 0xFF);  // no transparent index
    wrapping.insert(wrapping.end(), info.begin(), info.end());
    wrapping.insert(wrapping.end(), 40, 0);
    PutLE32(wrapping, 0);
    PutLE32(wrapping, 0);

    // Every one must raise and leave no picture.
    for (const auto& bytes : {lyingSize, hugeWidth, cut, noFlags, wrapping}) {
        CGDib dib;
        EXPECT_THROW(LoadDib(bytes, &dib), CArchiveException);
        EXPECT_FALSE(dib.HasImage());
    }

    // A size beyond what a picture may have, with the data really there: skipped, no picture.
    std::vector<BYTE> wide = OldForm(40000, 1, 1, {0, 0xFFFFFF}, [](DWORD, DWORD) { return 1; }, -1, 0, false);
    // At 1 bit a single row of 40000 pixels takes (40000+31)/32*4 = 5000 bytes, and all of them
    // are present. The reader must skip them to end exactly while refusing the size.
    CGDib dib;
    bool atEnd = false;
    ASSERT_NO_THROW(LoadDib(wide, &dib, &atEnd));
    EXPECT_TRUE(atEnd);
    EXPECT_FALSE(dib.HasImage());
}

}  // namespace
