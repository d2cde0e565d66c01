#include "foundation/ui/checked_format.h"

namespace fmtcheck {

// Never called at run time: a call only appears in a format that failed its
// check, and such a call does not compile.
void FormatDoesNotMatchItsArguments() {}

}  // namespace fmtcheck
