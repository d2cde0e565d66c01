#pragma once
// "Cursor File": a cursor file (.cur) whose picture replaces the real
// cursor in recordings while "Use a cursor from file " is on. The property
// loads the file into a CCursorImage that it owns; the engine reads it
// without taking ownership. The default is empty: the desktop has no
// standard cursor file to offer.
//
// Threads: UI thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "settings/model/path_props.h"

struct CCursorImage {
    int width = 0;
    int height = 0;
    POINT hotSpot;
    std::vector<std::uint32_t> pixels;  // 0xAARRGGBB, straight alpha, top row first
};

// A cursor file is small; anything larger is not one.
constexpr size_t kMaxCursorFileBytes = 8u << 20;

// Reads the first picture of a .cur or .ico file (uncompressed bitmaps of 1,
// 4, 8, 24 or 32 bits with their mask); null when the file is not one. Only
// a regular file up to kMaxCursorFileBytes is read (a device or FIFO named
// in the settings is refused unread).
std::unique_ptr<CCursorImage> ReadCursorFile(const wxString& path);
// The same for the file's bytes. Every size and offset is checked against
// them before use; a picture without a row or a column is refused.
std::unique_ptr<CCursorImage> ParseCursorFile(const std::vector<unsigned char>& file);

class CCursorFileProp : public CAppFileProp {
public:
    CCursorFileProp(CPropsProvider* provider, const wxString& name, const wxString& description);
    // Loads the file named by the value; FALSE (and no cursor) when it cannot.
    BOOL LoadCursorFile();
    const CCursorImage* GetCursor() const { return m_cursor.get(); }
    void OnFileChosen() override { LoadCursorFile(); }

private:
    std::unique_ptr<CCursorImage> m_cursor;
};
