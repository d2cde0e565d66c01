/*
 * Keeps the one publish handler in a function-local static, created on first use; installing,
 * checking and publishing all go through it.
 */
#include "history/model/publish.h"

namespace {

PublishHandler& Handler()
{
    static PublishHandler handler;
    return handler;
}

}  // namespace

void SetPublishHandler(PublishHandler handler) { Handler() = std::move(handler); }

bool IsPublishAvailable() { return static_cast<bool>(Handler()); }

BOOL PublishRecording(const wxString& path)
{
    if (path.empty() || !Handler())
        return FALSE;
    return Handler()(path);
}
