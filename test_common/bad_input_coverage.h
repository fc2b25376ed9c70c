// For a program's bad-input test: every case of the shared file for that program is a test of the binary.
#ifndef TEST_COMMON_BAD_INPUT_COVERAGE_H
#define TEST_COMMON_BAD_INPUT_COVERAGE_H

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "bad_input.h"

namespace test_common {

// Fails the current test for each case of PROGRAM in bad_input.tsv (its "native:" mark dropped) that no
// parameterised test of this binary is named after, and when the file holds hardly any cases for it.
inline void expect_every_bad_input_tested(const std::string& program) {
    std::set<std::string> tested;
    const testing::UnitTest& unit = *testing::UnitTest::GetInstance();
    for (int i = 0; i < unit.total_test_suite_count(); ++i) {
        const testing::TestSuite& suite = *unit.GetTestSuite(i);
        for (int j = 0; j < suite.total_test_count(); ++j) {
            const std::string name = suite.GetTestInfo(j)->name();
            tested.insert(name.substr(name.find('/') + 1));
        }
    }
    int cases = 0;
    const std::string prefix = program + "/";
    for (const auto& [key, input] : bad_inputs()) {
        if (key.compare(0, prefix.size(), prefix) != 0) continue;
        std::string name = key.substr(prefix.size());
        if (name.compare(0, 7, "native:") == 0) name = name.substr(7);
        EXPECT_EQ(tested.count(name), 1u) << name << " is in bad_input.tsv but no case here";
        ++cases;
    }
    EXPECT_GT(cases, 10);
}

}  // namespace test_common

#endif
