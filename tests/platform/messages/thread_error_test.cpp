/*
 * Exercises CThreadErrorReport, which keeps the first error a worker reports and, when it has an
 * owner window, posts that error so the owner receives it only when the UI thread dispatches
 * messages. RunReportingErrors runs a body on a worker and turns any exception into such a report,
 * with the thread's name prefixed to the text. A report without an owner only stores the error.
 * The last test checks that UI-thread operations abort in debug builds when another thread calls
 * them.
 */
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/messages/message_loop.h"
#include "platform/messages/messages.h"
#include "platform/messages/thread_error.h"
#include "tests/support/thread_error_owner.h"

namespace {

using testthread::CErrorOwner;

TEST(ThreadErrors, TheFirstErrorIsKeptAndToldToTheOwnerOnce)
{
    CErrorOwner owner;
    CThreadErrorReport report(owner.hwnd);
    std::thread worker([&] {
        // Only the first report returns true; the second is neither kept nor posted.
        EXPECT_TRUE(report.Report(E_ABORT, wxS("first")));
        EXPECT_FALSE(report.Report(E_FAIL, wxS("second")));
    });
    worker.join();
    ASSERT_TRUE(msgloop::RunUntil([&] { return !owner.errors.empty(); }, 5000));
    // After the first notice arrives, pending messages are flushed so that a size of 1 proves no
    // second notice was posted.
    msgloop::DispatchPending();
    ASSERT_EQ(owner.errors.size(), 1u);
    EXPECT_EQ(owner.errors[0].code, E_ABORT);
    EXPECT_EQ(owner.errors[0].text, wxS("first"));
    EXPECT_TRUE(report.HasError());
    EXPECT_EQ(report.GetCode(), E_ABORT);
    EXPECT_EQ(report.GetText(), wxS("first"));

    // After a reset the next run of the thread reports again; a code of 0
    // still reads as an error.
    report.Reset();
    EXPECT_FALSE(report.HasError());
    EXPECT_TRUE(report.Report(S_OK, wxS("no code")));
    msgloop::DispatchPending();
    ASSERT_EQ(owner.errors.size(), 2u);
    // The report made with S_OK reaches the owner as E_THREAD_EXCEPTION.
    EXPECT_EQ(owner.errors[1].code, E_THREAD_EXCEPTION);
}

TEST(ThreadErrors, RunReportingErrorsNamesTheThreadAndKeepsACodePerKind)
{
    struct Case {
        const char* name;
        void (*body)();
        HRESULT code;
        const wchar_t* text;
    };
    // Text is "name: " followed by what(), with fixed texts for bad_alloc and for anything that is
    // not a standard exception.
    const Case cases[] = {
        {"exception", [] { throw std::runtime_error("disk gone"); }, E_THREAD_EXCEPTION, L"reader: disk gone"},
        {"out of memory", [] { throw std::bad_alloc(); }, E_OUTOFMEMORY, L"reader: out of memory"},
        {"anything", [] { throw 42; }, E_THREAD_EXCEPTION, L"reader: unknown exception"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CErrorOwner owner;
        CThreadErrorReport report(owner.hwnd);
        // A value of -1 shows the worker never wrote the result.
        BOOL returned = -1;
        std::thread worker([&] { returned = RunReportingErrors(report, "reader", c.body); });
        worker.join();
        EXPECT_EQ(returned, FALSE);
        msgloop::DispatchPending();
        ASSERT_EQ(owner.errors.size(), 1u);
        EXPECT_EQ(owner.errors[0].code, c.code);
        EXPECT_EQ(owner.errors[0].text, wxString(c.text));
    }

    // With no owner and a body that does not throw, the result is TRUE and nothing is recorded.
    CThreadErrorReport quiet;
    EXPECT_TRUE(RunReportingErrors(quiet, "reader", [] {}));
    EXPECT_FALSE(quiet.HasError());
}

TEST(ThreadErrors, WithoutAnOwnerTheErrorIsOnlyKept)
{
    CThreadErrorReport report;
    EXPECT_TRUE(report.Report(E_FAIL, wxS("nobody listens")));
    EXPECT_EQ(report.GetText(), wxS("nobody listens"));
    // Nothing was posted, so there is nothing to dispatch.
    EXPECT_EQ(msgloop::DispatchPending(), 0u);
}

// Operations for the UI thread stop the program, in debug builds, when
// another thread calls them, instead of racing the UI thread.
TEST(UiThreadRule, AnotherThreadStopsTheProgram)
{
#ifdef NDEBUG
    GTEST_SKIP() << "thread checks are compiled into debug builds only";
#else
    // The "threadsafe" style runs the death test in a fresh execution of the binary, which matters
    // because this process already has threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(std::thread([] { msgloop::DispatchPending(); }).join(),
                 "msgloop::DispatchPending is for the UI thread only");
    EXPECT_DEATH(std::thread([] { UWM_THREAD_ERROR.Register(); }).join(),
                 "CRegisteredMessage::Register is for the UI thread only");
    // The same call from the test's own thread passes the check.
    msgloop::DispatchPending();
#endif
}

}  // namespace
