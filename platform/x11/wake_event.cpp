/*
 * Lets a thread sleep on its X connection's socket and an eventfd at once: Wake adds to the
 * eventfd's counter, and WaitForInput polls both descriptors and drains the counter, so a wake
 * made before the wait is not lost and several wakes count as one.
 */
#include "platform/x11/wake_event.h"

#include <X11/Xlib.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace x11 {

bool CWakeEvent::Open()
{
    Close();
    m_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    return m_fd >= 0;
}

void CWakeEvent::Close()
{
    if (m_fd >= 0)
        close(m_fd);
    m_fd = -1;
}

void CWakeEvent::Wake()
{
    std::uint64_t one = 1;
    [[maybe_unused]] ssize_t n = write(m_fd, &one, sizeof one);
}

bool WaitForInput(Display* display, CWakeEvent& wake)
{
    pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {wake.m_fd, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0)
        return true;  // a signal: the caller looks again
    if (fds[1].revents & POLLIN) {
        std::uint64_t count = 0;
        [[maybe_unused]] ssize_t n = read(wake.m_fd, &count, sizeof count);
    }
    // Only a hangup or error on the X socket gives false; a wake alone returns true.
    return !(fds[0].revents & (POLLHUP | POLLERR));
}

}  // namespace x11
