#pragma once
// The program's resource table: the files listed in resources/resources.txt
// and the version block, compiled into the program at build time. The table
// is constant, so lookups are thread-safe.

#include <span>
#include <string_view>

#include "platform/core/types.h"

// Resource types as the manifest names them. PNG, ICON and BITMAP are all
// pictures stored as PNG files; a TOOLBAR lists the command ids of a picture
// strip (platform/resources/toolbar_resource.h).
inline constexpr std::string_view kResourceTypePng = "PNG";
inline constexpr std::string_view kResourceTypeIcon = "ICON";
inline constexpr std::string_view kResourceTypeBitmap = "BITMAP";
inline constexpr std::string_view kResourceTypeToolbar = "TOOLBAR";
inline constexpr std::string_view kResourceTypeCursor = "CURSOR";
inline constexpr std::string_view kResourceTypeVersion = "VERSION";

// The version block is always resource 1 of type VERSION.
constexpr UINT kVersionResourceId = 1;

struct ResourceEntry {
    UINT id;
    const char* type;
    const BYTE* data;
    size_t size;
};

// The bytes of the resource with that id and type (type compared exactly), or
// an empty span when there is none.
std::span<const BYTE> FindResource(UINT id, std::string_view type);

// Every entry of the generated table.
std::span<const ResourceEntry> GetResourceTable();
