// The UI kit's in-memory state store.

#include <gtest/gtest.h>

#include "settings/model/xml_state.h"

namespace {

class XmlStateTest : public ::testing::Test {
protected:
    // The store lives only in memory and is shared by every CXMLState, so the writer and reader in
    // one test see the same keys; resetting the roots after each test keeps one test's keys out of
    // the next.
    void TearDown() override { ResetXmlStateRoots(); }
};

TEST_F(XmlStateTest, ValuesAreFoundAgainUnderTheirNameWithoutBlanks)
{
    CXMLState writer(FALSE, FALSE);
    ASSERT_TRUE(writer.CreateKey(wxS("Software\\Kit State\\Bars")));
    EXPECT_TRUE(writer.Write(wxS("Bar Width"), wxS("120")));
    EXPECT_TRUE(writer.Write(wxS("Count"), -5));
    EXPECT_TRUE(writer.Write(wxS("Big"), static_cast<DWORD>(4294967295u)));
    const BYTE bytes[] = {0x0A, 0xFF};
    EXPECT_TRUE(writer.Write(wxS("Bytes"), bytes, 2));
    EXPECT_TRUE(writer.Write(wxS("Rect"), RECT{1, -2, 300, 400}));

    CXMLState reader(FALSE, TRUE);
    // The blanks of "Kit State" are dropped from key names, and a trailing backslash is accepted,
    // so this path finds the key the writer created.
    ASSERT_TRUE(reader.Open(wxS("Software\\KitState\\Bars\\")));
    wxString text;
    EXPECT_TRUE(reader.Read(wxS("BarWidth"), text));
    EXPECT_EQ(text, wxS("120"));
    EXPECT_FALSE(reader.Read(wxS("barwidth"), text)) << "letter case makes another value";
    int number = 0;
    EXPECT_TRUE(reader.Read(wxS("Count"), number));
    EXPECT_EQ(number, -5);
    EXPECT_TRUE(reader.Read(wxS("Big"), text));
    EXPECT_EQ(text, wxS("-1"));
    std::vector<BYTE> back;
    EXPECT_TRUE(reader.Read(wxS("Bytes"), back));
    EXPECT_EQ(back, (std::vector<BYTE>{0x0A, 0xFF}));
    RECT rect{};
    EXPECT_TRUE(reader.Read(wxS("Rect"), rect));
    EXPECT_EQ(rect, (RECT{1, -2, 300, 400}));
    EXPECT_FALSE(reader.Write(wxS("x"), wxS("y"))) << "read-only";
}

TEST_F(XmlStateTest, MissingKeysAndDamagedValues)
{
    CXMLState state(FALSE, FALSE);
    EXPECT_FALSE(state.Open(wxS("Never\\Created")));
    wxString text = wxS("unchanged");
    EXPECT_FALSE(state.Read(wxS("x"), text)) << "no current key";
    ASSERT_TRUE(state.CreateKey(wxS("K")));
    state.Write(wxS("Odd"), wxS("abc"));
    std::vector<BYTE> bytes;
    // "abc" does not parse as bytes, so the read fails rather than returning partial data.
    EXPECT_FALSE(state.Read(wxS("Odd"), bytes));
    EXPECT_TRUE(state.DeleteKey(wxS("K"), FALSE));
    EXPECT_FALSE(state.Open(wxS("K")));
    CXMLState admin(TRUE, FALSE);
    ASSERT_TRUE(admin.CreateKey(wxS("K")));
    EXPECT_EQ(admin.GetRoot().m_name, wxS("LOCAL_MACHINE"));
    EXPECT_FALSE(state.Open(wxS("K"))) << "the other root";
}

TEST_F(XmlStateTest, NothingOutlivesTheRun)
{
    CXMLState state(FALSE, FALSE);
    ASSERT_TRUE(state.CreateKey(wxS("K")));
    state.Write(wxS("v"), 1);
    ResetXmlStateRoots();  // what a new start finds
    EXPECT_FALSE(state.Open(wxS("K")));
}

}  // namespace
