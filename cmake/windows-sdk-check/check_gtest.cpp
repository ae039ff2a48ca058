// GoogleTest and GoogleMock linked for Windows: one passing test and one matcher.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>

TEST(WindowsSdk, ThreadsRun) {
    int value = 0;
    std::thread worker([&value] { value = 42; });
    worker.join();
    EXPECT_EQ(value, 42);
}

TEST(WindowsSdk, MatchersWork) {
    EXPECT_THAT(std::string("output.xml"), ::testing::EndsWith(".xml"));
}
