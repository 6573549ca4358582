/*
 * An empty test that passes whenever the platform tests build.
 */
#include <gtest/gtest.h>
TEST(Platform, Builds) {}
