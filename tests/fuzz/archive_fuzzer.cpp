// Fuzz target: the archive's loading side, with every value form and every
// archivable class (paths and pictures), as objects and as values read in
// place. An input is read as operations (archive_ops.h) until the archive
// refuses it. What was read is then stored again and read back: each value
// must come back with the same stored form, and an object met twice must be
// met twice again.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "foundation/common/bitmap.h"
#include "foundation/common/foundation_startup.h"
#include "foundation/common/path_spec.h"
#include "platform/messages/message_layer_startup.h"
#include "platform/object/archive.h"
#include "tests/fuzz/archive_ops.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/platform/object/archive_test_util.h"

namespace {

using fuzz::ArchiveOp;
using Store = std::function<void(CArchive&)>;

struct Item {
    Item(ArchiveOp op, Store store, int sameAs = -1) : op(op), store(std::move(store)), sameAs(sameAs) {}

    ArchiveOp op;
    Store store;             // writes the value again as it was read
    std::vector<BYTE> form;  // what store writes into an archive of its own
    int sameAs;              // an object read before: the item that first read it
};

// The objects an archive hands to its reader, with the item that first read each.
class CReadObjects {
public:
    int Find(const CObject* object) const
    {
        for (const auto& [owned, item] : m_objects)
            if (owned.get() == object)
                return item;
        return -1;
    }
    void Adopt(CObject* object, int item) { m_objects.emplace_back(std::unique_ptr<CObject>(object), item); }

private:
    std::vector<std::pair<std::unique_ptr<CObject>, int>> m_objects;
};

// A value the archive reads with >> and writes with <<.
template <class T>
Store ReadPlain(CArchive& ar)
{
    T value{};
    ar >> value;
    return [value](CArchive& out) { out << value; };
}

// A value that reads and writes itself in place.
template <class T>
Store ReadValue(CArchive& ar)
{
    auto value = std::make_shared<T>();
    value->Serialize(ar);
    return [value](CArchive& out) { value->Serialize(out); };
}

Item ReadObjectItem(CArchive& ar, ArchiveOp op, const CRuntimeClass* requested, CReadObjects& objects, int index)
{
    CObject* object = ar.ReadObject(requested);
    const int sameAs = object ? objects.Find(object) : -1;
    if (object && sameAs < 0)
        objects.Adopt(object, index);
    return Item(op, [object](CArchive& out) { out.WriteObject(object); }, sameAs);
}

Item ReadItem(CArchive& ar, ArchiveOp op, CReadObjects& objects, int index)
{
    switch (op) {
    case ArchiveOp::Byte: return Item(op, ReadPlain<BYTE>(ar));
    case ArchiveOp::Word: return Item(op, ReadPlain<WORD>(ar));
    case ArchiveOp::Short: return Item(op, ReadPlain<short>(ar));
    case ArchiveOp::Dword: return Item(op, ReadPlain<DWORD>(ar));
    case ArchiveOp::Long: return Item(op, ReadPlain<LONG>(ar));
    case ArchiveOp::LongLong: return Item(op, ReadPlain<LONGLONG>(ar));
    case ArchiveOp::ULongLong: return Item(op, ReadPlain<ULONGLONG>(ar));
    case ArchiveOp::Float: return Item(op, ReadPlain<float>(ar));
    case ArchiveOp::Double: return Item(op, ReadPlain<double>(ar));
    case ArchiveOp::Text: return Item(op, ReadPlain<wxString>(ar));
    case ArchiveOp::Time: return Item(op, ReadPlain<CTime>(ar));
    case ArchiveOp::TimeSpan: return Item(op, ReadPlain<CTimeSpan>(ar));
    case ArchiveOp::Count: {
        BYTE elementBytes = 0;
        ar >> elementBytes;
        const ULONGLONG count = ar.ReadCount(elementBytes);
        return Item(op, [elementBytes, count](CArchive& out) {
            out << elementBytes;
            out.WriteCount(count);
        });
    }
    case ArchiveOp::AnyObject: return ReadObjectItem(ar, op, nullptr, objects, index);
    case ArchiveOp::DirSpecObject: return ReadObjectItem(ar, op, RUNTIME_CLASS(CDirSpec), objects, index);
    case ArchiveOp::FileSpecObject: return ReadObjectItem(ar, op, RUNTIME_CLASS(CFileSpec), objects, index);
    case ArchiveOp::DibObject: return ReadObjectItem(ar, op, RUNTIME_CLASS(Common::CGDib), objects, index);
    case ArchiveOp::DirSpecValue: return Item(op, ReadValue<CDirSpec>(ar));
    case ArchiveOp::FileSpecValue: return Item(op, ReadValue<CFileSpec>(ar));
    case ArchiveOp::PathSpecValue: return Item(op, ReadValue<CPathSpec>(ar));
    case ArchiveOp::DibValue: return Item(op, ReadValue<Common::CGDib>(ar));
    case ArchiveOp::End: break;
    }
    fuzz::Fail("operation out of range");
}

// Reads at most maxItems operations; stops quietly where the archive refuses
// the input (the library's exceptions). Anything else thrown is a fault.
std::vector<Item> ReadItems(std::vector<BYTE> bytes, CReadObjects& objects, size_t maxItems)
{
    std::vector<Item> items;
    try {
        LoadBytes(std::move(bytes), [&](CArchive& ar) {
            while (items.size() < maxItems && ar.GetRemainingLength() > 0) {
                BYTE code = 0;
                ar >> code;
                const auto op = static_cast<ArchiveOp>(code % fuzz::kArchiveOpCount);
                items.push_back(ReadItem(ar, op, objects, static_cast<int>(items.size())));
            }
        });
    } catch (const CException&) {
    }
    for (Item& item : items)
        item.form = StoreBytes(item.store);
    return items;
}

// The libraries that register the archivable classes, started once and kept
// for the life of the process: the fuzzer ends with exit(), and stopping them
// then would join a thread during static destruction.
CMessageLayerStartup* g_messageLayer = nullptr;
CFoundationStartup* g_foundation = nullptr;

}  // namespace

// Objects are created by class name: a class missing from the registry would
// leave every object form untested without a word.
extern "C" void FuzzTargetInitialize()
{
    g_messageLayer = new CMessageLayerStartup();
    g_foundation = new CFoundationStartup();
    for (const char* name : {"CDirSpec", "CFileSpec", "CGDib"})
        if (!CRuntimeClass::FromName(name))
            fuzz::Fail("an archivable class is not registered");
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CReadObjects objects;
    const std::vector<Item> items = ReadItems(std::vector<BYTE>(data, data + size), objects, SIZE_MAX);
    if (items.empty())
        return 0;

    std::vector<BYTE> replay = StoreBytes([&](CArchive& ar) {
        for (const Item& item : items) {
            ar << static_cast<BYTE>(item.op);
            item.store(ar);
        }
    });
    // Counts were checked against what followed them in the input: the same
    // room follows them here.
    replay.resize(replay.size() + size, 0);

    CReadObjects objectsAgain;
    const std::vector<Item> again = ReadItems(std::move(replay), objectsAgain, items.size());
    if (again.size() != items.size())
        fuzz::Fail("what the archive read cannot be read again once stored");
    for (size_t i = 0; i < items.size(); ++i) {
        if (again[i].op != items[i].op || again[i].form != items[i].form)
            fuzz::Fail("a value read from an archive changed when stored and read again");
        if (again[i].sameAs != items[i].sameAs)
            fuzz::Fail("an object read twice is not the same object when stored and read again");
    }
    return 0;
}
