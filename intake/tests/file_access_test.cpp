/*
 * Checks that SortPathsIgnoringCase orders full paths by their letters without regard to case, so
 * "A" and "a0" come before "b" and "C".
 */
#include "intake/file_access.h"

#include <gtest/gtest.h>

namespace orvante::intake {
namespace {

TEST(NameBuffer, SortIgnoresCase) {
  std::vector<std::string> paths{"/d/b.kss", "/d/C.kss", "/d/A.kss", "/d/a0.kss"};
  SortPathsIgnoringCase(paths);
  EXPECT_EQ(paths, (std::vector<std::string>{"/d/A.kss", "/d/a0.kss", "/d/b.kss", "/d/C.kss"}));
}

}  // namespace
}  // namespace orvante::intake
