// Property values, their text forms and the provider's typed accessors.

#include <clocale>

#include "platform/object/archive.h"
#include "settings/model/leaf_props.h"
#include "settings/model/props_provider.h"
#include "settings/model/workspace_props.h"
#include "settings_test_support.h"

using namespace settings_test;

namespace {

// A provider that refuses changes while asked to, and counts the questions.
class TestProvider : public CPropsProvider {
public:
    // Counts every consent question, then refuses while refuse is set and otherwise defers to the
    // base class.
    BOOL OnPropChanged(CAppProp* prop, BOOL user) override
    {
        ++asked;
        if (refuse)
            return FALSE;
        return CPropsProvider::OnPropChanged(prop, user);
    }
    // Builds group 100 with children 101 to 107: a boolean, free text, a choice among Alpha, Beta
    // and Gamma defaulting to Beta, an int with spin range 1 to 99, a plain int, a rectangle and a
    // float. The tests address them by these ids.
    BOOL CreateProps() override
    {
        CAppPropGroup* group = new CAppPropGroup(this, wxS("Group"), SettingId{100}, wxString());
        AddProp(new CBoolProp(this, wxS("Flag"), SettingId{101}, FALSE, wxString()), group);
        AddProp(new CAppProp(this, wxS("Text"), SettingId{102}, CPropValue::Text(wxS("free")), wxString()), group);
        CAppProp* choice = new CAppProp(this, wxS("Choice"), SettingId{103}, CPropValue::Text(wxS("Beta")), wxString());
        for (const wxChar* option : {wxS("Alpha"), wxS("Beta"), wxS("Gamma")})
            choice->AddOption(option);
        AddProp(choice, group);
        CAppProp* spin = new CAppProp(this, wxS("Spin"), SettingId{104}, CPropValue::Int(3), wxString());
        spin->EnableSpinControl(TRUE, 1, 99);
        AddProp(spin, group);
        AddProp(new CAppProp(this, wxS("Plain"), SettingId{105}, CPropValue::Int(3), wxString()), group);
        AddProp(new CRectProp(this, wxS("Rect"), SettingId{106}, RECT{1, 2, 3, 4}, wxString()), group);
        AddProp(new CAppProp(this, wxS("Real"), SettingId{107}, CPropValue::Real4(0.5f), wxString()), group);
        // The group itself is added after its children have been added under it.
        AddProp(group);
        return TRUE;
    }
    int asked = 0;
    bool refuse = false;
};

// A value paired with the text it must format to.
struct TextCase {
    CPropValue value;
    const char* text;
};

// Each value must format to its text and, except for the empty value, parse back from that text to
// an equal value.
TEST(PropValueTest, TextFormsOfEveryKind)
{
    // Reals format with six decimals, booleans as Yes and No, Byte 0 as an empty string, and a
    // default-constructed value as the error text.
    const TextCase cases[] = {
        {CPropValue::Short(-7), "-7"},          {CPropValue::Long(123456), "123456"},
        {CPropValue::Int(-1), "-1"},            {CPropValue::Real4(0.5f), "0.500000"},
        {CPropValue::Real8(-2.25), "-2.250000"}, {CPropValue::Text(wxS("a b")), "a b"},
        {CPropValue::Bool(true), "Yes"},        {CPropValue::Bool(false), "No"},
        {CPropValue::Byte(0), ""},              {CPropValue::Byte('A'), "A"},
        {CPropValue::UShort(65535), "65535"},   {CPropValue::ULong(4294967295u), "4294967295"},
        {CPropValue(), "*** error ***"},
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(c.value.Format(), wxString::FromUTF8(c.text));
        CPropValue back = c.value;
        // An empty value has no kind to parse into, so Parse must fail for it.
        if (c.value.IsEmpty()) {
            EXPECT_FALSE(back.Parse(wxS("1")));
            continue;
        }
        ASSERT_TRUE(back.Parse(wxString::FromUTF8(c.text)));
        EXPECT_TRUE(back == c.value) << c.text << " read back as " << back.Format();
    }
}

TEST(PropValueTest, ParsingFollowsTheCLibraryRules)
{
    struct ParseCase {
        CPropValue kind;
        const char* text;
        long long integer;
    };
    // Expected results: leading blanks are skipped and trailing junk is ignored; no digits gives
    // 0; Long saturates at 2147483647; Short keeps 70000 - 65536 = 4464; UShort reads -1 as 65535;
    // Bool takes "Yes " as 1 but "yes" as 0; an empty Byte is 0.
    const ParseCase cases[] = {
        {CPropValue::Long(0), "  42abc", 42}, {CPropValue::Long(0), "abc", 0},
        {CPropValue::Long(0), "99999999999", 2147483647}, {CPropValue::Short(0), "70000", 4464},
        {CPropValue::UShort(0), "-1", 65535},  {CPropValue::Bool(false), "Yes ", 1},
        {CPropValue::Bool(false), "yes", 0},   {CPropValue::Byte(0), "", 0},
    };
    for (const ParseCase& c : cases) {
        CPropValue v = c.kind;
        ASSERT_TRUE(v.Parse(wxString::FromUTF8(c.text)));
        EXPECT_EQ(v.AsInteger(), c.integer) << c.text;
    }
    // ParseLeadingReal reads the leading number and ignores the rest; text with no number gives 0.
    EXPECT_DOUBLE_EQ(ParseLeadingReal(wxS(" 0.25xyz ")), 0.25);
    EXPECT_DOUBLE_EQ(ParseLeadingReal(wxS("x")), 0);
}

// Whatever a file holds, the text written for it reads back as a value
// written as the same text: a second save and reload never change a setting.
TEST(PropValueTest, AValueReadFromAnyTextIsWrittenAsATextThatReadsBackTheSame)
{
    struct StableCase {
        CPropValue kind;
        const char* text;
        const char* written;
    };
    // Values beyond float range, and inf, must be written as 0.000000. 3.4e38 is still a float and
    // is kept, and 1e-40 prints as 0.000000 at six decimals. A nullptr written text means only
    // stability is checked. Long -99999999999 saturates at -2147483648.
    const StableCase cases[] = {
        {CPropValue::Real4(0), "1e39", "0.000000"},           // beyond a float
        {CPropValue::Real4(0), "-3.5e38", "0.000000"},
        {CPropValue::Real4(0), "inf", "0.000000"},
        {CPropValue::Real4(0), "3.4e38", nullptr},            // the largest floats stay
        {CPropValue::Real4(0), "1e-40", "0.000000"},
        {CPropValue::Real8(0), "1e300", nullptr},             // longer than any short buffer
        {CPropValue::Real8(0), "-1.7976931348623157e308", nullptr},
        {CPropValue::Long(0), "-99999999999", "-2147483648"},
    };
    for (const StableCase& c : cases) {
        CPropValue first = c.kind;
        ASSERT_TRUE(first.Parse(wxString::FromUTF8(c.text)));
        // The written text must be a fixed point: parsing it and formatting again gives the same
        // text.
        const wxString written = first.Format();
        ASSERT_FALSE(written.empty()) << c.text;
        if (c.written) {
            EXPECT_EQ(written, wxString::FromUTF8(c.written)) << c.text;
        }
        CPropValue again = c.kind;
        ASSERT_TRUE(again.Parse(written));
        EXPECT_EQ(again.Format(), written) << c.text;
    }
}

// German uses a decimal comma, so this checks that Format and Parse still use a point under the
// global C locale.
TEST(PropValueTest, RealsAreLocaleFreeUnderAGermanLocale)
{
    // The result is copied to a std::string, because the next setlocale call may overwrite the
    // buffer it points to.
    const char* previous = std::setlocale(LC_ALL, nullptr);
    const std::string saved = previous ? previous : "C";
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    CPropValue v = CPropValue::Real4(0.5f);
    EXPECT_EQ(v.Format(), wxS("0.500000"));
    ASSERT_TRUE(v.Parse(wxS("0.750000")));
    EXPECT_DOUBLE_EQ(v.AsReal(), 0.75);
    std::setlocale(LC_ALL, saved.c_str());
}

// The provider is a member built with the fixture and opened on t.xml only after the base SetUp
// has made the folder.
class TypedAccessTest : public SettingsTest {
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        ASSERT_TRUE(provider.Open(W(dir / "t.xml"), wxS("Test App"), wxS("1")));
    }
    TestProvider provider;
};

