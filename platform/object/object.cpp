/*
 * Defines the root CRuntimeClass for CObject and a process-wide registry that maps class names to
 * runtime classes. FromName and CreateObject by name read the registry, and RegisterRuntimeClass
 * and UnregisterRuntimeClass change it, each under the registry's mutex. IsKindOf and
 * IsDerivedFrom walk the base-class chain without touching the registry.
 */
#include "platform/object/object.h"

#include <map>
#include <mutex>
#include <string>

namespace {

struct Registry {
    std::mutex lock;
    // std::less<> lets find take a string_view without building a std::string.
    std::map<std::string, const CRuntimeClass*, std::less<>> classes;
};

// Built on first use; it holds no thread and only frees its map at exit.
Registry& GetRegistry()
{
    static Registry registry;
    return registry;
}

}  // namespace

// CObject has no base, no factory and NO_SCHEMA, so it can neither be created nor registered.
const CRuntimeClass CObject::classCObject = {"CObject", static_cast<int>(sizeof(CObject)), NO_SCHEMA, nullptr,
                                             nullptr};

const CRuntimeClass* CObject::GetRuntimeClass() const
{
    return &classCObject;
}

void CObject::Serialize(CArchive&)
{
}

BOOL CObject::IsKindOf(const CRuntimeClass* cls) const
{
    return GetRuntimeClass()->IsDerivedFrom(cls);
}

CObject* CRuntimeClass::CreateObject() const
{
    return m_pfnCreateObject ? m_pfnCreateObject() : nullptr;
}

BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const
{
    // A class counts as derived from itself. The walk stops at the null base of the root, so a
    // null argument yields FALSE.
    for (const CRuntimeClass* c = this; c; c = c->m_pBaseClass)
        if (c == base)
            return TRUE;
    return FALSE;
}

const CRuntimeClass* CRuntimeClass::FromName(std::string_view name)
{
    Registry& r = GetRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    auto it = r.classes.find(name);
    return it == r.classes.end() ? nullptr : it->second;
}

CObject* CRuntimeClass::CreateObject(std::string_view name)
{
    const CRuntimeClass* cls = FromName(name);
    return cls ? cls->CreateObject() : nullptr;
}

BOOL RegisterRuntimeClass(const CRuntimeClass* cls)
{
    if (!cls || !cls->m_pfnCreateObject || !cls->IsSerializable() || !cls->m_lpszClassName)
        return FALSE;
    Registry& r = GetRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    auto [it, inserted] = r.classes.emplace(cls->m_lpszClassName, cls);
    // Registering the same class twice succeeds. A different class under a taken name leaves the
    // first in place and returns FALSE.
    return inserted || it->second == cls ? TRUE : FALSE;
}

BOOL UnregisterRuntimeClass(const CRuntimeClass* cls)
{
    if (!cls || !cls->m_lpszClassName)
        return FALSE;
    Registry& r = GetRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    auto it = r.classes.find(std::string_view(cls->m_lpszClassName));
    // Only the entry holding this exact class is removed; a different class that shares the name
    // stays.
    if (it == r.classes.end() || it->second != cls)
        return FALSE;
    r.classes.erase(it);
    return TRUE;
}
