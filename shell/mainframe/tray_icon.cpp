#include "shell/mainframe/tray_icon.h"

#include <chrono>

#include <wx/bitmap.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/settings.h>
#include <wx/taskbar.h>
#include <wx/tokenzr.h>

#include "foundation/ui/kit_startup.h"
#include "foundation/ui/ui_host.h"
#include "platform/dbus/status_notifier_item.h"
#include "platform/messages/messages.h"
#include "platform/messages/msg_wnd.h"

// The icon in the XEmbed tray.
class CXEmbedTrayIcon : public wxTaskBarIcon {
public:
    explicit CXEmbedTrayIcon(CTrayIcon& owner) : m_owner(owner)
    {
        Bind(wxEVT_TASKBAR_LEFT_DOWN, [this](wxTaskBarIconEvent&) { m_owner.OnLeftDown(); });
        // The desktop's tray reports the menu click as its own event. The
        // menu opens while the press is still the event being handled: the
        // toolkit then knows that press and lets its release pass, where a
        // menu opened later takes that release for a click outside it and
        // closes at once (a right click on a busy machine showed nothing).
        Bind(wxEVT_TASKBAR_CLICK, [this](wxTaskBarIconEvent&) {
            SendMessage(m_owner.m_mainWindow, UWM_TRAY_NOTIFY, 0, kTrayRightButtonUp);
        });
        Bind(wxEVT_MENU, [this](wxCommandEvent& event) {
            PostMessage(m_owner.m_mainWindow, WM_COMMAND, static_cast<WPARAM>(event.GetId()), 0);
        });
    }

private:
    CTrayIcon& m_owner;
};

// Takes the XEmbed tray watch's reports, posted from its thread, on the UI
// thread. A report that comes after the icon has gone finds no handle and
// is dropped.
class CTrayHostReceiver : public CMsgWnd {
public:
    static constexpr UINT kHostChanged = WM_APP + 1;

    explicit CTrayHostReceiver(CTrayIcon& owner)
    {
        OnMessage(kHostChanged, [&owner](WPARAM, LPARAM) {
            owner.OnXEmbedHostChanged();
            return LRESULT{0};
        });
        CreateHandle();
    }
    ~CTrayHostReceiver() override { DestroyHandle(); }
};

namespace {

// The program's id for the tray host.
constexpr char kTrayItemId[] = "vantyra";
// Entries that open a submenu carry no command: they are numbered from here.
constexpr int kFirstSubmenuId = 0x7FFE0000;

sni::Pixmap ToPixmap(const wxIcon& icon)
{
    sni::Pixmap pixmap;
    if (!icon.IsOk())
        return pixmap;
    wxBitmap bitmap;
    bitmap.CopyFromIcon(icon);
    wxImage image = bitmap.ConvertToImage();
    if (!image.IsOk())
        return pixmap;
    pixmap.width = image.GetWidth();
    pixmap.height = image.GetHeight();
    pixmap.argb.reserve(size_t(pixmap.width) * size_t(pixmap.height));
    const unsigned char* rgb = image.GetData();
    const unsigned char* alpha = image.HasAlpha() ? image.GetAlpha() : nullptr;
    for (int i = 0, n = pixmap.width * pixmap.height; i < n; ++i) {
        const std::uint32_t a = alpha ? alpha[i] : (image.HasMask() && image.IsTransparent(i % pixmap.width, i / pixmap.width) ? 0 : 255);
        pixmap.argb.push_back(a << 24 | std::uint32_t(rgb[i * 3]) << 16 | std::uint32_t(rgb[i * 3 + 1]) << 8 |
                              rgb[i * 3 + 2]);
    }
    return pixmap;
}

// "Ctrl+Shift+F10" as the host names keys: {"Control", "Shift", "F10"}.
std::vector<std::string> ToShortcut(const wxString& keys)
{
    std::vector<std::string> parts;
    wxStringTokenizer tokens(keys, wxS("+"), wxTOKEN_STRTOK);
    while (tokens.HasMoreTokens()) {
        wxString key = tokens.GetNextToken().Trim().Trim(false);
        if (key == wxS("Ctrl"))
            key = wxS("Control");
        parts.push_back(std::string(key.utf8_str()));
    }
    return parts;
}

std::vector<sni::MenuItem> ToMenuItems(const wxMenu& menu, int* nextSubmenuId)
{
    std::vector<sni::MenuItem> items;
    for (const wxMenuItem* entry : menu.GetMenuItems()) {
        sni::MenuItem item;
        if (entry->IsSeparator()) {
            item.separator = true;
            items.push_back(item);
            continue;
        }
        const wxString label = entry->GetItemLabel();
        const int tab = label.Find('\t');
        item.label = std::string(wxMenuItem::GetLabelText(tab == wxNOT_FOUND ? label : label.Left(tab)).utf8_str());
        if (tab != wxNOT_FOUND)
            item.shortcut = ToShortcut(label.Mid(size_t(tab) + 1));
        item.enabled = entry->IsEnabled();
        item.checkable = entry->IsCheckable();
        item.checked = entry->IsCheckable() && entry->IsChecked();
        if (const wxMenu* submenu = entry->GetSubMenu()) {
            item.id = (*nextSubmenuId)++;
            item.children = ToMenuItems(*submenu, nextSubmenuId);
        } else {
            item.id = entry->GetId();
        }
        items.push_back(item);
    }
    return items;
}

}  // namespace

