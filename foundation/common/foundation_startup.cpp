#include "foundation/common/foundation_startup.h"

#include <atomic>
#include <stdexcept>

#include "foundation/common/bitmap.h"
#include "foundation/common/file_watcher.h"
#include "foundation/common/path_spec.h"
#include "platform/messages/message_loop.h"

namespace {

std::atomic<bool> g_started{false};

// Every class of this library that an archive may hold.
const CRuntimeClass* const kArchivableClasses[] = {
    RUNTIME_CLASS(CDirSpec),
    RUNTIME_CLASS(CFileSpec),
    RUNTIME_CLASS(Common::CGDib),
};

}  // namespace

CFoundationStartup::CFoundationStartup()
{
    msgloop::CheckUiThread("CFoundationStartup");
    if (g_started.exchange(true))
        throw std::logic_error("the foundation library is started already");
    for (const CRuntimeClass* cls : kArchivableClasses)
        RegisterRuntimeClass(cls);
    UWM_FOLDER_CHANGED.Register();
}

CFoundationStartup::~CFoundationStartup()
{
    UWM_FOLDER_CHANGED.Unregister();
    for (const CRuntimeClass* cls : kArchivableClasses)
        UnregisterRuntimeClass(cls);
    g_started = false;
}
