/*
 * Defines an abstract collection that is walked through position objects, and an array that
 * implements it on top of a vector. A caller gets a position from NewIterPos, places it with
 * MoveFirst or MoveLast, steps with MoveNext or MovePrev, and stops when IsEnd reports the index
 * outside 0 to count minus 1. The accessors that take an int index throw CInvalidArgException on a
 * bad index. Failed allocations in Add and InsertAt surface as CMemoryException.
 */
#pragma once
// The collection interface with its array implementation and position
// objects. Collections hold pointers and never own what they point to.
// No lock: owners keep each collection on one thread at a time.

#include <memory>
#include <vector>

#include "platform/core/exceptions.h"
#include "platform/core/types.h"

namespace Common {

class CCIterPos {
public:
    virtual ~CCIterPos() = default;
};

template <class I>
class CCIterPos_T : public CCIterPos {
public:
    // Starts at -1, so a new position reads as past the end until it is moved.
    I m_index = -1;
};

using CCArrayPos = CCIterPos_T<int>;

template <class T>
class ICollection_T {
public:
    virtual ~ICollection_T() = default;
    // A new position, owned by the caller.
    virtual std::unique_ptr<CCIterPos> NewIterPos() = 0;
    virtual void MoveFirst(CCIterPos* pos) = 0;
    virtual void MoveNext(CCIterPos* pos) = 0;
    virtual void MovePrev(CCIterPos* pos) = 0;
    virtual int MoveLast(CCIterPos* pos) = 0;
    virtual void RemoveAt(CCIterPos* pos) = 0;
    virtual T GetAt(CCIterPos* pos) = 0;
    virtual T* GetPtrAt(CCIterPos* pos) = 0;
    virtual T* GetRefAt(CCIterPos* pos) = 0;
    virtual void SetAt(CCIterPos* pos, T element) = 0;
    virtual void InsertAt(CCIterPos* pos, T element) = 0;
    virtual BOOL FindNext(CCIterPos* pos, T element) = 0;
    virtual BOOL FindPrev(CCIterPos* pos, T element) = 0;
    virtual int GetCount() = 0;
    virtual void RemoveAll() = 0;
    virtual BOOL IsEnd(CCIterPos* pos) = 0;
};

template <class T, class ARG_T = T>
class CCArray_T : public ICollection_T<T> {
public:
    // --- array access ---
    int GetSize() const { return static_cast<int>(m_items.size()); }
    T GetAt(int index) const { Check(index); return m_items[index]; }
    T GetAt(int index) { Check(index); return m_items[index]; }
    T& ElementAt(int index) { Check(index); return m_items[index]; }
    T operator[](int index) const { return GetAt(index); }
    int Add(ARG_T element) { Grow([&] { m_items.push_back(element); }); return GetSize() - 1; }
    void SetAtIndex(int index, ARG_T element) { Check(index); m_items[index] = element; }
    void RemoveAtIndex(int index) { Check(index); m_items.erase(m_items.begin() + index); }

    // Removes every element equal to the pointer, scanning from the last index down.
    void Remove(ARG_T element)
    {
        // Walking downward keeps the indices not yet visited valid after each erase.
        for (int i = GetSize() - 1; i >= 0; --i)
            if (m_items[i] == element)
                m_items.erase(m_items.begin() + i);
    }

    // Looks after `index`, then wraps to the start; sets `index` to the match.
    BOOL FindNext(int& index, ARG_T element) const
    {
        // The start index itself is checked only after the wrap; for example, with items [a, b, a]
        // and index 2, nothing follows 2, so the wrap finds a at 0.
        for (int i = index + 1; i < GetSize(); ++i)
            if (m_items[i] == element) { index = i; return TRUE; }
        for (int i = 0; i < GetSize(); ++i)
            if (m_items[i] == element) { index = i; return TRUE; }
        return FALSE;
    }

    // Looks before `index` down to 0, then from the last index down.
    BOOL FindPrev(int& index, ARG_T element) const
    {
        // An index past the size is clamped so the scan starts at the last element; an index of -1
        // skips this loop entirely.
        for (int i = (index > GetSize() ? GetSize() : index) - 1; i >= 0; --i)
            if (m_items[i] == element) { index = i; return TRUE; }
        for (int i = GetSize() - 1; i >= 0; --i)
            if (m_items[i] == element) { index = i; return TRUE; }
        return FALSE;
    }

    int IndexOf(ARG_T element) const
    {
        for (int i = 0; i < GetSize(); ++i)
            if (m_items[i] == element)
                return i;
        return -1;
    }

    // --- ICollection_T ---
    std::unique_ptr<CCIterPos> NewIterPos() override { return std::make_unique<CCArrayPos>(); }
    void MoveFirst(CCIterPos* pos) override { Index(pos) = 0; }
    void MoveNext(CCIterPos* pos) override { ++Index(pos); }
    void MovePrev(CCIterPos* pos) override { --Index(pos); }
    // On an empty array this sets and returns -1, which IsEnd treats as the end.
    int MoveLast(CCIterPos* pos) override { return Index(pos) = GetSize() - 1; }
    void RemoveAt(CCIterPos* pos) override { RemoveAtIndex(Index(pos)); }
    // Past the end this returns a default-constructed T instead of throwing.
    T GetAt(CCIterPos* pos) override { return IsEnd(pos) ? T() : m_items[Index(pos)]; }
    T* GetPtrAt(CCIterPos* pos) override { return IsEnd(pos) ? nullptr : &m_items[Index(pos)]; }
    T* GetRefAt(CCIterPos* pos) override
    {
        if (!IsEnd(pos))
            return &m_items[Index(pos)];
        // Outside the range the first element's address is returned instead; only an empty array
        // gives nullptr.
        return m_items.empty() ? nullptr : &m_items[0];
    }
    void SetAt(CCIterPos* pos, T element) override { SetAtIndex(Index(pos), element); }
    void InsertAt(CCIterPos* pos, T element) override
    {
        int index = Index(pos);
        // A negative index is refused, but an index at or beyond the end is accepted.
        if (index < 0)
            throw CInvalidArgException();
        Grow([&] {
            if (index < GetSize())
                m_items.insert(m_items.begin() + index, element);
            else {
                // Pads the gap with default values so the element lands exactly at the index:
                // index 5 in a three-element array fills 3 and 4, then adds at 5.
                m_items.resize(index, T());
                m_items.push_back(element);
            }
        });
    }
    // The index is passed by reference, so a match moves the position onto it and a miss leaves it
    // where it was.
    BOOL FindNext(CCIterPos* pos, T element) override { return FindNext(Index(pos), element); }
    BOOL FindPrev(CCIterPos* pos, T element) override { return FindPrev(Index(pos), element); }
    int GetCount() override { return GetSize(); }
    // Swapping with an empty vector releases the storage, which clear() would keep.
    void RemoveAll() override { std::vector<T>().swap(m_items); }
    BOOL IsEnd(CCIterPos* pos) override { return Index(pos) < 0 || Index(pos) >= GetSize(); }

private:
    // The cast is unchecked, so pos must be a CCArrayPos, as NewIterPos makes.
    static int& Index(CCIterPos* pos) { return static_cast<CCArrayPos*>(pos)->m_index; }
    void Check(int index) const
    {
        if (index < 0 || index >= GetSize())
            throw CInvalidArgException();
    }
    template <class F>
    void Grow(F f)
    {
        try {
            f();
        } catch (const std::bad_alloc&) {
            throw CMemoryException();
        }
    }

    std::vector<T> m_items;
};

}  // namespace Common
