// Object tags: classes and objects recorded once and referred to by index,
// creation by class name, schemas, and malformed tags.

#include <gtest/gtest.h>

#include <memory>

#include "tests/platform/object/archive_test_util.h"

namespace {

// Counts live objects of the test classes: each constructor adds one and each destructor takes one
// away. A test compares it before and after reading to find leaked or extra objects.
int g_liveObjects = 0;

class CTestPoint : public CObject {
    DECLARE_SERIAL(CTestPoint)
public:
    CTestPoint() { ++g_liveObjects; }
    CTestPoint(LONG x, LONG y) : x(x), y(y) { ++g_liveObjects; }
    ~CTestPoint() override { --g_liveObjects; }
    // One method both writes and reads, so the two LONGs are loaded in the order they were stored.
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring())
            ar << x << y;
        else
            ar >> x >> y;
    }
    LONG x = 0;
    LONG y = 0;
};
// Schema 1 without the versionable flag: a stored schema that differs is refused with badSchema,
// as the malformed-tag test expects.
IMPLEMENT_SERIAL(CTestPoint, CObject, 1)

class CTestLabel : public CObject {
    DECLARE_SERIAL(CTestLabel)
public:
    CTestLabel() { ++g_liveObjects; }
    ~CTestLabel() override { --g_liveObjects; }
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring()) {
            ar << text;
        } else {
            // The schema is read before the fields because it decides whether the stored form
            // holds the extra DWORD. The archive reports it only while this object is being read,
            // and -1 once the read is done.
            seenSchema = ar.GetObjectSchema();
            ar >> text;
            if (seenSchema >= 2)
                ar >> extra;
        }
    }
    wxString text;
    DWORD extra = 0;
    UINT seenSchema = 0;
};
// Versionable, so archives of another schema are still handed to Serialize, which branches on the
// schema it is told.
IMPLEMENT_SERIAL(CTestLabel, CObject, VERSIONABLE_SCHEMA | 1)

// Creatable, but not serialisable: never created from an archive.
class CTestCreatable : public CObject {
    DECLARE_DYNCREATE(CTestCreatable)
public:
    CTestCreatable() { ++g_liveObjects; }
    ~CTestCreatable() override { --g_liveObjects; }
};
IMPLEMENT_DYNCREATE(CTestCreatable, CObject)

class CTestDerivedPoint : public CTestPoint {
    // Has run-time class information only: it is not creatable, and not serialisable even though
    // its base is.
    DECLARE_DYNAMIC(CTestDerivedPoint)
};
IMPLEMENT_DYNAMIC(CTestDerivedPoint, CTestPoint)

// This program's own start-up: its serialisable classes are registered
// explicitly, as each library's startup object registers its own.
class TestClassRegistration : public ::testing::Environment {
public:
    // Runs once before any test, so every test can load CTestPoint and CTestLabel by name.
    // TearDown takes them back in reverse order after the last test.
    void SetUp() override
    {
        RegisterRuntimeClass(RUNTIME_CLASS(CTestPoint));
        RegisterRuntimeClass(RUNTIME_CLASS(CTestLabel));
    }
    void TearDown() override
    {
        UnregisterRuntimeClass(RUNTIME_CLASS(CTestLabel));
        UnregisterRuntimeClass(RUNTIME_CLASS(CTestPoint));
    }
};
// gtest owns the environment from here on; the pointer exists so that the registration happens
// during static initialisation.
[[maybe_unused]] ::testing::Environment* const g_testClasses =
    ::testing::AddGlobalTestEnvironment(new TestClassRegistration);

// Each LONG becomes four little-endian bytes, lowest first: PointBytes(-1, 3) gives FF FF FF FF 03
// 00 00 00.
std::vector<BYTE> PointBytes(LONG x, LONG y)
{
    std::vector<BYTE> out;
    for (LONG v : {x, y})
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<BYTE>(static_cast<DWORD>(v) >> (8 * i)));
    return out;
}

