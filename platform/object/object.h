#pragma once
// The object base of the class library: run-time class information, creation
// by class name for registered (serialisable) classes, and the macros that
// declare and implement them.
//
// A CRuntimeClass is a constant built at compile time. Creation by name
// knows only the classes registered explicitly: each library's startup
// object registers its serialisable classes (so reading an archive never
// depends on which object files the linker happened to keep) and
// unregisters them when it stops. The registry is thread-safe.

#include <string_view>

#include "platform/core/types.h"

class CObject;
class CArchive;

// Or-ed into a class's schema: the class reads older schemas itself and asks
// the archive which one it is reading (CArchive::GetObjectSchema).
constexpr UINT VERSIONABLE_SCHEMA = 0x80000000u;
// Schema of classes that cannot be written to an archive.
constexpr UINT NO_SCHEMA = 0xFFFFu;

struct CRuntimeClass {
    const char* m_lpszClassName;
    int m_nObjectSize;
    UINT m_wSchema;                   // NO_SCHEMA when not serialisable; may carry VERSIONABLE_SCHEMA
    CObject* (*m_pfnCreateObject)();  // null when the class cannot be created dynamically
    const CRuntimeClass* m_pBaseClass;

    // A new object of this class, or null when the class is not creatable.
    CObject* CreateObject() const;
    BOOL IsDerivedFrom(const CRuntimeClass* base) const;
    BOOL IsSerializable() const { return m_wSchema != NO_SCHEMA; }
    // The schema as written into an archive (without the versionable flag).
    WORD GetStoredSchema() const { return static_cast<WORD>(m_wSchema & ~VERSIONABLE_SCHEMA); }

    // Looks a class up among the registered ones (exact, case-sensitive name);
    // null for a name that was never registered.
    static const CRuntimeClass* FromName(std::string_view name);
    // A new object of a registered class; null for any other name.
    static CObject* CreateObject(std::string_view name);
};

// Enters a serialisable, creatable class into the registry. FALSE when the
// class is not creatable or another class already holds the name.
BOOL RegisterRuntimeClass(const CRuntimeClass* cls);
// Takes the class out again; FALSE when it was not registered.
BOOL UnregisterRuntimeClass(const CRuntimeClass* cls);

class CObject {
public:
    virtual ~CObject() = default;

    virtual const CRuntimeClass* GetRuntimeClass() const;
    // Writes or reads the object's fields; the base has none.
    virtual void Serialize(CArchive& ar);

    BOOL IsKindOf(const CRuntimeClass* cls) const;
    BOOL IsSerializable() const { return GetRuntimeClass()->IsSerializable(); }

    static const CRuntimeClass classCObject;
    static constexpr const CRuntimeClass* GetThisClass() noexcept { return &classCObject; }

protected:
    CObject() = default;
    CObject(const CObject&) = default;
    CObject& operator=(const CObject&) = default;
};

#define RUNTIME_CLASS(class_name) (class_name::GetThisClass())

// Run-time class information only.
#define DECLARE_DYNAMIC(class_name)                                                              \
public:                                                                                          \
    static const CRuntimeClass class##class_name;                                                \
    static constexpr const CRuntimeClass* GetThisClass() noexcept { return &class##class_name; } \
    const CRuntimeClass* GetRuntimeClass() const override;

// Run-time class information and a factory (CRuntimeClass::CreateObject).
#define DECLARE_DYNCREATE(class_name) \
    DECLARE_DYNAMIC(class_name)       \
    static CObject* CreateObject();

// Creatable and writable to an archive; created by name once registered.
#define DECLARE_SERIAL(class_name) DECLARE_DYNCREATE(class_name)

#define VANTYRA_IMPLEMENT_RUNTIMECLASS(class_name, base_name, schema, factory)                            \
    const CRuntimeClass class_name::class##class_name = {#class_name, static_cast<int>(sizeof(class_name)), \
                                                         (schema), (factory), base_name::GetThisClass()};  \
    const CRuntimeClass* class_name::GetRuntimeClass() const { return &class_name::class##class_name; }

#define IMPLEMENT_DYNAMIC(class_name, base_name) \
    VANTYRA_IMPLEMENT_RUNTIMECLASS(class_name, base_name, NO_SCHEMA, nullptr)

#define IMPLEMENT_DYNCREATE(class_name, base_name)                 \
    CObject* class_name::CreateObject() { return new class_name; } \
    VANTYRA_IMPLEMENT_RUNTIMECLASS(class_name, base_name, NO_SCHEMA, &class_name::CreateObject)

#define IMPLEMENT_SERIAL(class_name, base_name, schema)                       \
    CObject* class_name::CreateObject() { return new class_name; }            \
    VANTYRA_IMPLEMENT_RUNTIMECLASS(class_name, base_name, (schema), &class_name::CreateObject)
