// The hot-key popup with the real key service: a chord typed with XTest is
// captured, stored and, once the main window registers it again, fires at
// once; cancelling brings the old key back; a combination another hot-key
// setting uses is refused with the conflict message.

#include <wx/button.h>
#include <wx/weakref.h>

#include "foundation/ui/message_box.h"
#include "platform/messages/messages.h"
#include "settings/model/key_names.h"
#include "settings/options/hotkey_service.h"
#include "settings/row_editors/hotkey_editor.h"
#include "tests/settings/row_editors/row_editor_test_support.h"

using namespace uitest;
using namespace rowtest;

namespace {

constexpr UINT VK_F9 = 0x78;

// The window the hot keys are registered for: records WM_HOTKEY ids.
class HotKeyWindow : public CMessageTarget {
public:
    HotKeyWindow() : hwnd(CreateWindowHandle(this)) {}
    ~HotKeyWindow() override { DestroyWindowHandle(hwnd); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM) override
    {
        if (message == WM_HOTKEY)
            ids.push_back(static_cast<int>(wParam));
        return 0;
    }
    HWND hwnd;
    std::vector<int> ids;
};

// Stands for the options list and the main window behind it: an announced
// change registers the hot key again, as the main window does.
class ReceiverView : public IPropertyView {
public:
    explicit ReceiverView(HWND window) : m_window(window) {}
    void OnPropertyChanged(CAppProp* prop) override
    {
        ++changes;
        if (auto* hotKey = dynamic_cast<CHotKeyProp*>(prop))
            hotKey->Register(m_window);
    }
    void RecalcLayout() override {}
    void RedrawProperty(CAppProp*) override { ++redraws; }
    int changes = 0;
    int redraws = 0;

private:
    HWND m_window;
};

CAppMessageBox* OpenBox()
{
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* box = dynamic_cast<CAppMessageBox*>(w); box && box->IsModal())
            return box;
    return nullptr;
}

class HotKeyEditorTest : public RowEditorTest {
protected:
    void SetUp() override
    {
        RowEditorTest::SetUp();
        SetHotKeyService(&service);
        prop.reset(props->FindProp(SettingId::kHotKeyRecordPause));
        hotKey = dynamic_cast<CHotKeyProp*>(prop.get());
        ASSERT_NE(hotKey, nullptr);
        ASSERT_EQ(hotKey->GetHotKey(), CAppHotKey(FVIRTKEY, VK_F10)) << "Record-Pause starts as F10";
        ASSERT_TRUE(hotKey->Register(window.hwnd));
        ASSERT_EQ(hotKey->GetState(), CHotKeyProp::Watched);
        hotKey->AttachView(&view);
    }
    void TearDown() override
    {
        if (hotKey) {
            hotKey->AttachView(nullptr);
            hotKey->Unregister();
        }
        prop.reset();
        RowEditorTest::TearDown();
        SetHotKeyService(nullptr);
    }
    // Opens the editor from the row and waits until its field has the keys.
    CHotkeyDlg* OpenEditor()
    {
        CHotKeyRowEditor editor;
        EXPECT_FALSE(editor.Edit(list, ValueRect(), *hotKey)) << "the popup answers later";
        CHotkeyDlg* popup = GetPopupChain().empty() ? nullptr : dynamic_cast<CHotkeyDlg*>(GetPopupChain().back());
        EXPECT_NE(popup, nullptr);
        if (!popup)
            return nullptr;
        EXPECT_TRUE(WaitViewable(popup));
        EXPECT_TRUE(PumpUntil([&] { return popup->IsActive() && wxWindow::FindFocus() == popup->GetEdit(); }));
        return popup;
    }
    bool WaitForText(CHotkeyDlg* popup, const wxString& text)
    {
        return PumpUntil([&] { return popup->GetEdit()->GetValue() == text; });
    }
    // Waits until that many hot keys (the test's marker left out) fired.
    bool WaitForHotKeys(size_t count)
    {
        return PumpUntil([&] { return Fired().size() >= count; });
    }
    // A combination only the test listens for: pressed after other keys and
    // seen to fire, it shows that the service has seen those keys as well.
    static constexpr int kMarkerId = 9999;
    void ListenForMarker() { ASSERT_TRUE(service.AddWatchedHotKey(window.hwnd, kMarkerId, MOD_CONTROL | MOD_ALT, VK_F12)); }
    bool PressMarker()
    {
        const auto before = std::count(window.ids.begin(), window.ids.end(), kMarkerId);
        input.Key("F12", {"ctrl", "alt"});
        return PumpUntil([&] { return std::count(window.ids.begin(), window.ids.end(), kMarkerId) > before; });
    }
    // The ids fired, the test's marker left out.
    std::vector<int> Fired() const
    {
        std::vector<int> fired;
        std::copy_if(window.ids.begin(), window.ids.end(), std::back_inserter(fired),
                     [](int id) { return id != kMarkerId; });
        return fired;
    }

    struct PropRelease {
        void operator()(CAppProp* p) const { p->Release(); }
    };
    CHotKeyService service;
    HotKeyWindow window;
    ReceiverView view{window.hwnd};
    std::unique_ptr<CAppProp, PropRelease> prop;
    CHotKeyProp* hotKey = nullptr;
    CXInput input;
};

}  // namespace

