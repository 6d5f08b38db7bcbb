// Filled in in the next commits.
#include <gtest/gtest.h>