TEST(RuntimeClass, KindAndRegistry)
{
    CTestDerivedPoint derived;
    EXPECT_TRUE(derived.IsKindOf(RUNTIME_CLASS(CTestPoint)));
    EXPECT_TRUE(derived.IsKindOf(RUNTIME_CLASS(CObject)));
    EXPECT_FALSE(derived.IsKindOf(RUNTIME_CLASS(CTestLabel)));
    EXPECT_STREQ(derived.GetRuntimeClass()->m_lpszClassName, "CTestDerivedPoint");
    // Deriving from a serialisable class is not enough, because the derived class declares no
    // serialisation of its own.
    EXPECT_FALSE(derived.IsSerializable());

    EXPECT_EQ(CRuntimeClass::FromName("CTestPoint"), RUNTIME_CLASS(CTestPoint));
    // Lookup by name is case-sensitive.
    EXPECT_EQ(CRuntimeClass::FromName("ctestpoint"), nullptr);
    // Run-time class information alone does not make a class creatable by name.
    for (const char* name : {"CTestCreatable", "CTestDerivedPoint", "CObject", "Unknown", ""}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(CRuntimeClass::FromName(name), nullptr);
        EXPECT_EQ(CRuntimeClass::CreateObject(name), nullptr);
    }
    // Creation through the class object works for a creatable class, even though that class cannot
    // be found by name.
    std::unique_ptr<CObject> made(RUNTIME_CLASS(CTestCreatable)->CreateObject());
    EXPECT_TRUE(made && made->IsKindOf(RUNTIME_CLASS(CTestCreatable)));
    EXPECT_EQ(RUNTIME_CLASS(CTestDerivedPoint)->CreateObject(), nullptr);
}

// Only registered classes are created by name; a registration can be taken
// back, and only what may be read from an archive is registered at all.
TEST(RuntimeClass, RegistrationIsExplicitAndCanBeTakenBack)
{
    // Stored while CTestPoint is still registered; the same bytes are then read without the
    // registration and again with it.
    std::vector<BYTE> bytes = StoreBytes([](CArchive& ar) {
        CTestPoint point(4, 5);
        ar << &point;
    });
    EXPECT_FALSE(RegisterRuntimeClass(RUNTIME_CLASS(CTestCreatable))) << "not serialisable";
    EXPECT_FALSE(RegisterRuntimeClass(RUNTIME_CLASS(CTestDerivedPoint))) << "not creatable";
    // Registering an already registered class succeeds and leaves a single registration, so one
    // Unregister below removes it and a second reports false.
    EXPECT_TRUE(RegisterRuntimeClass(RUNTIME_CLASS(CTestPoint))) << "registered again: no change";

    ASSERT_TRUE(UnregisterRuntimeClass(RUNTIME_CLASS(CTestPoint)));
    EXPECT_FALSE(UnregisterRuntimeClass(RUNTIME_CLASS(CTestPoint)));
    EXPECT_EQ(CRuntimeClass::FromName("CTestPoint"), nullptr);
    try {
        // If the read wrongly succeeds, the object is deleted before the failure is reported.
        LoadBytes(bytes, [](CArchive& ar) {
            CTestPoint* point = nullptr;
            ar >> point;
            delete point;
        });
        ADD_FAILURE() << "an unregistered class was created by name";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::badClass);
    }

    // The registration must be restored here, because the later tests rely on the registry the
    // global environment set up.
    ASSERT_TRUE(RegisterRuntimeClass(RUNTIME_CLASS(CTestPoint)));
    LoadBytes(bytes, [](CArchive& ar) {
        CTestPoint* point = nullptr;
        ar >> point;
        // Ownership is taken before the assertion, so the object is freed even if the check
        // returns early.
        std::unique_ptr<CTestPoint> own(point);
        ASSERT_NE(point, nullptr);
        EXPECT_EQ(point->y, 5);
    });
}

TEST(ArchiveObjects, TagsForNewAndKnownClassesAndObjects)
{
    CTestPoint a(1, 2), b(-1, 3);
    std::vector<BYTE> bytes = StoreBytes([&](CArchive& ar) {
        // The second time a is stored, only a reference to its index is written, not the object
        // again.
        ar << &a << &b << &a << static_cast<CObject*>(nullptr);
    });

    // Indices count from 1 across classes and objects together, in order of first appearance. A
    // class reference sets the 0x8000 bit, an object reference is the bare index, and 0 is null.
    std::vector<BYTE> expected = Bytes({0xFF, 0xFF, 0x01, 0x00, 0x0A, 0x00});  // new class, schema 1, name length
    AppendAscii(expected, "CTestPoint");
    Append(expected, PointBytes(1, 2));            // object 2 (the class is 1)
    Append(expected, Bytes({0x01, 0x80}));         // class 1 again
    Append(expected, PointBytes(-1, 3));           // object 3
    Append(expected, Bytes({0x02, 0x00}));         // object 2 again
    Append(expected, Bytes({0x00, 0x00}));         // null
    ASSERT_EQ(bytes, expected);

    int before = g_liveObjects;
    LoadBytes(bytes, [&](CArchive& ar) {
        CTestPoint *p1, *p2, *p3, *p4;
        ar >> p1 >> p2 >> p3 >> p4;
        // Only p1 and p2 are owned: p3 is the same object as p1 and p4 is null, so exactly two
        // objects were created.
        std::unique_ptr<CTestPoint> own1(p1), own2(p2);
        ASSERT_TRUE(p1 && p2);
        EXPECT_EQ(p1->x, 1);
        EXPECT_EQ(p1->y, 2);
        EXPECT_EQ(p2->x, -1);
        EXPECT_EQ(p2->y, 3);
        EXPECT_EQ(p3, p1);
        EXPECT_EQ(p4, nullptr);
        EXPECT_EQ(g_liveObjects, before + 2);
    });
    EXPECT_EQ(g_liveObjects, before);
}

