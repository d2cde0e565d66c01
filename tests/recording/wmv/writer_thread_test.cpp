#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/core/atoms.h"
#include "platform/media/media_types.h"
#include "platform/messages/message_layer_startup.h"
#include "platform/messages/message_loop.h"
#include "platform/messages/messages.h"
#include "platform/messages/thread_error.h"
#include "recording/wmv/wmv_container.h"
#include "wmv_test_support.h"

using namespace wmvtest;

namespace {

// The owner's window: keeps every message it is given (UI thread).
class OwnerWindow : public CMessageTarget {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == UWM_THREAD_ERROR)
            errors.push_back({wParam, lParam});
        return 0;
    }
    std::vector<std::pair<WPARAM, LPARAM>> errors;
};

// A status callback of the recording's owner that breaks when it is told of a failure.
class BrokenStatusCallback : public media::IWMStatusCallback {
public:
    HRESULT OnStatus(DWORD, HRESULT, void*) override { throw std::runtime_error("status handler broke"); }
};

// The process's file-size limit, lowered for the test's life: a write past
// it fails as on a full disk (its signal ignored, so the write only fails).
class FileSizeLimit {
public:
    FileSizeLimit()
    {
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool Lower(rlim_t bytes)
    {
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = SIG_DFL;
};

}  // namespace

// The writer starts no thread of its own: it runs on its callers' threads
// (the engine's work and mixer threads), and so do its status callbacks.
// An exception thrown there, here by two broken status callbacks when a
// sample's write into the file fails, is caught where it happens and
// reaches the container's owner window once, as UWM_THREAD_ERROR with a code
// and a text; the recording ends with the writer's own error and the
// process goes on.
TEST(WmvWriterThreads, AnExceptionOnTheWritersThreadReachesItsOwnerOnce)
{
    CMessageLayerStartup messageLayer;
    OwnerWindow owner;
    const HWND window = CreateWindowHandle(&owner);
    TempDir dir;
    const std::string path = dir.File("rec.wmv");
    BrokenStatusCallback broken;
    FileSizeLimit limit;

    RecordingSpec spec;
    spec.frames = 200;
    spec.channels = 1;
    spec.errorOwner = window;
    spec.afterStart = [&](CWmvContainer& container) {
        container.GetWriter()->AdviseSink(0, &broken, nullptr);
        container.GetWriter()->AdviseSink(0, &broken, nullptr);
        // The file cannot grow past its header.
        EXPECT_TRUE(limit.Lower(std::filesystem::file_size(path)));
    };
    std::string text;
    HRESULT hr = S_OK;
    std::thread engineThread([&] { text = WriteRecording(path, spec, &hr); });
    engineThread.join();

    EXPECT_EQ(hr, media::NS_E_FILE_WRITE);
    EXPECT_EQ(text, "WMRiter: Error writing to a file!\n" + std::string(std::strerror(EFBIG)) + ": \"" + path + "\"");
    ASSERT_TRUE(msgloop::RunUntil([&] { return !owner.errors.empty(); }, 10000));
    msgloop::DispatchPending();
    ASSERT_EQ(owner.errors.size(), 1u);
    EXPECT_EQ(static_cast<HRESULT>(static_cast<DWORD>(owner.errors[0].first)), E_THREAD_EXCEPTION);
    const ATOM atom = static_cast<ATOM>(owner.errors[0].second);
    const wxString reported = GlobalGetAtomName(atom);
    GlobalDeleteAtom(atom);
    EXPECT_NE(reported.Find("status handler broke"), wxNOT_FOUND) << reported;
    EXPECT_NE(reported.Find("media writer"), wxNOT_FOUND) << reported;
    DestroyWindowHandle(window);
}
