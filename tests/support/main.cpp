#include <gtest/gtest.h>

#include "tests/support/ProcessState.h"

namespace {

// Every test starts from the state of a fresh process, whatever ran before it in this binary.
class ResetBetweenTests : public testing::EmptyTestEventListener {
    void OnTestEnd(const testing::TestInfo&) override { kvlma::test::resetProcessState(); }
};

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new ResetBetweenTests);
    return RUN_ALL_TESTS();
}