TEST(ArchiveObjects, BigTagsBeyondIndex0x7FFE)
{
    // Class A is index 1, its objects 2 .. 0x8000; class B then gets 0x8001.
    const int count = 0x7FFF;
    std::vector<std::unique_ptr<CTestPoint>> points;
    for (int i = 0; i < count; ++i)
        points.push_back(std::make_unique<CTestPoint>(i, 0));
    CTestLabel first, second;
    first.text = "one";
    second.text = "two";

    std::vector<BYTE> bytes = StoreBytes([&](CArchive& ar) {
        for (auto& p : points)
            ar << p.get();
        ar << &first << &second;  // second: class 0x8001 again, in the big form
        ar << points.back().get() << points[0x7FFD].get();  // objects 0x8000 (big) and 0x7FFF (big)
    });
    // The tail: class tag 0x7FFF + 0x80008001, then the label, then two big object tags.
    std::vector<BYTE> tail = Bytes({0xFF, 0x7F, 0x01, 0x80, 0x00, 0x80, 0xFF, 0xFE, 0xFF, 0x03, 't', 0, 'w', 0, 'o', 0,
                                    0xFF, 0x7F, 0x00, 0x80, 0x00, 0x00, 0xFF, 0x7F, 0xFF, 0x7F, 0x00, 0x00});
    ASSERT_GE(bytes.size(), tail.size());
    // Only the end is compared. Class reference 0x8001 does not fit in 15 bits beside the class
    // bit, so the escape word 0x7FFF is written, then a DWORD holding 0x80000000 | 0x8001. Object
    // 0x7FFF needs the big form too, because that word is itself the escape.
    EXPECT_EQ(std::vector<BYTE>(bytes.end() - tail.size(), bytes.end()), tail);

    LoadBytes(bytes, [&](CArchive& ar) {
        std::vector<std::unique_ptr<CObject>> owned;
        CTestPoint* p = nullptr;
        // Points come back in stored order, so the i-th read has x equal to i.
        for (int i = 0; i < count; ++i) {
            ar >> p;
            ASSERT_EQ(p->x, i);
            owned.emplace_back(p);
        }
        CTestLabel *l1, *l2;
        ar >> l1 >> l2;
        owned.emplace_back(l1);
        owned.emplace_back(l2);
        EXPECT_EQ(l1->text, "one");
        EXPECT_EQ(l2->text, "two");
        CTestPoint *last, *earlier;
        ar >> last >> earlier;
        // Object 0x8000 is the last point, and object 0x7FFF is point 0x7FFD, because points start
        // at index 2.
        EXPECT_EQ(last, owned[count - 1].get());
        EXPECT_EQ(earlier, owned[0x7FFD].get());
    });
}

// Builds a new-class tag: the 0xFFFF marker, then the schema and the name length as little-endian
// WORDs, then the name's bytes without a terminator.
std::vector<BYTE> NewClassTag(WORD schema, const std::string& name)
{
    std::vector<BYTE> out = Bytes({0xFF, 0xFF, schema & 0xFF, schema >> 8, static_cast<int>(name.size() & 0xFF),
                                   static_cast<int>(name.size() >> 8)});
    AppendAscii(out, name);
    return out;
}

TEST(ArchiveObjects, VersionableClassReadsOlderSchema)
{
    // Schema 2 is newer than the class (1) but the class is versionable: it
    // is told the schema and reads the extra field.
    std::vector<BYTE> bytes = NewClassTag(2, "CTestLabel");
    // Then the object: a one-unit UTF-16 text "x", then the schema-2 DWORD 7.
    Append(bytes, Bytes({0xFF, 0xFE, 0xFF, 0x01, 'x', 0, 7, 0, 0, 0}));
    LoadBytes(bytes, [](CArchive& ar) {
        CTestLabel* label = nullptr;
        ar >> label;
        std::unique_ptr<CTestLabel> own(label);
        EXPECT_EQ(label->seenSchema, 2u);
        EXPECT_EQ(label->text, "x");
        EXPECT_EQ(label->extra, 7u);
        EXPECT_EQ(ar.GetObjectSchema(), static_cast<UINT>(-1));
    });
}

