#pragma once
// The seek callback that the media library's custom I/O needs, over a file
// descriptor this program opened itself (so the name is never looked up
// again between checks and use).

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

extern "C" {
#include <libavformat/avio.h>
#include <libavutil/error.h>
}

namespace media {

inline int64_t SeekDescriptor(int fd, int64_t offset, int whence)
{
    if (whence == AVSEEK_SIZE) {
        struct stat st{};
        return ::fstat(fd, &st) == 0 ? int64_t(st.st_size) : AVERROR(errno);
    }
    off_t r = ::lseek(fd, off_t(offset), whence & ~AVSEEK_FORCE);
    return r < 0 ? AVERROR(errno) : int64_t(r);
}

}  // namespace media