TEST_F(HotKeyEditorTest, ATypedChordIsStoredAndWorksAtOnce)
{
    // Listened for from before the editor frees the old key: the service's
    // key watch runs on throughout.
    ListenForMarker();
    wxWeakRef<CHotkeyDlg> popup(OpenEditor());
    ASSERT_TRUE(popup);
    EXPECT_EQ(hotKey->GetState(), CHotKeyProp::NotRegistered) << "the old key is free while the editor is open";
    EXPECT_EQ(popup->GetEdit()->GetValue(), "") << "the editor starts empty";
    EXPECT_EQ(popup->GetAssignButton()->GetLabel(), "Clear");

    // The old combination reaches the field as an ordinary key, and the
    // service, which sees every key, fires nothing for it.
    input.Key("F10");
    ASSERT_TRUE(WaitForText(popup.get(), "F10"));
    ASSERT_TRUE(PressMarker());
    EXPECT_TRUE(Fired().empty());
    ASSERT_TRUE(service.RemoveWatchedHotKey(window.hwnd, kMarkerId));

    input.Key("F9", {"ctrl", "shift"});
    ASSERT_TRUE(WaitForText(popup.get(), "Ctrl+Shift+F9"));
    EXPECT_EQ(popup->GetAssignButton()->GetLabel(), "Assign");
    ASSERT_TRUE(input.WaitHandled());
    SavePicture(popup.get(), "hotkey-editor.png");
    input.Key("Return");
    ASSERT_TRUE(PumpUntil([&] { return !popup; }));

    EXPECT_EQ(hotKey->GetHotKey(), CAppHotKey(FVIRTKEY | FCONTROL | FSHIFT, VK_F9));
    EXPECT_EQ(view.changes, 1) << "announced once";
    EXPECT_EQ(hotKey->GetState(), CHotKeyProp::Watched);
    EXPECT_TRUE(list->HasFocus() || wxWindow::FindFocus() == list) << "the list has the focus back";

    input.Key("F9", {"ctrl", "shift"});
    ASSERT_TRUE(WaitForHotKeys(1));
    // The new key again after the old one: had the old one fired, it would
    // show before the second.
    input.Key("F10");
    input.Key("F9", {"ctrl", "shift"});
    ASSERT_TRUE(WaitForHotKeys(2));
    EXPECT_EQ(Fired(), (std::vector<int>(2, int(SettingNumber(SettingId::kHotKeyRecordPause)))))
        << "the new key fires, the old one no more";

    props->SaveFile(FALSE);
    const std::string xml = ReadBytes(configFile);
    EXPECT_NE(xml.find("vkey=\"120\" mod=\"13\""), std::string::npos) << xml;
}

// Cancel (Escape on the emptied field) and a click outside both leave the
// old key working; the field's own Escape only empties it.
TEST_F(HotKeyEditorTest, CancelAndAClickOutsideKeepTheOldKey)
{
    wxWeakRef<CHotkeyDlg> popup(OpenEditor());
    ASSERT_TRUE(popup);
    input.Key("F9");
    ASSERT_TRUE(WaitForText(popup.get(), "F9"));
    input.Key("Escape");
    ASSERT_TRUE(WaitForText(popup.get(), ""));
    EXPECT_TRUE(popup) << "Escape after a capture empties the field";
    input.Key("Escape");
    ASSERT_TRUE(PumpUntil([&] { return !popup; }));
    EXPECT_EQ(hotKey->GetHotKey(), CAppHotKey(FVIRTKEY, VK_F10));
    EXPECT_EQ(hotKey->GetState(), CHotKeyProp::Watched);
    input.Key("F10");
    ASSERT_TRUE(WaitForHotKeys(1));

    popup = OpenEditor();
    ASSERT_TRUE(popup);
    input.Key("F9");
    ASSERT_TRUE(WaitForText(popup.get(), "F9"));
    input.ClickClient(frame, wxPoint(400, 300));
    ASSERT_TRUE(PumpUntil([&] { return !popup; }));
    EXPECT_EQ(hotKey->GetHotKey(), CAppHotKey(FVIRTKEY, VK_F10));
    input.Key("F10");
    ASSERT_TRUE(WaitForHotKeys(2));
    EXPECT_EQ(view.changes, 0);
    EXPECT_EQ(window.ids, (std::vector<int>(2, int(SettingNumber(SettingId::kHotKeyRecordPause)))));
}

// Ctrl+F10 belongs to Stop Record: Record-Pause keeps F10 and the user is
// told which combination could not be used.
TEST_F(HotKeyEditorTest, ACombinationAnotherSettingUsesIsRefusedWithTheMessage)
{
    wxWeakRef<CHotkeyDlg> popup(OpenEditor());
    ASSERT_TRUE(popup);
    input.Key("F10", {"ctrl"});
    ASSERT_TRUE(WaitForText(popup.get(), "Ctrl+F10"));

    wxString shown;
    CUiScript script;
    script.Then("conflict shown", [] { return OpenBox() && OpenBox()->IsActive(); },
                [&] {
                    shown = OpenBox()->GetClipboardText();
                    input.ClickWindow(OpenBox()->GetButtons().front());
                });
    script.Start();
    input.Key("Return");
    ASSERT_TRUE(PumpUntil([&] { return script.Done() && !OpenBox(); }));
    EXPECT_EQ(script.Failure(), "");
    EXPECT_NE(shown.Find(wxS("The keystrokes specified for the hot key(s):")), wxNOT_FOUND) << shown;
    EXPECT_NE(shown.Find(wxS("\"Record-Pause\"   - (Ctrl+F10)")), wxNOT_FOUND) << shown;
    EXPECT_NE(shown.Find(wxS("Please choose another one.")), wxNOT_FOUND) << shown;

    EXPECT_EQ(hotKey->GetHotKey(), CAppHotKey(FVIRTKEY, VK_F10));
    EXPECT_EQ(view.changes, 0);
    input.Key("F10");
    ASSERT_TRUE(WaitForHotKeys(1));
}
