#pragma once
// Creates the startup objects a test program needs before its first test and
// destroys them after its last, as the application does around its run:
//
//   VANTYRA_TEST_STARTUP(CMessageLayerStartup, CFoundationStartup);
//
// The objects are created in the order given (the start-up order stated in
// platform/messages/message_layer_startup.h) on the thread that runs the
// tests, which so becomes the UI thread, and destroyed in reverse order.

#include <memory>
#include <vector>

#include <gtest/gtest.h>

namespace teststartup {

template <class... Startups>
class StartupEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // A comma fold runs left to right: the stated order.
        (m_started.push_back(std::make_shared<Startups>()), ...);
    }
    void TearDown() override
    {
        while (!m_started.empty())
            m_started.pop_back();
    }

private:
    std::vector<std::shared_ptr<void>> m_started;
};

}  // namespace teststartup

#define VANTYRA_TEST_STARTUP(...)                                                                \
    [[maybe_unused]] static ::testing::Environment* const vantyra_test_startup_environment = \
        ::testing::AddGlobalTestEnvironment(new ::teststartup::StartupEnvironment<__VA_ARGS__>)
