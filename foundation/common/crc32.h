#pragma once
// The CRC-32 of IEEE 802.3 (the checksum zlib computes), carried by the text
// form of byte-block settings. Thread-safe.

#include "platform/core/types.h"

// 0 for a length of 0 or less.
DWORD Crc32(const void* data, int length);
