// The main function of the UI test programs: a real wx application on the
// session's display, the program's startup objects (the message layer, the
// foundation and the kit unless it names others with
// VANTYRA_UI_TEST_STARTUP), the test host and lists, then the tests on this
// (the UI) thread.

#include <cstdio>

#include <gtest/gtest.h>

#include "tests/foundation/ui/ui_test_support.h"

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    uitest::CToolkitSession session(argc, argv, &uitest::FailOnToolkitAssert);
    if (!session.IsStarted()) {
        std::fprintf(stderr, "the UI tests need an X display (run them inside tools/test-env)\n");
        return 1;
    }
    return RUN_ALL_TESTS();
}