TEST_F(TypedAccessTest, GettersAndSettersByIdAsATable)
{
    // Reading a text property as a boolean gives FALSE despite the TRUE default; an undeclared id
    // gives the default, and setting it fails.
    EXPECT_FALSE(provider.GetBool(SettingId{102}, TRUE)) << "a text value is no boolean";
    EXPECT_TRUE(provider.GetBool(SettingId{999}, TRUE)) << "undeclared: the default";
    EXPECT_FALSE(provider.SetBool(SettingId{999}, TRUE));
    // SetBool(2) succeeds but stores false, since only exactly 1 counts as true.
    EXPECT_TRUE(provider.SetBool(SettingId{101}, 2)) << "2 is not exactly 1";
    EXPECT_FALSE(provider.GetBool(SettingId{101}, TRUE));
    EXPECT_TRUE(provider.SetBool(SettingId{101}, 1));
    EXPECT_TRUE(provider.GetBool(SettingId{101}, FALSE));
    // True indexes as 1; "Beta" is index 1 of Alpha, Beta and Gamma.
    EXPECT_EQ(provider.GetOptionIndex(SettingId{101}, 7), 1) << "booleans index 1 and 0";
    EXPECT_EQ(provider.GetOptionIndex(SettingId{103}, 7), 1);
    EXPECT_EQ(provider.GetText(SettingId{999}), wxString());
    EXPECT_FALSE(provider.IsOption(SettingId{999}, wxS("Beta")));
    // IsOption ignores letter case, while GetOptionIndex in the next test does not.
    EXPECT_TRUE(provider.IsOption(SettingId{103}, wxS("BETA")));
    // Id 105 is a plain int, so GetRect returns the default and SetRect fails.
    EXPECT_EQ(provider.GetRect(SettingId{105}, RECT{9, 9, 9, 9}), (RECT{9, 9, 9, 9})) << "not a rectangle";
    EXPECT_EQ(provider.GetRect(SettingId{106}, RECT{}), (RECT{1, 2, 3, 4}));
    EXPECT_FALSE(provider.SetRect(SettingId{105}, RECT{}));
    EXPECT_TRUE(provider.SetRect(SettingId{106}, RECT{5, 6, 7, 8}));
    EXPECT_EQ(provider.GetRect(SettingId{106}, RECT{}), (RECT{5, 6, 7, 8}));
}

