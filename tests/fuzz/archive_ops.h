#pragma once
// The archive fuzz target's input: an archive that holds, one after another,
// an operation byte and what that operation reads. The seed generator writes
// the same layout with the archive's storing side.

#include "platform/core/types.h"

namespace fuzz {

enum class ArchiveOp : BYTE {
    Byte,
    Word,
    Short,
    Dword,
    Long,
    LongLong,
    ULongLong,
    Float,
    Double,
    Text,
    Time,
    TimeSpan,
    Count,           // followed by the element size (a BYTE), then the count
    AnyObject,       // an object of any registered class, or null
    DirSpecObject,   // objects that must be of the class named
    FileSpecObject,
    DibObject,
    DirSpecValue,    // values read in place, without an object tag
    FileSpecValue,
    PathSpecValue,
    DibValue,
    End,             // not an operation: the number of them
};

constexpr BYTE kArchiveOpCount = static_cast<BYTE>(ArchiveOp::End);

}  // namespace fuzz