// Every malformed tag raises CArchiveException with its cause and leaves no
// object allocated.
TEST(ArchiveObjects, MalformedTagsAreRefused)
{
    struct Case {
        const char* name;
        std::vector<BYTE> bytes;
        const CRuntimeClass* requested;
        CArchiveException::Cause cause;
    };
    // The class tag, then five bytes: one whole LONG and one byte of the second.
    std::vector<BYTE> truncatedFields = NewClassTag(1, "CTestPoint");
    Append(truncatedFields, Bytes({1, 0, 0, 0, 2}));
    std::vector<BYTE> secondRefersAhead = NewClassTag(1, "CTestPoint");
    Append(secondRefersAhead, PointBytes(0, 0));
    Append(secondRefersAhead, Bytes({0x03, 0x00}));  // object 3 was never read
    std::vector<BYTE> objectAsClass = NewClassTag(1, "CTestPoint");
    Append(objectAsClass, PointBytes(0, 0));
    Append(objectAsClass, Bytes({0x02, 0x80}));  // index 2 is an object, not a class
    std::vector<BYTE> classAsObject = NewClassTag(1, "CTestPoint");
    Append(classAsObject, PointBytes(0, 0));
    Append(classAsObject, Bytes({0x01, 0x00}));  // index 1 is a class, not an object

    // For the wrong schema, 0 differs from CTestPoint's fixed schema 1. A name length of 0xFFFF
    // with one byte behind it must fail as endOfFile rather than allocate. The big class tag FF
    // 7F, then 01 00 00 80, names class 1, which was never read.
    const Case cases[] = {
        {"unregistered name", NewClassTag(0, "CTestCreatable"), nullptr, CArchiveException::badClass},
        {"unknown name", NewClassTag(0, "Nothing"), nullptr, CArchiveException::badClass},
        {"wrong schema", NewClassTag(0, "CTestPoint"), nullptr, CArchiveException::badSchema},
        {"other class than requested", NewClassTag(1, "CTestPoint"), RUNTIME_CLASS(CTestLabel),
         CArchiveException::badClass},
        {"empty stream", {}, nullptr, CArchiveException::endOfFile},
        {"truncated after the tag", Bytes({0xFF, 0xFF}), nullptr, CArchiveException::endOfFile},
        {"truncated class name", Bytes({0xFF, 0xFF, 0x01, 0x00, 0x0A, 0x00, 'C', 'T'}), nullptr,
         CArchiveException::endOfFile},
        {"class name longer than the stream", Bytes({0xFF, 0xFF, 0x01, 0x00, 0xFF, 0xFF, 'C'}), nullptr,
         CArchiveException::endOfFile},
        {"truncated big tag", Bytes({0xFF, 0x7F, 0x01}), nullptr, CArchiveException::endOfFile},
        {"truncated object fields", truncatedFields, nullptr, CArchiveException::endOfFile},
        {"object index never read", Bytes({0x05, 0x00}), nullptr, CArchiveException::badIndex},
        {"class index never read", Bytes({0x01, 0x80}), nullptr, CArchiveException::badIndex},
        {"big class index never read", Bytes({0xFF, 0x7F, 0x01, 0x00, 0x00, 0x80}), nullptr,
         CArchiveException::badIndex},
        {"reference ahead", secondRefersAhead, nullptr, CArchiveException::badIndex},
        {"object index used as class", objectAsClass, nullptr, CArchiveException::badIndex},
        {"class index used as object", classAsObject, nullptr, CArchiveException::badIndex},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int before = g_liveObjects;
        std::vector<std::unique_ptr<CObject>> owned;
        // A null requested class accepts any registered class; a non-null one must match, or the
        // read fails with badClass.
        LoadBytes(c.bytes, [&](CArchive& ar) {
            try {
                for (;;)  // read until the fault: the good objects before it are owned here
                    owned.emplace_back(ar.ReadObject(c.requested));
            } catch (const CArchiveException& e) {
                EXPECT_EQ(e.m_cause, c.cause);
            }
        });
        // Clearing frees the good objects read before the fault, so the count matches only if the
        // failing read itself left nothing allocated.
        owned.clear();
        EXPECT_EQ(g_liveObjects, before);
    }
}

TEST(ArchiveObjects, StoringAnUnserialisableObjectIsRefused)
{
    CTestCreatable object;
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    // Storing an object whose class is not serialisable throws at once.
    EXPECT_THROW(ar << &object, CArchiveException);
}

}  // namespace
