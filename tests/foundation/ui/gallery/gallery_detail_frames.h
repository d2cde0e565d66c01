#pragma once
// The shell's detail frames in the gallery: the Info frame and the About box.

#include <vector>

#include "tests/foundation/ui/gallery/gallery_items.h"

namespace gallery {

// The items followed by the detail frames' pictures.
std::vector<Item> WithDetailFrameItems(std::vector<Item> items);

}  // namespace gallery
