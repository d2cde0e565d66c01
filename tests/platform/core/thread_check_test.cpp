#include "platform/core/thread_check.h"

#include <thread>

#include <gtest/gtest.h>

namespace {

// The checks exist in debug builds only (the sanitizer builds are debug builds).
TEST(OwnerThreadCheck, TheOwnerPassesAnyOtherThreadStopsTheProgram)
{
#ifdef NDEBUG
    GTEST_SKIP() << "thread checks are compiled into debug builds only";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    COwnerThreadCheck byConstructor;
    byConstructor.Check("CThing::Use");
    EXPECT_DEATH(std::thread([&] { byConstructor.Check("CThing::Use"); }).join(),
                 "CThing::Use is for the owner's thread only");

    // Bound by its first use: a worker takes it over, after which the
    // constructing thread is a stranger, until the object is released.
    COwnerThreadCheck byFirstUse(COwnerThreadCheck::Owner::FirstUse);
    std::thread([&] { byFirstUse.Check("CCapture::Grab"); }).join();
    EXPECT_DEATH(byFirstUse.Check("CCapture::Grab"), "CCapture::Grab is for the owner's thread only");
    byFirstUse.Release();
    byFirstUse.Check("CCapture::Grab");
#endif
}

}  // namespace
