#pragma once
// The highlight settings (the cursor, the left click, the right click): a
// brush plus a shape from the highlight-shape table, a size factor, a speed
// and a reversed-animation flag. The painter of the recording engine builds
// itself from these values.
//
// Threads: UI thread only.

#include "settings/model/leaf_props.h"

// The highlight-shape table: id, name (also the "type" attribute) and flags.
constexpr unsigned long long HS_CURSOR = 0x1;
constexpr unsigned long long HS_LEFT_CLICK = 0x2;
constexpr unsigned long long HS_RIGHT_CLICK = 0x4;
constexpr unsigned long long HS_NO_COLOR = 0x10000;
constexpr unsigned long long HS_NO_REVERSE = 0x20000;
constexpr unsigned long long HS_NO_OPACITY = 0x40000;
constexpr unsigned long long HS_NO_SPEED = 0x80000;
constexpr unsigned long long HS_NO_SIZE = 0x100000;

struct HighlightShapeRow {
    int id;
    const wchar_t* name;
    unsigned long long flags;
};
// The rows in table order, ended by a row whose name is null.
extern const HighlightShapeRow HighlightShape[];
const HighlightShapeRow* FindHighlightShape(int id);

// A size or speed factor (0..1) in hundredths, as the "scale" and "speed"
// attributes and the editor's sliders hold it: rounded to the nearest, so
// that a value read from its hundredths gives the same hundredths again
// (cut toward zero, 0.29 would come back as 28).
int HighlightHundredths(double fraction);

class CCurHighlighterProp : public CBrushProp {
public:
    CCurHighlighterProp(CPropsProvider* provider, const wxString& name, SettingId id, int shape, const CAppBrush& brush,
                        const wxString& description);

    wxString GetXmlTag() const override { return wxS("Highlighter"); }
    void WriteValueAttrs(pugi::xml_node element) override;
    BOOL ReadValueAttrs(pugi::xml_node element) override;
    // "No" for shape 0, else the shape's name.
    wxString FormatValue() const override;
    // Nine integers "%d%d|%d|%d|%d|%d|%d|%d|%d": shape, gradient, colours, opacity.
    BOOL ParseValue(const wxString& text) override;
    BOOL IsModified() const override;
    void CommitModifiedValue() override;
    void ResetOriginalValue() override;

    // The editor ended with OK: values stored directly, a change announced.
    void ApplyEditorResult(const CAppBrush& brush, int shape, double scale, double speed, BOOL reverse);

    int GetEventMask() const { return m_eventMask; }
    int GetShape() const { return m_shape; }
    double GetScale() const { return m_scale; }
    double GetSpeed() const { return m_speed; }
    BOOL GetReverse() const { return m_reverse; }

protected:
    int m_eventMask = 0;
    int m_shape;
    int m_refShape;
    double m_scale = 1.0, m_refScale = 1.0;
    double m_speed = 0, m_refSpeed = 0;
    BOOL m_reverse = FALSE, m_refReverse = FALSE;
};

class CHighlightCursorProp : public CCurHighlighterProp {
public:
    CHighlightCursorProp(CPropsProvider* provider, const wxString& name, const CAppBrush& brush, const wxString& description);
};

class CHighlightLClickProp : public CCurHighlighterProp {
public:
    CHighlightLClickProp(CPropsProvider* provider, const wxString& name, const CAppBrush& brush, const wxString& description);
};

class CHighlightRClickProp : public CCurHighlighterProp {
public:
    CHighlightRClickProp(CPropsProvider* provider, const wxString& name, const CAppBrush& brush, const wxString& description);
};
