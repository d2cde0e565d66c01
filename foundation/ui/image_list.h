#pragma once
// Filling an image list from one of the program's pictures. UI thread.

#include <wx/imaglist.h>

#include "platform/core/types.h"

// Loads the resource (a PNG picture, else a bitmap) as a strip of square
// images as high as the picture, and makes the list of them (replacing what
// it held). TRUE and the image size on success; FALSE (size 0 x 0) when the
// resource is missing or damaged.
BOOL AddBitmapToImageList(UINT resourceId, wxImageList& list, SIZE* size);
