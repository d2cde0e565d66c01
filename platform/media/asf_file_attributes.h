#pragma once
// The attributes a recorded file's header states about the file itself, read
// from the header objects alone, so that they hold whatever follows the
// header (no data yet, or data cut short): the duration (the play duration
// less the preroll, from the file properties) and the file-level numbers of
// the extended content description, whether stored as numbers or as decimal
// text. The file is outside input: every size is checked. Any thread.

#include <map>
#include <optional>
#include <string>

#include "platform/core/types.h"
#include "platform/media/media_types.h"

namespace media::asf {

struct FileAttributes {
    // S_OK with the duration (100 ns); NS_E_NOMATCHING_ELEMENT when the
    // header gives none (a play duration of 0, a file still being broadcast,
    // no file properties); NS_E_INVALID_DATA when it is shorter than the
    // preroll or the header cannot be read.
    HRESULT durationStatus = NS_E_NOMATCHING_ELEMENT;
    ULONGLONG duration = 0;
    // Descriptor name -> its number; no value for a descriptor that holds no number.
    std::map<std::u16string, std::optional<ULONGLONG>> numbers;
};

// fd: the file, open for reading (its position is left alone). The failure
// of ReadHeader when the header cannot be read.
HRESULT ReadFileAttributes(int fd, FileAttributes* attributes);

}  // namespace media::asf
