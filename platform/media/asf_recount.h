#pragma once
// Recount of a file whose writing stopped early (a failed file write): the
// data on disk ends somewhere inside or after a packet, so the file is cut
// to its last whole, valid data packet and the header's sizes, packet count
// and durations are set from what is on disk. Part of the header
// completion; on the writer's thread. The same count, without cutting
// anything, keeps the header of a file still being written up to date.

#include "platform/media/asf_objects.h"

namespace media::asf {

// properties: the file properties object; dataOpening: the data object up to
// its first packet. Both are changed in place and written back by the
// caller; the file is cut here. NS_E_INVALID_DATA for packet sizes that the
// muxer never writes, NS_E_FILE_WRITE when the file cannot be cut.
HRESULT RecountFromDisk(int fd, ULONGLONG fileSize, ULONGLONG headerSize, Object& properties, Bytes& dataOpening);

// Whether a refresh of the counts waits until the file is on the disk
// (for a machine that stops), or only makes the header agree with what the
// file holds now (for a writer that is killed).
enum class RefreshSync { kFileOnly, kToDisk };

// While the file is written: sets the header's sizes, packet count and
// durations to the whole packets in the file now, in place (fixed-size
// fields only), and with kToDisk flushes the file to the disk. Bytes after
// the last whole packet stay. describedSize (optional) gets the file size
// the header now gives. NS_E_INVALID_DATA when the header is not as the
// muxer writes it, NS_E_FILE_WRITE when the file cannot be written.
HRESULT RefreshCounts(int fd, RefreshSync sync, ULONGLONG* describedSize = nullptr);

}  // namespace media::asf
