#pragma once
// Toolbar resources: which command each image of a picture strip stands for,
// so that menus can show a command's image. The text form, one item a line,
// '#' starting a comment: first the size of one image as "width height",
// then one command id a line in the order of the strip's images, 0 for an
// image that no command uses. Plain functions; any thread.

#include <span>
#include <vector>

#include "platform/core/types.h"

struct CToolbarResource {
    int imageWidth = 0;
    int imageHeight = 0;
    std::vector<UINT> commandIds;  // in the order of the strip's images
};

// Reads the text form. FALSE, and the toolbar left unchanged, when the text
// is not in that form (a size outside 1 to 256, an id that is no number or
// above 0xFFFF, no id at all).
bool ParseToolbarResource(std::span<const BYTE> text, CToolbarResource* toolbar);

// The program's TOOLBAR resource with that id; FALSE when it is missing or
// not in the text form.
bool LoadToolbarResource(UINT id, CToolbarResource* toolbar);