CTrayIcon::CTrayIcon(HWND mainWindow, const wxString& title, std::function<std::unique_ptr<wxMenu>()> makeMenu,
                     std::function<void()> kindChanged)
    : m_mainWindow(mainWindow), m_title(title), m_makeMenu(std::move(makeMenu)), m_kindChanged(std::move(kindChanged))
{
    m_hostReceiver = std::make_unique<CTrayHostReceiver>(*this);
    m_xembedHost.GetErrorReport().SetOwner(mainWindow);
    const HWND receiver = m_hostReceiver->GetSafeHwnd();
    m_xembedHost.Start([receiver](bool) { PostMessage(receiver, CTrayHostReceiver::kHostChanged, 0, 0); });

    sni::CStatusNotifierItem::Handlers handlers;
    handlers.activate = [this](int, int) { OnLeftDown(); };
    handlers.contextMenu = [this](int, int) { PostMessage(m_mainWindow, UWM_TRAY_NOTIFY, 0, kTrayRightButtonUp); };
    handlers.menu = [this] {
        std::unique_ptr<wxMenu> menu = m_makeMenu ? m_makeMenu() : nullptr;
        int next = kFirstSubmenuId;
        return menu ? ToMenuItems(*menu, &next) : std::vector<sni::MenuItem>{};
    };
    handlers.menuItemChosen = [this](int id) { PostMessage(m_mainWindow, WM_COMMAND, static_cast<WPARAM>(id), 0); };
    handlers.registrationChanged = [this](bool) { OnStatusNotifierChanged(true); };
    handlers.hostChanged = [this](bool) { OnStatusNotifierChanged(false); };
    const bool host = sni::CStatusNotifierItem::IsHostPresent();
    m_statusNotifier =
        std::make_unique<sni::CStatusNotifierItem>(kTrayItemId, std::string(title.utf8_str()), std::move(handlers));
    if (!m_statusNotifier->Start())
        m_statusNotifier.reset();
    // A watcher with a host takes the item a moment later; without one, or
    // until one refuses it, the XEmbed tray holds the icon. A watcher no
    // host reads shows nothing.
    m_awaitingWatcher = host && m_statusNotifier;
    if (!m_awaitingWatcher)
        ShowInXEmbedTray(true);
}

CTrayIcon::~CTrayIcon() { RemoveIcon(); }

TrayKind CTrayIcon::GetKind() const
{
    if (IsStatusNotifierHeld())
        return TrayKind::kStatusNotifier;
    if (m_xembed && m_xembed->IsIconInstalled() && IsXEmbedHostPresent())
        return TrayKind::kXEmbed;
    return TrayKind::kNone;
}

bool CTrayIcon::IsStatusNotifierHeld() const
{
    return m_statusNotifier &&
           (m_awaitingWatcher || (m_statusNotifier->IsRegistered() && m_statusNotifier->IsHostRegistered()));
}

