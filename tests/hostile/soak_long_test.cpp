// The long soak: 2,000 files viewed one after another in one session, with
// the heap as flat as in the short form. Labelled slow; run it by hand with
// ctest -L slow.
#include <gtest/gtest.h>

#include "tests/hostile/session_rig.h"

namespace {

TEST(SoakLong, TwoThousandFilesInOneSession) { hostile::soak(2000); }

}  // namespace
