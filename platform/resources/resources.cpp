/*
 * Returns the bytes of the first table entry whose id and type both match, scanning the generated
 * table from the start.
 */
#include "platform/resources/resources.h"

std::span<const BYTE> FindResource(UINT id, std::string_view type)
{
    for (const ResourceEntry& entry : GetResourceTable()) {
        if (entry.id == id && type == entry.type)
            return {entry.data, entry.size};
    }
    return {};
}
