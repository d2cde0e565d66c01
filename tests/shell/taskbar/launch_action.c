/* Launches one action of a desktop entry the way the desktop's launcher
 * does, through GLib's reading of the entry and its Exec line:
 *   launch_action ENTRY.desktop ACTION-ID
 * Exit code 0 when the entry was read and the action started. */
#include <gio/gdesktopappinfo.h>
#include <stdio.h>

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    GDesktopAppInfo* info = g_desktop_app_info_new_from_filename(argv[1]);
    if (!info) {
        fprintf(stderr, "launch_action: %s is not a usable desktop entry\n", argv[1]);
        return 1;
    }
    if (!g_desktop_app_info_has_key(info, "Actions")) {
        g_object_unref(info);
        return 1;
    }
    g_desktop_app_info_launch_action(info, argv[2], NULL);
    g_object_unref(info);
    return 0;
}
