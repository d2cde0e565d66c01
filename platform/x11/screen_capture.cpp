#include "platform/x11/screen_capture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/Xfixes.h>
#include <X11/Xlib-xcb.h>
#include <xcb/shm.h>
#include <xcb/xfixes.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/x11/display.h"

namespace x11 {

struct CScreenCapture::Shm {
    XShmSegmentInfo info{};
    size_t capacity = 0;  // bytes of the segment
};

namespace {

// Position of a colour mask's lowest bit and its width, for the slow path.
void MaskShift(unsigned long mask, int* shift, int* bits)
{
    *shift = 0;
    *bits = 0;
    if (!mask)
        return;
    while (!(mask & 1)) {
        mask >>= 1;
        ++*shift;
    }
    while (mask & 1) {
        mask >>= 1;
        ++*bits;
    }
}

std::uint32_t Scale8(unsigned long value, int bits)
{
    if (bits <= 0)
        return 0;
    if (bits >= 8)
        return static_cast<std::uint32_t>(value >> (bits - 8));
    return static_cast<std::uint32_t>((value * 255) / ((1ul << bits) - 1));
}

}  // namespace

CScreenCapture::CScreenCapture() = default;

CScreenCapture::~CScreenCapture()
{
    ReleaseSharedMemory();
}

BOOL CScreenCapture::Open()
{
    m_capturingThread.Check("CScreenCapture::Open");
    if (m_display)
        return TRUE;
    m_display = OpenDisplay();
    return m_display ? TRUE : FALSE;
}

void CScreenCapture::ReleaseSharedMemory()
{
    if (!m_shm)
        return;
    if (m_shmAttached && m_display) {
        XShmDetach(m_display.get(), &m_shm->info);
        XSync(m_display.get(), False);
    }
    if (m_shm->info.shmaddr && m_shm->info.shmaddr != reinterpret_cast<char*>(-1))
        shmdt(m_shm->info.shmaddr);
    m_shm.reset();
    m_shmAttached = false;
}

// Makes sure a segment of at least width x height 32-bit pixels is attached.
// FALSE when shared memory cannot be used (the caller falls back to XGetImage).
bool CScreenCapture::EnsureSharedImage(int width, int height, const RECT& root)
{
    size_t needed = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    if (m_shm && m_shmAttached && m_shm->capacity >= needed)
        return true;
    if (m_shmTried && !m_shmAttached && !m_shm)
        return false;  // refused once: the server cannot reach our memory
    m_shmTried = true;
    ReleaseSharedMemory();
    if (!XShmQueryExtension(m_display.get()))
        return false;

    // Room for the whole root window, so a change of capture area needs no new segment.
    size_t whole = static_cast<size_t>(root.Width()) * static_cast<size_t>(root.Height()) * 4;
    size_t capacity = whole > needed ? whole : needed;

    m_shm = std::make_unique<Shm>();
    m_shm->info.shmid = shmget(IPC_PRIVATE, capacity, IPC_CREAT | 0600);
    if (m_shm->info.shmid < 0) {
        m_shm.reset();
        return false;
    }
    m_shm->info.shmaddr = static_cast<char*>(shmat(m_shm->info.shmid, nullptr, 0));
    m_shm->info.readOnly = False;
    bool attached = false;
    if (m_shm->info.shmaddr != reinterpret_cast<char*>(-1)) {
        CErrorTrap trap(m_display.get());
        XShmAttach(m_display.get(), &m_shm->info);
        attached = trap.Sync();
    }
    // Marked for removal at once: the segment goes when both sides detach,
    // also when the process dies.
    shmctl(m_shm->info.shmid, IPC_RMID, nullptr);
    if (!attached) {
        ReleaseSharedMemory();
        return false;
    }
    m_shmAttached = true;
    m_shm->capacity = capacity;
    return true;
}

bool CScreenCapture::CopyImage(XImage* image, int width, int height, std::uint8_t* dst, int dstStride)
{
    const std::uint8_t* src = reinterpret_cast<const std::uint8_t*>(image->data);
    bool native = image->bits_per_pixel == 32 && image->red_mask == 0xFF0000 && image->green_mask == 0xFF00 &&
                  image->blue_mask == 0xFF && image->byte_order == LSBFirst;
    if (native) {
        for (int y = 0; y < height; ++y) {
            const std::uint32_t* s = reinterpret_cast<const std::uint32_t*>(src + static_cast<size_t>(y) * image->bytes_per_line);
            std::uint32_t* d = reinterpret_cast<std::uint32_t*>(dst + static_cast<size_t>(y) * dstStride);
            // The fourth byte of a depth-24 screen is padding; it reads as 0.
            for (int x = 0; x < width; ++x)
                d[x] = s[x] & 0x00FFFFFFu;
        }
        return true;
    }
    int rs, rb, gs, gb, bs, bb;
    MaskShift(image->red_mask, &rs, &rb);
    MaskShift(image->green_mask, &gs, &gb);
    MaskShift(image->blue_mask, &bs, &bb);
    for (int y = 0; y < height; ++y) {
        std::uint32_t* d = reinterpret_cast<std::uint32_t*>(dst + static_cast<size_t>(y) * dstStride);
        for (int x = 0; x < width; ++x) {
            unsigned long p = XGetPixel(image, x, y);
            d[x] = (Scale8((p & image->red_mask) >> rs, rb) << 16) | (Scale8((p & image->green_mask) >> gs, gb) << 8) |
                   Scale8((p & image->blue_mask) >> bs, bb);
        }
    }
    return true;
}

BOOL CScreenCapture::Grab(const RECT& area, void* dstBytes, int dstStride)
{
    m_capturingThread.Check("CScreenCapture::Grab");
    if (!m_display || !dstBytes || area.IsEmpty() || dstStride < area.Width() * 4)
        return FALSE;
    auto* dst = static_cast<std::uint8_t*>(dstBytes);
    int screen = DefaultScreen(m_display.get());
    // Asked anew each time: the screen may have been resized since Open.
    RECT root = CurrentRootRect(m_display.get());
    if (root.IsEmpty())
        return FALSE;
    RECT visible;
    bool any = IntersectRect(&visible, area, root);
    if (!any || visible != area) {
        for (LONG y = 0; y < area.Height(); ++y)
            std::memset(dst + static_cast<size_t>(y) * dstStride, 0, static_cast<size_t>(area.Width()) * 4);
        if (!any)
            return TRUE;
    }
    std::uint8_t* target = dst + static_cast<size_t>(visible.top - area.top) * dstStride +
                           static_cast<size_t>(visible.left - area.left) * 4;
    int width = visible.Width();
    int height = visible.Height();
    Window rootWindow = RootWindow(m_display.get(), screen);
    Visual* visual = DefaultVisual(m_display.get(), screen);
    int depth = DefaultDepth(m_display.get(), screen);

    if (EnsureSharedImage(width, height, root)) {
        XImage* image = XShmCreateImage(m_display.get(), visual, depth, ZPixmap, m_shm->info.shmaddr, &m_shm->info,
                                        width, height);
        if (image && static_cast<size_t>(image->bytes_per_line) * height <= m_shm->capacity) {
            bool ok;
            {
                CErrorTrap trap(m_display.get());
                ok = XShmGetImage(m_display.get(), rootWindow, image, visible.left, visible.top, AllPlanes) && trap.Sync();
            }
            if (ok)
                ok = CopyImage(image, width, height, target, dstStride);
            image->data = nullptr;  // the segment is ours, not the image's
            XDestroyImage(image);
            if (ok)
                return TRUE;
        } else if (image) {
            image->data = nullptr;
            XDestroyImage(image);
        }
    }

    XImage* image = nullptr;
    {
        CErrorTrap trap(m_display.get());
        image = XGetImage(m_display.get(), rootWindow, visible.left, visible.top, width, height, AllPlanes, ZPixmap);
        if (!trap.Sync() && image) {
            XDestroyImage(image);
            image = nullptr;
        }
    }
    if (!image)
        return FALSE;
    bool ok = CopyImage(image, width, height, target, dstStride);
    XDestroyImage(image);
    return ok ? TRUE : FALSE;
}

std::uint32_t* CScreenCapture::GrabInPlace(const RECT& area, int* stride)
{
    return GrabInPlace(area, stride, nullptr, nullptr);
}

std::uint32_t* CScreenCapture::GrabInPlace(const RECT& area, int* stride, CursorImage* cursor, bool* haveCursor)
{
    m_capturingThread.Check("CScreenCapture::GrabInPlace");
    if (haveCursor)
        *haveCursor = false;
    if (!m_display || !stride || area.IsEmpty())
        return nullptr;
    Display* dpy = m_display.get();
    int screen = DefaultScreen(dpy);
    RECT root = CurrentRootRect(dpy);
    RECT visible;
    if (root.IsEmpty() || !IntersectRect(&visible, area, root) || visible != area)
        return nullptr;
    if (!EnsureSharedImage(area.Width(), area.Height(), root))
        return nullptr;
    // The image's layout, worked out by Xlib without asking the server.
    XImage* image = XShmCreateImage(dpy, DefaultVisual(dpy, screen), DefaultDepth(dpy, screen),
                                    ZPixmap, m_shm->info.shmaddr, &m_shm->info, area.Width(), area.Height());
    if (!image)
        return nullptr;
    const bool native = image->bits_per_pixel == 32 && image->red_mask == 0xFF0000 && image->green_mask == 0xFF00 &&
                        image->blue_mask == 0xFF && image->byte_order == LSBFirst &&
                        static_cast<size_t>(image->bytes_per_line) * area.Height() <= m_shm->capacity;
    *stride = image->bytes_per_line;
    image->data = nullptr;  // the segment is ours, not the image's
    XDestroyImage(image);
    if (!native)
        return nullptr;

    // Both requests leave at once on the connection's XCB side; their
    // answers (and errors) come back with the replies, not through Xlib.
    xcb_connection_t* connection = XGetXCBConnection(dpy);
    const bool wantCursor = cursor && haveCursor && EnsureCursorQueries(connection);
    xcb_xfixes_get_cursor_image_cookie_t cursorCookie{};
    if (wantCursor)
        cursorCookie = xcb_xfixes_get_cursor_image(connection);
    const xcb_shm_get_image_cookie_t imageCookie =
        xcb_shm_get_image(connection, xcb_window_t(RootWindow(dpy, screen)), int16_t(area.left), int16_t(area.top),
                          uint16_t(area.Width()), uint16_t(area.Height()), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP,
                          xcb_shm_seg_t(m_shm->info.shmseg), 0);
    xcb_generic_error_t* error = nullptr;
    xcb_shm_get_image_reply_t* imageReply = xcb_shm_get_image_reply(connection, imageCookie, &error);
    const bool grabbed = imageReply && !error;
    std::free(imageReply);
    std::free(error);
    if (wantCursor) {
        error = nullptr;
        xcb_xfixes_get_cursor_image_reply_t* reply =
            xcb_xfixes_get_cursor_image_reply(connection, cursorCookie, &error);
        if (reply && !error) {
            cursor->width = reply->width;
            cursor->height = reply->height;
            cursor->xHot = reply->xhot;
            cursor->yHot = reply->yhot;
            cursor->position = POINT{reply->x, reply->y};
            cursor->serial = reply->cursor_serial;
            const std::uint32_t* pixels = xcb_xfixes_get_cursor_image_cursor_image(reply);
            cursor->pixels.assign(pixels, pixels + size_t(reply->width) * reply->height);
            *haveCursor = true;
        }
        std::free(reply);
        std::free(error);
    }
    return grabbed ? reinterpret_cast<std::uint32_t*>(m_shm->info.shmaddr) : nullptr;
}

// XCB knows the cursor requests once their version has been agreed on its
// side of the connection.
bool CScreenCapture::EnsureCursorQueries(xcb_connection_t* connection)
{
    if (!m_cursorQueriesTried) {
        m_cursorQueriesTried = true;
        xcb_xfixes_query_version_reply_t* version = xcb_xfixes_query_version_reply(
            connection, xcb_xfixes_query_version(connection, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION),
            nullptr);
        m_cursorQueries = version && version->major_version >= 1;
        std::free(version);
    }
    return m_cursorQueries;
}

namespace {

bool CompositingManagerRuns(Display* dpy)
{
    const std::string name = "_NET_WM_CM_S" + std::to_string(DefaultScreen(dpy));
    const Atom selection = XInternAtom(dpy, name.c_str(), False);
    return XGetSelectionOwner(dpy, selection) != 0;
}

// Waits for the next event of the connection until the deadline; false when
// none came.
bool WaitForEvent(Display* dpy, std::chrono::steady_clock::time_point deadline, XEvent* event)
{
    for (;;) {
        if (XPending(dpy)) {
            XNextEvent(dpy, event);
            return true;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd fd{ConnectionNumber(dpy), POLLIN, 0};
        ::poll(&fd, 1, int(left.count()));
    }
}

}  // namespace

void CScreenCapture::WaitForScreenToSettle(const std::function<void()>& syncOthers, unsigned timeoutMs)
{
    m_capturingThread.Check("CScreenCapture::WaitForScreenToSettle");
    Display* dpy = m_display.get();
    int damageEvent = 0, damageError = 0;
    if (!dpy || !CompositingManagerRuns(dpy) || !XDamageQueryExtension(dpy, &damageEvent, &damageError)) {
        if (syncOthers)
            syncOthers();
        return;
    }
    // The compositor paints the screen anew once it has seen what the
    // others changed; the root window's damage tells when it has.
    Damage damage = 0;
    {
        CErrorTrap trap(dpy);
        damage = XDamageCreate(dpy, DefaultRootWindow(dpy), XDamageReportNonEmpty);
        if (!trap.Sync())
            damage = 0;
    }
    if (syncOthers)
        syncOthers();
    if (!damage)
        return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    XEvent event{};
    while (WaitForEvent(dpy, deadline, &event))
        if (event.type == damageEvent + XDamageNotify)
            break;
    CErrorTrap trap(dpy);
    XDamageDestroy(dpy, damage);
    trap.Sync();
}

BOOL CScreenCapture::GetCursorImage(CursorImage* out)
{
    m_capturingThread.Check("CScreenCapture::GetCursorImage");
    if (!m_display)
        return FALSE;
    int eventBase = 0, errorBase = 0;
    if (!XFixesQueryExtension(m_display.get(), &eventBase, &errorBase))
        return FALSE;
    XFixesCursorImage* cursor = XFixesGetCursorImage(m_display.get());
    if (!cursor)
        return FALSE;
    out->width = cursor->width;
    out->height = cursor->height;
    out->xHot = cursor->xhot;
    out->yHot = cursor->yhot;
    out->position = POINT{cursor->x, cursor->y};
    out->serial = cursor->cursor_serial;
    size_t count = static_cast<size_t>(cursor->width) * cursor->height;
    out->pixels.resize(count);
    // Xlib hands each pixel over in an unsigned long.
    for (size_t i = 0; i < count; ++i)
        out->pixels[i] = static_cast<std::uint32_t>(cursor->pixels[i]);
    XFree(cursor);
    return TRUE;
}

BOOL CScreenCapture::GetCursorPos(POINT* pos)
{
    m_capturingThread.Check("CScreenCapture::GetCursorPos");
    if (!m_display || !pos)
        return FALSE;
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, winX = 0, winY = 0;
    unsigned int mask = 0;
    if (!XQueryPointer(m_display.get(), DefaultRootWindow(m_display.get()), &root, &child, &rootX, &rootY, &winX, &winY, &mask))
        return FALSE;
    pos->x = rootX;
    pos->y = rootY;
    return TRUE;
}

}  // namespace x11