TEST_F(TypedAccessTest, OptionsMatchExactlyForTheIndexAndCycleWithWrap)
{
    CAppProp* choice = provider.FindProp(SettingId{103});
    ASSERT_NE(choice, nullptr);
    choice->SetString(wxS("beta"));
    // "beta" matches no option exactly, so the default 7 comes back.
    EXPECT_EQ(provider.GetOptionIndex(SettingId{103}, 7), 7) << "the index compares letter case";
    EXPECT_FALSE(provider.IsOption(SettingId{103}, wxS("beta"))) << "a value that is no option is never an option";
    // Cycling from a non-option goes to the first option and wraps after the last: beta to Alpha,
    // Beta, Gamma, then Alpha again.
    provider.CycleOption(SettingId{103});
    EXPECT_EQ(provider.GetText(SettingId{103}), wxS("Alpha")) << "no option: the first";
    provider.CycleOption(SettingId{103});
    provider.CycleOption(SettingId{103});
    EXPECT_EQ(provider.GetText(SettingId{103}), wxS("Gamma"));
    provider.CycleOption(SettingId{103});
    EXPECT_EQ(provider.GetText(SettingId{103}), wxS("Alpha")) << "wraps";
    choice->Release();
}

TEST_F(TypedAccessTest, ConsentRefusedRestoresTheOldValueAndEqualValuesAskNothing)
{
    CAppProp* text = provider.FindProp(SettingId{102});
    provider.SetModified(FALSE);
    provider.asked = 0;
    // Setting an equal value asks nothing and marks nothing modified.
    EXPECT_TRUE(text->SetString(wxS("free")));
    EXPECT_EQ(provider.asked, 0);
    EXPECT_FALSE(provider.IsModified());
    // A value of another kind is rejected before any question is asked.
    EXPECT_FALSE(text->SetBool(TRUE)) << "another kind changes nothing";
    EXPECT_EQ(provider.asked, 0);

    provider.refuse = true;
    EXPECT_FALSE(text->SetString(wxS("changed")));
    EXPECT_EQ(text->FormatValue(), wxS("free"));
    // Passes whether SetRect reports the refusal or the rectangle keeps its old value. Either way
    // it counts as the second question.
    EXPECT_FALSE(provider.SetRect(SettingId{106}, RECT{0, 0, 1, 1}) && provider.GetRect(SettingId{106}, RECT{}) == (RECT{0, 0, 1, 1}));
    EXPECT_EQ(provider.asked, 2);
    text->Release();
}