bool CTrayIcon::IsXEmbedHostPresent() const
{
    // Without its own connection the watch cannot follow the tray: the
    // toolkit's look at the tray's selection is all there is.
    return m_xembedHost.IsRunning() ? m_xembedHost.IsPresent() : wxTaskBarIcon::IsAvailable();
}

void CTrayIcon::OnXEmbedHostChanged()
{
    if (m_removed)
        return;
    // The icon goes with its tray and is made anew for the next one, which
    // then docks it as it docks any new icon.
    ShowInXEmbedTray(false);
    if (!IsStatusNotifierHeld())
        ShowInXEmbedTray(true);
    if (m_kindChanged)
        m_kindChanged();
}

void CTrayIcon::ShowInXEmbedTray(bool show)
{
    if (!show || m_removed) {
        if (m_xembed) {
            m_xembed->RemoveIcon();
            m_xembed.reset();
        }
        return;
    }
    if (!IsXEmbedHostPresent())
        return;
    if (!m_xembed)
        m_xembed = std::make_unique<CXEmbedTrayIcon>(*this);
    if (m_icon.IsOk())
        m_xembed->SetIcon(wxBitmapBundle(m_icon), m_tip);
}

void CTrayIcon::OnStatusNotifierChanged(bool answered)
{
    // One icon only: the status notifier's while a watcher holds it and a
    // host shows it. The watcher's answer to the registration ends the wait.
    if (answered)
        m_awaitingWatcher = false;
    ShowInXEmbedTray(!IsStatusNotifierHeld());
    if (m_kindChanged)
        m_kindChanged();
}

bool CTrayIcon::SetIconAndTip(const wxIcon& icon, const wxString& tip)
{
    m_icon = icon;
    m_tip = tip;
    if (m_statusNotifier) {
        m_statusNotifier->SetIcon(ToPixmap(icon));
        m_statusNotifier->SetToolTip(std::string(m_title.utf8_str()), std::string(tip.utf8_str()));
    }
    if (m_xembed)
        return m_xembed->SetIcon(wxBitmapBundle(m_icon), m_tip);
    return GetKind() != TrayKind::kNone;
}

bool CTrayIcon::SetTip(const wxString& tip)
{
    if (tip == m_tip)
        return true;
    return SetIconAndTip(m_icon, tip);
}

void CTrayIcon::MenuChanged()
{
    if (m_statusNotifier)
        m_statusNotifier->MenuChanged();
}

void CTrayIcon::ShowMenu(wxMenu* menu)
{
    if (m_xembed) {
        m_xembed->PopupMenu(menu);
        return;
    }
    // A tray host that asks the program for the menu: it shows at the
    // pointer, over the main window.
    if (wxWindow* main = GetAppMainWindow()) {
        menu->Bind(wxEVT_MENU, [this](wxCommandEvent& event) {
            PostMessage(m_mainWindow, WM_COMMAND, static_cast<WPARAM>(event.GetId()), 0);
        });
        main->PopupMenu(menu);
    }
}

void CTrayIcon::RemoveIcon()
{
    m_removed = true;
    m_xembedHost.Stop();
    ShowInXEmbedTray(false);
    m_statusNotifier.reset();
}

void CTrayIcon::OnLeftDown()
{
    PostMessage(m_mainWindow, UWM_TRAY_NOTIFY, 0, kTrayLeftButtonDown);
    // The trays report each press alone: two within the double-click time
    // make a double click, after the first press's own notification.
    const long long now = std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::steady_clock::now().time_since_epoch())
                              .count();
    int doubleClickMs = wxSystemSettings::GetMetric(wxSYS_DCLICK_MSEC);
    if (doubleClickMs <= 0)
        doubleClickMs = 400;
    if (m_lastLeftDownMs >= 0 && now - m_lastLeftDownMs <= doubleClickMs) {
        PostMessage(m_mainWindow, UWM_TRAY_NOTIFY, 0, kTrayLeftButtonDoubleClick);
        m_lastLeftDownMs = -1;
        return;
    }
    m_lastLeftDownMs = now;
}
