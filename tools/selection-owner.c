/* Tells whether X selections have an owner, for tools/test-env: a tray host
 * or compositor is ready once it holds its manager selection
 * (_NET_SYSTEM_TRAY_S0, _NET_WM_CM_S0), and no command-line tool of the
 * X utilities reads selection owners.
 *
 *   selection-owner NAME...
 *
 * Prints each selection's owner window (0x0 when none). Exits 0 when every
 * selection has an owner, 1 when one has none, 2 on a usage error or when
 * the display cannot be opened. */

#include <stdio.h>

#include <X11/Xlib.h>

int main(int argc, char** argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: %s SELECTION...\n", argv[0]);
        return 2;
    }
    Display* dpy = XOpenDisplay(NULL);
    if (!dpy) {
        fprintf(stderr, "%s: cannot open the display\n", argv[0]);
        return 2;
    }
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        Window owner = XGetSelectionOwner(dpy, XInternAtom(dpy, argv[i], False));
        printf("%s 0x%lx\n", argv[i], (unsigned long)owner);
        if (owner == None)
            status = 1;
    }
    XCloseDisplay(dpy);
    return status;
}
