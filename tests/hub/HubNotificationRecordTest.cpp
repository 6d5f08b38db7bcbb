// Placeholder: the tests are being written.
#include <gtest/gtest.h>
