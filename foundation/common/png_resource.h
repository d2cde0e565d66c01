#pragma once
// Pictures stored as PNG resources in the program's resource table, decoded
// into straight-alpha 32-bit pictures. The result belongs to the caller.
// Any thread (the decoder keeps no state).

#include <memory>
#include <string_view>

#include "foundation/common/bitmap.h"
#include "platform/resources/resources.h"

// The program's resource with that id and type (PNG, or an ICON stored as
// PNG) as a picture; null when it is missing, empty or cannot be decoded.
std::unique_ptr<Common::CBitmap32> LoadPngResource(UINT id, std::string_view type = kResourceTypePng);
