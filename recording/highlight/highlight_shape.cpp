/*
 * Holds the table of highlight shapes and finds a shape by its id. The table ends with a row whose
 * name is null, and every scan stops there, so that row must stay last.
 */
#include "recording/highlight/highlight_shape.h"

const HighlightShapeRow HighlightShape[19] = {
    {0, L"None", 0x1F0007},
    {22, L"Mouse Image", 0x30002},
    {23, L"Mouse Image", 0x30004},
    {1, L"Ring", 0x7},
    {2, L"Circle", 0x7},
    {3, L"Frame", 0x7},
    {4, L"Square", 0x7},
    {6, L"Triangle left", 0x7},
    {7, L"Triangle right", 0x7},
    {8, L"Triangle up", 0x7},
    {9, L"Triangle down", 0x7},
    {10, L"Maltese cross", 0x7},
    {15, L"Rings", 0x7},
    {17, L"Cross", 0x7},
    {18, L"Arrow left", 0x7},
    {19, L"Arrow right", 0x7},
    {20, L"Arrow up", 0x7},
    {21, L"Arrow down", 0x7},
    {0, nullptr, 0},
};

const HighlightShapeRow* FindHighlightShape(int id)
{
    // The first row with a matching id wins. An id that is not in the table, such as the -1 the
    // dialog uses for no selection, gives null.
    for (const HighlightShapeRow* row = HighlightShape; row->name; ++row)
        if (row->id == id)
            return row;
    return nullptr;
}
