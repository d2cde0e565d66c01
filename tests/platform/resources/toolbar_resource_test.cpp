/*
 * Tests the toolbar resource parser on text. The text is a size line followed by one command id
 * per line, with '#' comments, blank lines and stray whitespace allowed. Any malformed text is
 * refused and the output is left untouched. Loading an id that holds no toolbar fails.
 */
#include <string>

#include <gtest/gtest.h>

#include "platform/resources/resources.h"
#include "platform/resources/toolbar_resource.h"

namespace {

bool Parse(const std::string& text, CToolbarResource* toolbar)
{
    // Hands the string's bytes to ParseToolbarResource as a pointer and length.
    return ParseToolbarResource({reinterpret_cast<const BYTE*>(text.data()), text.size()}, toolbar);
}

TEST(ToolbarResource, ReadsTheSizeAndTheIdsInOrder)
{
    CToolbarResource toolbar;
    // The "# size" comment, the blank line, the trailing '\r' and the tab are all skipped. Ids
    // keep their order in the file, and 0 is an accepted id.
    ASSERT_TRUE(Parse("# a comment\n\n20 20   # size\n0\n25020\r\n  32863\t\n7", &toolbar));
    EXPECT_EQ(toolbar.imageWidth, 20);
    EXPECT_EQ(toolbar.imageHeight, 20);
    EXPECT_EQ(toolbar.commandIds, (std::vector<UINT>{0, 25020, 32863, 7}));
}

TEST(ToolbarResource, RefusesWhatIsNotAToolbarAndKeepsTheOldOne)
{
    const char* const bad[] = {
        "",                      // nothing
        "16 16\n",               // no id
        "16\n1\n",               // size without height
        "0 16\n1\n",             // empty image
        "300 16\n1\n",           // image larger than any strip here
        "16 16\n-1\n",           // negative id
        "16 16\n65536\n",        // id beyond a command id
        "16 16\n12 13\n",        // two ids on a line
        "16 16\n12x\n",          // not a number
        "16 16\n99999999999999999999\n",
    };
    for (const char* text : bad) {
        CToolbarResource toolbar;
        // Starts from non-default contents, so a refused parse that still wrote a size or an id
        // shows up in the two checks below.
        toolbar.imageWidth = 5;
        toolbar.commandIds = {9};
        EXPECT_FALSE(Parse(text, &toolbar)) << '"' << text << '"';
        EXPECT_EQ(toolbar.imageWidth, 5);
        EXPECT_EQ(toolbar.commandIds, std::vector<UINT>{9});
    }
}

TEST(ToolbarResource, MissingResourceGivesNothing)
{
    CToolbarResource toolbar;
    EXPECT_FALSE(LoadToolbarResource(0xFFFFFF, &toolbar));
    // The version resource's id, like an id with no resource at all, yields no toolbar.
    EXPECT_FALSE(LoadToolbarResource(kVersionResourceId, &toolbar));
}

}  // namespace
