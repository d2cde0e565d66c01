/*
 * Tests the reference-counting base class and the pointer array collection. Counted records each
 * destruction in a global atomic, so each counting test resets g_deleted and then checks how many
 * objects were freed. A new object holds one reference, and the Release that brings it to zero
 * deletes it. The collection tests use the addresses of three globals as distinct pointer values
 * and reach the array both directly and through its ICollection_T interface, with a heap-allocated
 * iterator position.
 */
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/common/collections.h"
#include "foundation/common/ref_count.h"

namespace {

// The counter is atomic because the concurrent test destroys objects from several threads at once.
std::atomic<int> g_deleted{0};

class Counted : public Common::CRefCountObj {
protected:
    // The destructor is protected, so the tests end objects only through Release, never with
    // delete.
    ~Counted() override { ++g_deleted; }
};

TEST(RefCount, NewObjectReleasedOnceIsDeletedAndReleaseReturnsZero)
{
    g_deleted = 0;
    auto* obj = new Counted;
    // A new object starts at 1, so the first AddRef returns 2.
    EXPECT_EQ(obj->AddRef(), 2);
    EXPECT_EQ(obj->Release(), 1);
    EXPECT_EQ(g_deleted.load(), 0);
    EXPECT_EQ(obj->Release(), 0);
    EXPECT_EQ(g_deleted.load(), 1);
}

TEST(RefCount, ConcurrentReleaseFreesExactlyOnce)
{
    g_deleted = 0;
    constexpr int kObjects = 200;
    constexpr int kThreads = 8;
    std::vector<Counted*> objects;
    for (int i = 0; i < kObjects; ++i) {
        auto* o = new Counted;
        // With the reference from new, each object holds kThreads references, one per thread.
        for (int t = 1; t < kThreads; ++t)
            o->AddRef();
        objects.push_back(o);
    }
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (auto* o : objects) {
                o->AddRef();
                o->Release();
                o->Release();
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(g_deleted.load(), kObjects);
}

TEST(RefCount, QueryGuidAnswersItsTwoInterfacesOnly)
{
    auto* obj = new Counted;
    void* out = nullptr;
    ASSERT_TRUE(obj->QueryGuid(Common::IID_IRefCount, &out));
    EXPECT_EQ(out, static_cast<Common::IRefCount*>(obj));
    ASSERT_TRUE(obj->QueryGuid(Common::IID_IQueryGuid, &out));
    EXPECT_EQ(out, static_cast<Common::IQueryGuid*>(obj));
    // The sentinel shows that a failed QueryGuid leaves the out pointer as it was.
    void* untouched = reinterpret_cast<void*>(0x1234);
    GUID other = Common::IID_IRefCount;
    // Flipping one bit of Data1 gives a GUID that differs from both answered interfaces.
    other.Data1 ^= 1;
    EXPECT_FALSE(obj->QueryGuid(other, &untouched));
    EXPECT_EQ(untouched, reinterpret_cast<void*>(0x1234));
    EXPECT_EQ(obj->GetRefCount(), 1) << "QueryGuid adds no reference";
    obj->Release();
}

// Only the addresses of these globals are used, as distinct non-null pointers.
int A, B, C;

TEST(Collections, RemoveIndexOfAndWrappingSearches)
{
    Common::CCArray_T<int*> arr;
    arr.Add(&A); arr.Add(&B); arr.Add(&A);
    // Remove drops every occurrence of the value, so [A, B, A] becomes [B].
    arr.Remove(&A);
    ASSERT_EQ(arr.GetSize(), 1);
    EXPECT_EQ(arr.GetAt(0), &B);

    Common::CCArray_T<int*> baa;
    baa.Add(&B); baa.Add(&A); baa.Add(&A);
    // IndexOf returns the first match: index 1, not 2.
    EXPECT_EQ(baa.IndexOf(&A), 1);
    EXPECT_EQ(Common::CCArray_T<int*>().IndexOf(&A), -1);

    Common::CCArray_T<int*> abc;
    abc.Add(&A); abc.Add(&B); abc.Add(&C);
    int index = 1;
    // The search starts after the given index and wraps past the end. From 1 it passes B and C,
    // finds A at 0 and stores 0.
    EXPECT_TRUE(abc.FindNext(index, &A));
    EXPECT_EQ(index, 0);
    index = 0;
    EXPECT_TRUE(abc.FindNext(index, &C));
    EXPECT_EQ(index, 2);
    index = 0;
    // FindPrev moves backwards from 0, wraps to index 2 (C) and then finds B at 1.
    EXPECT_TRUE(abc.FindPrev(index, &B)) << "wraps to the end";
    EXPECT_EQ(index, 1);
    int none = 0;
    index = 1;
    // On failure the index keeps its starting value.
    EXPECT_FALSE(abc.FindNext(index, &none));
    EXPECT_EQ(index, 1);
}

TEST(Collections, PositionsAtTheEndAndInsertBeyondTheEnd)
{
    Common::CCArray_T<int*> arr;
    Common::ICollection_T<int*>& coll = arr;
    std::unique_ptr<Common::CCIterPos> owned = coll.NewIterPos();
    Common::CCIterPos* pos = owned.get();
    // On an empty collection MoveLast gives -1 and leaves the position at the end. Reads there
    // return null, while SetAt and RemoveAt throw.
    EXPECT_EQ(coll.MoveLast(pos), -1);
    EXPECT_TRUE(coll.IsEnd(pos));
    EXPECT_EQ(coll.GetAt(pos), nullptr);
    EXPECT_EQ(coll.GetPtrAt(pos), nullptr);
    EXPECT_THROW(coll.SetAt(pos, &A), CInvalidArgException);
    EXPECT_THROW(coll.RemoveAt(pos), CInvalidArgException);

    arr.Add(&A); arr.Add(&B); arr.Add(&C);
    // Writing the array position's index directly puts it two past the end of the 3 elements.
    static_cast<Common::CCArrayPos*>(pos)->m_index = 5;
    // Inserting at index 5 of a 3-element array fills indices 3 and 4 with null, giving a count of
    // 6.
    coll.InsertAt(pos, &A);
    ASSERT_EQ(coll.GetCount(), 6);
    EXPECT_EQ(arr.GetAt(3), nullptr);
    EXPECT_EQ(arr.GetAt(4), nullptr);
    EXPECT_EQ(arr.GetAt(5), &A);
    // Both calls give the address of the element at the position.
    EXPECT_EQ(coll.GetRefAt(pos), coll.GetPtrAt(pos));

    coll.MoveFirst(pos);
    coll.RemoveAt(pos);
    EXPECT_EQ(coll.GetAt(pos), &B) << "the position then names the following element";
    coll.RemoveAll();
    EXPECT_EQ(coll.GetCount(), 0);
}

}  // namespace