TEST_F(TypedAccessTest, TypedTextIsClampedToTheSpinRange)
{
    struct SpinCase {
        SettingId id;
        const char* typed;
        int stored;
    };
    // "150" clamps to 99. "abc" reads as 0 and is raised to 1 on the spin property, but stays 0 on
    // 105, which has no spin range. "42" is stored as is.
    for (const SpinCase& c : {SpinCase{SettingId{104}, "150", 99}, SpinCase{SettingId{104}, "abc", 1},
                              SpinCase{SettingId{105}, "abc", 0}, SpinCase{SettingId{104}, "42", 42}}) {
        CAppProp* prop = provider.FindProp(c.id);
        prop->OnUpdateValue(wxString::FromUTF8(c.typed));
        EXPECT_EQ(prop->GetInt(), c.stored) << c.typed;
        prop->Release();
    }
}

TEST_F(TypedAccessTest, ForEachPropSkipsListedIdsButVisitsTheirSubItems)
{
    std::vector<UINT> visited;
    // The list ends with kNone. Skipping group 100 still visits its children, and only 103 is left
    // out of them.
    const SettingId skip[] = {SettingId{100}, SettingId{103}, SettingId::kNone};
    // The second argument reaches the callback as its void* parameter, here nullptr.
    provider.ForEachProp([&](CAppProp* p, void*) { visited.push_back(SettingNumber(p->GetID())); }, nullptr, skip);
    EXPECT_EQ(visited, (std::vector<UINT>{101, 102, 104, 105, 106, 107}));
}

TEST_F(TypedAccessTest, NotifyMainWndSendsThePropertyWithItsId)
{
    provider.NotifyMainWnd(SettingId{101});
    EXPECT_EQ(sink->propertyChanged, 1);
    EXPECT_EQ(sink->lastPropertyId, SettingId{101});
    // An undeclared id sends no message.
    provider.NotifyMainWnd(SettingId{999});
    EXPECT_EQ(sink->propertyChanged, 1);
}

TEST_F(TypedAccessTest, ElementsMatchTagAndNameIgnoringCaseButAttributeNamesExactly)
{
    // The attribute named NAME is not matched, so the first Param is ignored. The lowercase param
    // named FLAG matches Flag ignoring case and sets it through "y".
    settings_test::WriteBytes(dir / "t.xml",
                              "<Test_App><GROUP name='group'><PARAM NAME='Flag' value='Yes'/>"
                              "<param name='FLAG' value='y'/><Param name='Text'/><Param name='Spin' value=''/>"
                              "<Param name='Real' value='0.25'/></GROUP></Test_App>");
    ASSERT_TRUE(provider.Load(W(dir / "t.xml")));
    EXPECT_TRUE(provider.GetBool(SettingId{101}, FALSE));
    EXPECT_EQ(provider.GetText(SettingId{102}), wxS("free")) << "no value attribute: unchanged";
    // An empty value loads as 0 without the spin clamp that typed text gets.
    EXPECT_EQ(provider.GetText(SettingId{104}), wxS("0"));
    EXPECT_EQ(provider.GetText(SettingId{107}), wxS("0.250000"));
    // Loading neither asks for consent nor marks the provider modified.
    EXPECT_FALSE(provider.IsModified()) << "loading asks nothing and marks nothing";
}

TEST(BooleanReadTest, FirstCharacterDecides)
{
    struct BoolCase {
        const char* attribute;
        bool expected;
    };
    // Each case first sets Flag, and the GetBool default, to the opposite value, so a read that
    // changes nothing fails the check.
    for (const BoolCase& c : {BoolCase{"value='y'", true}, BoolCase{"value='True'", true}, BoolCase{"value='1'", true},
                              BoolCase{"value='0'", false}, BoolCase{"value='no'", false},
                              BoolCase{"value=''", false}}) {
        TestProvider provider;
        // CreateProps is called directly, without Open; ReadProps takes a document whose root is
        // the Group element.
        provider.CreateProps();
        pugi::xml_document doc;
        const std::string xml = std::string("<Group name='Group'><Param name='Flag' ") + c.attribute + "/></Group>";
        ASSERT_TRUE(doc.load_string(xml.c_str()));
        provider.SetBool(SettingId{101}, c.expected ? 0 : 1);
        provider.ReadProps(doc);
        EXPECT_EQ(provider.GetBool(SettingId{101}, !c.expected) != FALSE, c.expected) << c.attribute;
    }
    TestProvider provider;
    provider.CreateProps();
    provider.SetBool(SettingId{101}, 1);
    pugi::xml_document doc;
    // A Param with no value attribute must leave the earlier true in place.
    ASSERT_TRUE(doc.load_string("<Group name='Group'><Param name='Flag'/></Group>"));
    provider.ReadProps(doc);
    EXPECT_TRUE(provider.GetBool(SettingId{101}, FALSE)) << "a missing attribute keeps the value";
}

}  // namespace
