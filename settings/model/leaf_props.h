#pragma once
// The general setting classes the declared trees are built from: a group, a
// boolean, a boolean that shows or hides its sub-items, a rectangle, a size,
// a brush, a byte block holding an archived object, a text stored scrambled,
// and the base of settings edited in a popup.
//
// Threads: UI thread only, as every CAppProp.

#include <vector>

#include "settings/model/app_prop.h"

class CAppPropGroup : public CAppProp {
public:
    CAppPropGroup(CPropsProvider* provider, const wxString& name, SettingId id, const wxString& description);
    BOOL IsMappedById() const override { return FALSE; }
    wxString GetXmlTag() const override { return wxS("Group"); }
    void WriteValueAttrs(pugi::xml_node) override {}
    BOOL ReadValueAttrs(pugi::xml_node) override { return TRUE; }
};

class CBoolProp : public CAppProp {
public:
    CBoolProp(CPropsProvider* provider, const wxString& name, SettingId id, BOOL value, const wxString& description);
    // The check box was clicked (or Space, or a double click): the value is
    // inverted and announced without consent.
    virtual void Toggle();
};

// A boolean whose sub-items are shown only while it is Yes; it remembers
// whether it is expanded ("exp" attribute).
class CBoolGroupProp : public CBoolProp {
public:
    CBoolGroupProp(CPropsProvider* provider, const wxString& name, SettingId id, BOOL value, const wxString& description);
    wxString FormatValue() const override;
    void WriteValueAttrs(pugi::xml_node element) override;
    BOOL ReadValueAttrs(pugi::xml_node element) override;
    void Toggle() override;
    // Sub-items follow the value; expansion follows the remembered state.
    virtual void ApplyState();

private:
    BOOL m_rememberedExpansion = TRUE;
};

class CRectProp : public CAppProp {
public:
    CRectProp(CPropsProvider* provider, const wxString& name, SettingId id, const RECT& rect, const wxString& description);
    wxString GetXmlTag() const override { return wxS("Rect"); }
    void WriteValueAttrs(pugi::xml_node element) override;
    BOOL ReadValueAttrs(pugi::xml_node element) override;
    wxString FormatValue() const override;
    BOOL ParseValue(const wxString& text) override;
    BOOL SetValue(const CPropValue&) override { return FALSE; }
    BOOL SetRect(const RECT& rect) override;
    RECT GetRect() const override { return m_rect; }
    BOOL IsModified() const override { return !(m_rect == m_committedRect); }
    void CommitModifiedValue() override { m_committedRect = m_rect; }
    void ResetOriginalValue() override { m_rect = m_committedRect; }

private:
    RECT m_rect;
    RECT m_committedRect;
};

class CSizeProp : public CAppProp {
public:
    CSizeProp(CPropsProvider* provider, const wxString& name, SettingId id, const SIZE& size, const wxString& description);
    wxString GetXmlTag() const override { return wxS("Size"); }
    void WriteValueAttrs(pugi::xml_node element) override;
    BOOL ReadValueAttrs(pugi::xml_node element) override;
    wxString FormatValue() const override;
    BOOL ParseValue(const wxString& text) override;
    BOOL SetValue(const CPropValue&) override { return FALSE; }
    BOOL SetSize(const SIZE& size) override;
    SIZE GetSize() const override { return m_size; }
    BOOL IsModified() const override { return !(m_size == m_committedSize); }
    void CommitModifiedValue() override { m_committedSize = m_size; }
    void ResetOriginalValue() override { m_size = m_committedSize; }

private:
    SIZE m_size;
    SIZE m_committedSize;
};

class CBrushProp : public CAppProp {
public:
    CBrushProp(CPropsProvider* provider, const wxString& name, SettingId id, const CAppBrush& brush,
               const wxString& description);
    wxString GetXmlTag() const override { return wxS("Brush"); }
    void WriteValueAttrs(pugi::xml_node element) override { WriteBrushAttrs(element); }
    BOOL ReadValueAttrs(pugi::xml_node element) override { ReadBrushAttrs(element); return TRUE; }
    BOOL SetBrush(const CAppBrush& brush) override;
    CAppBrush GetBrush() const override { return m_brush; }
    BOOL IsModified() const override { return !(m_brush == m_committedBrush); }
    void CommitModifiedValue() override { m_committedBrush = m_brush; }
    void ResetOriginalValue() override { m_brush = m_committedBrush; }

    // Each fraction written ×255 truncated; read /255 and clamped to 0..1,
    // the gradient type clamped to 0..18; absent attributes keep the value.
    void WriteBrushAttrs(pugi::xml_node element) const;
    void ReadBrushAttrs(pugi::xml_node element);

protected:
    CAppBrush m_brush;
    CAppBrush m_committedBrush;
};

// A byte block: the archive of an object, written as lower-case hex of a
// 4-byte length, a 4-byte CRC-32 (both least significant byte first) and
// the bytes. A damaged text leaves the block empty.
class CBlobProp : public CAppProp {
public:
    CBlobProp(CPropsProvider* provider, const wxString& name, SettingId id);
    wxString GetXmlTag() const override { return wxS("Binary"); }
    wxString FormatValue() const override { return EncodeHex(); }
    BOOL ParseValue(const wxString& text) override { return DecodeHex(text); }
    BOOL SetValue(const CPropValue&) override { return FALSE; }
    // Archives the object into the block (asks nothing, marks nothing).
    BOOL StoreObject(CObject& object) override;
    // Loads the object from the block; FALSE for an empty block or a failed load.
    BOOL LoadObject(CObject& object) override;
    BOOL IsModified() const override { return m_bytes != m_committedBytes; }
    void CommitModifiedValue() override { m_committedBytes = m_bytes; }
    void ResetOriginalValue() override { m_bytes = m_committedBytes; }

    wxString EncodeHex() const;
    BOOL DecodeHex(const wxString& text);
    const std::vector<BYTE>& GetBytes() const { return m_bytes; }

private:
    std::vector<BYTE> m_bytes;
    std::vector<BYTE> m_committedBytes;
};

// A text kept plain in memory and written scrambled with the given key (an
// empty key means the scrambler's default). It hides a value from a casual
// reader of the file; secrets never go through it. The scrambled code units
// (UTF-16, least significant byte first) are written in the hex form of a
// byte block: scrambled, a text holds control characters that XML 1.0 does
// not allow. A value that is not such a form is the scrambled text itself,
// as earlier versions wrote it.
class CCryptAppProp : public CAppProp {
public:
    CCryptAppProp(CPropsProvider* provider, const wxString& name, SettingId id, const wxString& text,
                  const wxString& description);
    wxString FormatValue() const override;
    BOOL ParseValue(const wxString& text) override;
    void SetScrambleKey(const wxString& key) { m_key = key; }

private:
    wxString m_key;
};

// Base of the settings edited in a popup (the hot keys).
class CPopupEditProp : public CAppProp {
public:
    CPopupEditProp(CPropsProvider* provider, const wxString& name, SettingId id, const wxString& description);
};
