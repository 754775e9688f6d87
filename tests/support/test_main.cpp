// Bibliant - personal reference manager.
// Test entry: every suite runs with its configuration and user folders in temporary folders.
#include "support/test_support.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    vellox::test::IsolatedEnvironment environment;
    return RUN_ALL_TESTS();
}
