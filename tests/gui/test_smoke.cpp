/*
 * Checks that the main window test fixture opens a frame titled Pairvex.
 */
#include "GuiTest.h"

TEST_F(MainWindowTest, OpensWithTitle)
{
    EXPECT_EQ(frame->GetTitle(), wxT("Pairvex"));
}
