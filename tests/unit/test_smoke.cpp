/*
 * Checks a single layout value: ThumbHeightFor(250) returns 174.
 */
#include <gtest/gtest.h>
#include "mainwindow/Layout.h"
TEST(Smoke, Layout) { EXPECT_EQ(ThumbHeightFor(250), 174); }
