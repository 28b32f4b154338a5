// The numbered-name rule: splitting a name, stepping its number and building
// the name again.
#include <gtest/gtest.h>

#include <string>

#include "mainwindow/Czech.h"
#include "mainwindow/NumberedName.h"

namespace {

// Converts to a UTF-8 std::string so the table's UTF-8 literals, the Czech names among them, can
// be compared byte for byte.
std::string Utf8(const wxString& s)
{
    // The buffer must stay alive while the string copies it, and its length is taken from the
    // buffer rather than from a search for a terminating zero.
    const wxScopedCharBuffer b = s.utf8_str();
    return std::string(b.data(), b.length());
}

// One name with everything the split must give and the names one step either side; rows with no
// number leave the other fields empty and unread.
struct Case {
    const char* name; // UTF-8
    bool numbered;
    const char* prefix;
    const char* suffix;
    int number;
    // The count of characters the number field takes in the name, which the builder pads back to,
    // so "img0007" has width 4.
    int width;
    const char* previous; // name for number - 1
    const char* next;     // name for number + 1
};

// The ninth digit of "img123456789" joins the prefix, so stepping up from 99999999 gives "img9" +
// "100000000". Stepping down from 0 at width 4 gives "00-1": the minus sign counts towards the
// width.
const Case kCases[] = {
    {"/pics/img0007.jpg", true, "/pics/img", ".jpg", 7, 4, "/pics/img0006.jpg", "/pics/img0008.jpg"},
    {"photo-001.jpg", true, "photo-", ".jpg", 1, 3, "photo-000.jpg", "photo-002.jpg"},
    {"img0000.jpg", true, "img", ".jpg", 0, 4, "img00-1.jpg", "img0001.jpg"},
    {"img9.jpg", true, "img", ".jpg", 9, 1, "img8.jpg", "img10.jpg"},
    {"img099.jpg", true, "img", ".jpg", 99, 3, "img098.jpg", "img100.jpg"},
    {"img9999.png", true, "img", ".png", 9999, 4, "img9998.png", "img10000.png"},
    // Nine digits: only the eight nearest the '.' form the number.
    {"img123456789.jpg", true, "img1", ".jpg", 23456789, 8, "img123456788.jpg", "img123456790.jpg"},
    {"img999999999.jpg", true, "img9", ".jpg", 99999999, 8, "img999999998.jpg", "img9100000000.jpg"},
    {"x00000000.png", true, "x", ".png", 0, 8, "x000000-1.png", "x00000001.png"},
    // Digits that start the name leave no prefix: no number.
    {"0001.jpg", false, "", "", 0, 0, "", ""},
    {"123456789.jpg", true, "1", ".jpg", 23456789, 8, "123456788.jpg", "123456790.jpg"},
    {"/pics/0001.jpg", true, "/pics/", ".jpg", 1, 4, "/pics/0000.jpg", "/pics/0002.jpg"},
    {"a-.jpg", false, "", "", 0, 0, "", ""},
    {"img-5.jpg", true, "img-", ".jpg", 5, 1, "img-4.jpg", "img-6.jpg"},
    {"img+5.jpg", true, "img+", ".jpg", 5, 1, "img+4.jpg", "img+6.jpg"},
    // The last '.' of the whole path, here a folder's.
    {"/pics/r1.2/img", true, "/pics/r", ".2/img", 1, 1, "/pics/r0.2/img", "/pics/r2.2/img"},
    {"/pics/img0003.jps", true, "/pics/img", ".jps", 3, 4, "/pics/img0002.jps", "/pics/img0004.jps"},
    {"/pics/frame12.tar.gz", false, "", "", 0, 0, "", ""},
    {"/pics/frame12.", true, "/pics/frame", ".", 12, 2, "/pics/frame11.", "/pics/frame13."},
    {"left.jpg", false, "", "", 0, 0, "", ""},
    {"noextension12", false, "", "", 0, 0, "", ""},
    {".jpg", false, "", "", 0, 0, "", ""},
    {"", false, "", "", 0, 0, "", ""},
    {"/fotky/snímek05.jpg", true, "/fotky/snímek", ".jpg", 5, 2, "/fotky/snímek04.jpg", "/fotky/snímek06.jpg"},
    {"/fotky/č1.ž", true, "/fotky/č", ".ž", 1, 1, "/fotky/č0.ž", "/fotky/č2.ž"},
};

} // namespace

TEST(NumberedName, SplitStepAndBuild)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const wxString name = Cz(c.name);
        // The outputs start as markers, so the test can see which of them the split leaves
        // untouched.
        wxString prefix = "old", suffix = "keep";
        int number = 42, width = 3;
        SplitNumberedName(name, prefix, suffix, number, width);
        // The prefix is checked on every row: a name without a number must come back with the
        // empty prefix the table gives.
        EXPECT_EQ(Utf8(prefix), c.prefix);
        if (!c.numbered) {
            // Without a number only the prefix is written.
            EXPECT_EQ(suffix, "keep");
            EXPECT_EQ(number, 42);
            EXPECT_EQ(width, 3);
            continue;
        }
        EXPECT_EQ(Utf8(suffix), c.suffix);
        EXPECT_EQ(number, c.number);
        EXPECT_EQ(width, c.width);
        // Rebuilding from the split parts with the same number must give the very name that was
        // split.
        EXPECT_EQ(MakeNumberedName(prefix, suffix, number, width), name);
        EXPECT_EQ(Utf8(MakeNumberedName(prefix, suffix, number - 1, width)), c.previous);
        EXPECT_EQ(Utf8(MakeNumberedName(prefix, suffix, number + 1, width)), c.next);

        // The record form of the split must agree with the four-output form on the same name.
        NumberedName parts;
        ASSERT_TRUE(SplitNumberedName(name, parts));
        EXPECT_EQ(parts.prefix, prefix);
        EXPECT_EQ(MakeNumberedName(parts, number + 1), MakeNumberedName(prefix, suffix, number + 1, width));
    }
}

TEST(NumberedName, RecordSaysWhenThereIsNoNumber)
{
    NumberedName parts;
    EXPECT_FALSE(SplitNumberedName("0001.jpg", parts));
    // A failed split empties the record's prefix, so no part of an earlier name is left behind.
    EXPECT_TRUE(parts.prefix.empty());
    EXPECT_FALSE(SplitNumberedName("left.jpg", parts));
    EXPECT_TRUE(SplitNumberedName("/a/b7.bmp", parts));
    EXPECT_EQ(parts.number, 7);
}

TEST(NumberedName, BuildingPadsButNeverCuts)
{
    struct Make {
        int number;
        int width;
        const char* expected;
    };
    // Padding goes before a minus sign: -1 at width 4 becomes "00-1". A width of 0 or below pads
    // nothing, and the smallest int is written as -2147483647 - 1 because 2147483648 does not fit
    // in an int.
    const Make cases[] = {
        {7, 4, "p0007.s"},      {-1, 4, "p00-1.s"},   {-12, 2, "p-12.s"},   {10000, 4, "p10000.s"},
        {5, 0, "p5.s"},         {5, -3, "p5.s"},      {0, 1, "p0.s"},       {123, 8, "p00000123.s"},
        {-2147483647 - 1, 3, "p-2147483648.s"},
    };
    for (const Make& m : cases)
        EXPECT_EQ(MakeNumberedName("p", ".s", m.number, m.width), m.expected) << m.number << " " << m.width;
}
