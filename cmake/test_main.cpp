// The main function of every test executable: GoogleTest's own, except that a run in which
// every selected case skipped itself (an outside tool missing, say) ends with status 77, which
// CTest reports as skipped. A run with any case that passed or failed keeps GoogleTest's status.
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
    const auto& unit = *testing::UnitTest::GetInstance();
    const bool all_skipped
        = unit.test_to_run_count() > 0 && unit.skipped_test_count() == unit.test_to_run_count();
    if (status == 0 && all_skipped) {
        return 77;
    }
    return status;
}
