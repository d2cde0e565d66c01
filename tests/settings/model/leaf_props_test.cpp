// The general setting classes and the workspace's do-not-show lists.

#include <cstdio>

#include "foundation/common/crc32.h"
#include "foundation/common/scramble.h"
#include "settings/model/leaf_props.h"
#include "settings/model/workspace_props.h"
#include "settings_test_support.h"

using namespace settings_test;

namespace {

class LeafProvider : public CPropsProvider {
public:
    BOOL CreateProps() override
    {
        // Settings are put into the group before the group is added to the provider, and the
        // boolean group gets its child before it joins "G", so each setting has its parent in
        // place when it is added.
        CAppPropGroup* group = new CAppPropGroup(this, wxS("G"), SettingId{1}, wxString());
        AddProp(new CBlobProp(this, wxS("Blob"), SettingId{2}), group);
        AddProp(new CBrushProp(this, wxS("Brush"), SettingId{3}, CAppBrush{}, wxString()), group);
        // The boolean group starts TRUE and holds one integer child; the collapse test expects
        // that child to be shown while the value is TRUE and hidden once Toggle turns it off.
        CBoolGroupProp* bg = new CBoolGroupProp(this, wxS("BoolGroup"), SettingId{4}, TRUE, wxString());
        AddProp(new CAppProp(this, wxS("Child"), SettingId{5}, CPropValue::Int(1), wxString()), bg);
        AddProp(bg, group);
        // The initial top of 20 is what ARectangleWithoutTopKeepsItsTop expects to survive a read
        // that leaves the top attribute out.
        AddProp(new CRectProp(this, wxS("Rect"), SettingId{6}, RECT{10, 20, 30, 40}, wxString()), group);
        // The plain text "user name" is what the scramble test expects to read back, and to find
        // written as a hex byte block.
        AddProp(new CCryptAppProp(this, wxS("Crypt"), SettingId{7}, wxS("user name"), wxString()), group);
        AddProp(group);
        return TRUE;
    }
    template <class T>
    T* Get(SettingId id)
    {
        // The pointer handed back stays valid only while the provider lives; a null from the
        // dynamic_cast means the id names a setting of another kind.
        CAppProp* p = FindProp(id);
        p->Release();  // the provider keeps its own reference
        return dynamic_cast<T*>(p);
    }
};

class LeafPropsTest : public ::testing::Test {
protected:
    void SetUp() override { provider.CreateProps(); }
    // Read wraps the elements in a Group named 'G', so ReadProps matches them to the group
    // CreateProps made; a parse failure is reported, but ReadProps still runs on the empty
    // document.
    BOOL Read(const std::string& elements)
    {
        pugi::xml_document doc;
        const std::string xml = "<Group name='G'>" + elements + "</Group>";
        EXPECT_TRUE(doc.load_string(xml.c_str()));
        return provider.ReadProps(doc);
    }
    LeafProvider provider;
};

// The hex form is an 8-digit length, least significant byte first, then the CRC-32 of the data in
// the same byte order, then two digits per data byte: for three bytes that is 8 + 8 + 6 = 22
// digits.
TEST_F(LeafPropsTest, BlobHexFormCarriesLengthAndCrc)
{
    CBlobProp* blob = provider.Get<CBlobProp>(SettingId{2});
    const BYTE data[] = {1, 2, 3};
    // Each CRC byte is formatted low byte first, in the same order as the length field, where
    // 03000000 reads as 3.
    ASSERT_TRUE(blob->DecodeHex(wxString::Format(wxS("03000000%02x%02x%02x%02x010203"), Crc32(data, 3) & 0xFF,
                                                 (Crc32(data, 3) >> 8) & 0xFF, (Crc32(data, 3) >> 16) & 0xFF,
                                                 Crc32(data, 3) >> 24)));
    EXPECT_EQ(blob->GetBytes(), (std::vector<BYTE>{1, 2, 3}));
    EXPECT_EQ(blob->EncodeHex().length(), 22u);
    EXPECT_TRUE(blob->EncodeHex().StartsWith(wxS("03000000")));
    EXPECT_TRUE(blob->EncodeHex().EndsWith(wxS("010203")));
}

TEST_F(LeafPropsTest, DamagedBlobTextsAreRefusedAndLeaveTheBlockEmpty)
{
    CBlobProp* blob = provider.Get<CBlobProp>(SettingId{2});
    const BYTE one[] = {0xAB};
    const DWORD crc = Crc32(one, 1);
    auto crcHex = [](DWORD c) {
        return wxString::Format(wxS("%02x%02x%02x%02x"), c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF, c >> 24);
    };
    // Each damaged text is tried right after a good one-byte block has been loaded, so a refusal
    // must also empty the block instead of leaving the earlier bytes in place.
    const wxString cases[] = {
        wxS("02000000") + crcHex(crc) + wxS("ab"),        // 18 digits, the length says 2
        wxS("01000080") + crcHex(crc) + wxS("ab"),        // 0x80000001: must not allocate or overrun
        wxS("ffffffff") + crcHex(crc) + wxS("ab"),        // the largest length
        wxS("01000000") + crcHex(crc + 1) + wxS("ab"),    // wrong checksum
        wxS("01000000") + crcHex(crc) + wxS("zz"),        // not hex
        wxS("01000000") + crcHex(crc) + wxS("a"),         // odd
        wxS("0100000000000000"),                          // too short
    };
    for (const wxString& text : cases) {
        ASSERT_TRUE(blob->DecodeHex(wxS("01000000") + crcHex(crc) + wxS("ab")));
        EXPECT_FALSE(blob->DecodeHex(text)) << text;
        EXPECT_TRUE(blob->GetBytes().empty()) << text;
    }
    // After the last refused text the block is empty, and LoadObject refuses to load anything from
    // it.
    CDWordArrayObject list;
    EXPECT_FALSE(blob->LoadObject(list)) << "an empty block loads nothing";
}

TEST_F(LeafPropsTest, StoringAnObjectMarksNothingAndLoadsBack)
{
    CBlobProp* blob = provider.Get<CBlobProp>(SettingId{2});
    // The modified flag is cleared first, so any change that StoreObject made to it would show.
    provider.SetModified(FALSE);
    CDWordArrayObject list;
    // 0xFFFFFFFF checks that the largest DWORD value survives the store and the load.
    list.values = {7, 8, 0xFFFFFFFF};
    ASSERT_TRUE(blob->StoreObject(list));
    EXPECT_FALSE(provider.IsModified());
    CDWordArrayObject back;
    ASSERT_TRUE(blob->LoadObject(back));
    EXPECT_EQ(back.values, list.values);
}

TEST_F(LeafPropsTest, AnArchivedCountBeyondTheBytesIsRefused)
{
    CBlobProp* blob = provider.Get<CBlobProp>(SettingId{2});
    // A count of 0xFFFFFFFE entries followed by one value only.
    const std::vector<BYTE> bytes = {0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0};
    // The length field takes only the low byte, which is enough for this 10-byte block: 10 gives
    // "0a000000".
    wxString hex = wxString::Format(wxS("%02x000000"), static_cast<unsigned>(bytes.size()));
    const DWORD crc = Crc32(bytes.data(), static_cast<int>(bytes.size()));
    hex += wxString::Format(wxS("%02x%02x%02x%02x"), crc & 0xFF, (crc >> 8) & 0xFF, (crc >> 16) & 0xFF, crc >> 24);
    for (BYTE b : bytes)
        hex += wxString::Format(wxS("%02x"), b);
    // The block itself has a correct length and CRC, so DecodeHex takes it; only LoadObject, which
    // reads the count stored inside, has to refuse it.
    ASSERT_TRUE(blob->DecodeHex(hex));
    CDWordArrayObject list;
    EXPECT_FALSE(blob->LoadObject(list));
}

TEST_F(LeafPropsTest, BrushAttributesAreClampedNeverRefused)
{
    // Out-of-range values are clamped: red 300 to 1.0, opacity -5 to 0.0, gradient_t 25 to 18;
    // green 51 on the 0 to 255 scale gives 51 / 255 = 0.2.
    Read("<Brush name='Brush' red='300' opacity='-5' gradient_t='25' green='51'/>");
    const CAppBrush brush = provider.Get<CBrushProp>(SettingId{3})->GetBrush();
    EXPECT_EQ(brush.color.r, 1.0);
    EXPECT_EQ(brush.opacity, 0.0);
    EXPECT_EQ(brush.gradientType, 18);
    EXPECT_DOUBLE_EQ(brush.color.g, 0.2);
    EXPECT_EQ(brush.color.b, 0.0) << "absent: kept";
}

TEST_F(LeafPropsTest, ACollapsedBooleanGroupIsWrittenSoAndReloadsCollapsed)
{
    CBoolGroupProp* group = provider.Get<CBoolGroupProp>(SettingId{4});
    // The group is collapsed before writing, so the element carries exp='no'; value='Yes' is the
    // group's boolean, which expanding does not change.
    group->Expand(FALSE);
    pugi::xml_document doc;
    provider.WriteProps(doc.append_child("G"));
    // WriteProps nests each setting under a Group element inside G; the boolean group is found by
    // its name attribute.
    const pugi::xml_node element = doc.child("G").child("Group").find_child_by_attribute("name", "BoolGroup");
    EXPECT_STREQ(element.attribute("exp").value(), "no");
    EXPECT_STREQ(element.attribute("value").value(), "Yes");
    // The group is expanded again before the read, so a collapsed state afterwards can only have
    // come from the written document.
    group->Expand(TRUE);
    provider.ReadProps(doc.child("G"));
    // AfterLoad applies what was read; the sub-item is still shown because the boolean value
    // stayed Yes.
    provider.AfterLoad(FALSE);
    EXPECT_FALSE(group->IsExpanded());
    EXPECT_TRUE(group->GetSubItem(0)->IsShown());
    group->Toggle();
    EXPECT_FALSE(group->GetSubItem(0)->IsShown()) << "sub-items follow the value";
}

TEST_F(LeafPropsTest, ARectangleWithoutTopKeepsItsTop)
{
    // Left, right and bottom come from the attributes; the missing top keeps the 20 set in
    // CreateProps.
    Read("<Rect name='Rect' left='1' right='3' bottom='4'/>");
    EXPECT_EQ(provider.Get<CRectProp>(SettingId{6})->GetRect(), (RECT{1, 20, 3, 4}));
    CRectProp* rect = provider.Get<CRectProp>(SettingId{6});
    // Two numbers make ParseValue return FALSE, yet left and top become 5 and 6, and right and
    // bottom keep the 3 and 4 read above.
    EXPECT_FALSE(rect->ParseValue(wxS("5,6")));
    EXPECT_EQ(rect->GetRect(), (RECT{5, 6, 3, 4})) << "the numbers read are kept";
}

// The text form is the scrambled text's code units in the hex form of a
// byte block (length, CRC-32, the units least significant byte first); the
// scrambled text itself, as earlier versions wrote it, still reads.
TEST_F(LeafPropsTest, ScrambledTextIsWrittenScrambledAndReadBackPlain)
{
    CCryptAppProp* crypt = provider.Get<CCryptAppProp>(SettingId{7});
    wxString scrambled = wxS("user name");
    ScrambleText(scrambled, wxString());
    std::vector<BYTE> bytes;
    // Only the low 16 bits of each character are kept, split into two bytes with the low byte
    // first.
    for (wxUniChar c : scrambled) {
        bytes.push_back(static_cast<BYTE>(c.GetValue() & 0xFF));
        bytes.push_back(static_cast<BYTE>(c.GetValue() >> 8));
    }
    const DWORD crc = Crc32(bytes.data(), static_cast<int>(bytes.size()));
    std::string expected = "12000000";  // nine units, eighteen bytes
    char digits[3];
    for (int i = 0; i < 4; ++i) {
        std::snprintf(digits, sizeof digits, "%02x", (crc >> (8 * i)) & 0xFF);
        expected += digits;
    }
    for (BYTE b : bytes) {
        std::snprintf(digits, sizeof digits, "%02x", b);
        expected += digits;
    }
    // FormatValue gives the hex block of the scrambled text, while GetValue gives the plain text.
    EXPECT_EQ(crypt->FormatValue(), wxString::FromAscii(expected.c_str()));
    EXPECT_EQ(crypt->GetValue().AsText(), wxS("user name"));

    pugi::xml_document doc;
    provider.WriteProps(doc.append_child("G"));
    // The value is overwritten with "x" before the read, so getting "user name" back proves the
    // written hex form restores it.
    crypt->ParseValue(wxS("x"));
    provider.ReadProps(doc.child("G"));
    EXPECT_EQ(crypt->GetValue().AsText(), wxS("user name"));

    // A scrambled text that is not a hex block is still accepted and unscrambled.
    crypt->ParseValue(scrambled);
    EXPECT_EQ(crypt->GetValue().AsText(), wxS("user name")) << "the form earlier versions wrote";
    // An empty text stays empty in both forms; no block is made for it.
    crypt->ParseValue(wxString());
    EXPECT_EQ(crypt->GetValue().AsText(), wxString());
    EXPECT_EQ(crypt->FormatValue(), wxString());
}

class WorkspaceTest : public SettingsTest {};

TEST_F(WorkspaceTest, MessageHashesAndTheirLists)
{
    EXPECT_EQ(HashMessageText(wxS("abc")), 0x06318861u);
    // The hash of an empty text is 0.
    EXPECT_EQ(HashMessageText(wxString()), 0u);

    const fs::path file = dir / "Workspace.xml";
    {
        CWorkspaceProps workspace;
        ASSERT_TRUE(workspace.Open(W(file), wxS("Korvel Vantyra"), wxS("3.4.0")));
        EXPECT_TRUE(workspace.IsAskEnabled(wxS("Delete %s?")));
        // A second DisableAsk with the same text adds nothing: the list keeps one entry and only
        // one announcement comes from it.
        workspace.DisableAsk(wxS("Delete %s?"));
        workspace.DisableAsk(wxS("Delete %s?"));
        workspace.DisableNotify(wxS("Saved to %s"));
        EXPECT_EQ(workspace.GetDoNotAskList().size(), 1u);
        EXPECT_EQ(sink->propertyChanged, 2) << "each new entry is announced once";
        // The last announcement comes from DisableNotify, the later of the two calls that added an
        // entry.
        EXPECT_EQ(sink->lastPropertyId, SettingId::kDoNotShowNotifyAgain);
        EXPECT_TRUE(workspace.IsNotifyEnabled(wxS("Delete %s?"))) << "separate lists";
        // The lists reach the file only through this save; the second workspace below learns them
        // only by reading that file.
        workspace.SaveFinal();  // quitting at once
    }
    CWorkspaceProps again;
    ASSERT_TRUE(again.Open(W(file), wxS("Korvel Vantyra"), wxS("3.4.0")));
    EXPECT_FALSE(again.IsAskEnabled(wxS("Delete %s?")));
    EXPECT_FALSE(again.IsNotifyEnabled(wxS("Saved to %s")));
    // A text disabled in the notify list stays enabled for asking, and the reverse holds too.
    EXPECT_TRUE(again.IsAskEnabled(wxS("Saved to %s")));
}

TEST_F(WorkspaceTest, AnOlderVersionsFirstRunFlagIsDroppedAtTheNextSave)
{
    const fs::path file = dir / "Workspace.xml";
    // The file holds a first-run flag keyed by version 3.3.0; opened as 3.4.0, that flag is not
    // this version's, so kFirstRun reads TRUE.
    WriteBytes(file, "<?xml version=\"1.0\"?>\n<Korvel_Vantyra version=\"3.3.0\"><Group name=\"ControlWnd\">"
                     "<Param name=\"Fr3.3.0\" value=\"No\"/><Rect name=\"WndPos\" left=\"5\" top=\"6\" right=\"7\" bottom=\"8\"/>"
                     "</Group></Korvel_Vantyra>\n");
    CWorkspaceProps workspace;
    ASSERT_TRUE(workspace.Open(W(file), wxS("Korvel Vantyra"), wxS("3.4.0")));
    EXPECT_TRUE(workspace.GetBool(SettingId::kFirstRun, FALSE)) << "this version's first run";
    // The WndPos rectangle under ControlWnd is read into kWidgetWndPos.
    EXPECT_EQ(workspace.GetRect(SettingId::kWidgetWndPos, RECT{}), (RECT{5, 6, 7, 8}));
    workspace.SetBool(SettingId::kFirstRun, FALSE);
    workspace.SaveFinal();
    const std::string saved = ReadBytes(file);
    EXPECT_EQ(saved.find("Fr3.3.0"), std::string::npos);
    EXPECT_NE(saved.find("<Param name=\"Fr3.4.0\" value=\"No\" />"), std::string::npos);
    // rfind with position 0 checks only that the saved text starts with the declaration and the
    // comment line.
    EXPECT_EQ(saved.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<!--Korvel Vantyra workspace-->", 0), 0u);
}

}  // namespace
