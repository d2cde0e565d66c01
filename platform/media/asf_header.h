#pragma once
// Completion of a finished ASF file's header, done in place after muxing:
// chosen file-level attributes become 4-byte DWORD descriptors, streams get
// their names (Extended Stream Properties objects in the Header Extension),
// and a reserve descriptor that the muxer wrote to make room is turned into
// a Padding object, so the header keeps its size and the data never moves.
// When the writing stopped early (a failed file write) the file is cut to
// its last whole, valid data packet and the sizes, packet count and
// duration in the header are set from what is on disk.
// Called on the writer's thread once the muxer is done with the file, on
// the writer's own descriptor: the file is patched wherever it has been
// moved meanwhile, and nothing else that now has its name is touched.

#include <string>
#include <utility>
#include <vector>

#include "platform/core/types.h"

namespace media::asf {

struct HeaderFix {
    std::vector<std::pair<std::u16string, DWORD>> dwordAttributes;
    std::u16string reserveName;  // the descriptor that holds the spare room
    struct StreamName {
        WORD number;
        std::u16string name;
        DWORD bitrate;
        LONGLONG avgTimePerFrame;  // 100 ns; 0 for audio
    };
    std::vector<StreamName> streamNames;
    bool recount = false;  // the file ended early: rebuild sizes from the data on disk
    // The preroll the header gets (ms); 0 keeps the muxer's.
    ULONGLONG prerollMs = 0;
};

// The most the completion can add to a header as the muxer wrote it (the
// padding object that takes the rest included). A reserve descriptor of at
// least this size guarantees room.
size_t RoomNeeded(const HeaderFix& fix);

// The preroll (ms) the header of the file at fd gives; NS_E_INVALID_DATA
// when it has no file properties.
HRESULT ReadPreroll(int fd, ULONGLONG* prerollMs);

// fd: the file, open for reading and writing. S_OK when patched; S_FALSE
// when the header has no room (left as the muxer wrote it); a failure code
// when the file cannot be read or written.
HRESULT CompleteHeader(int fd, const HeaderFix& fix);

}  // namespace media::asf
