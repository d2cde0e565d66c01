/*
 * Checks that text copied with CopyTextToClipboard is what a GTK paste reads back, a UTF-8 euro
 * sign included, and that copying empty text fails and leaves the earlier text in place.
 */
#include <gtk/gtk.h>

#include <cstdlib>

#include <gtest/gtest.h>

#include "foundation/common/clipboard.h"

namespace {

// The clipboard's text as a paste would get it.
std::string ReadClipboard()
{
    // Waits for the clipboard owner to answer; a null reply, as when it holds no text, becomes an
    // empty string.
    gchar* text = gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
    std::string result = text ? text : "";
    g_free(text);
    return result;
}

TEST(CopyTextToClipboard, ReplacesTheClipboardTextAndRefusesEmptyText)
{
    if (!std::getenv("DISPLAY") || !gtk_init_check(nullptr, nullptr))
        GTEST_FAIL() << "needs an X display (run under tools/test-env)";

    EXPECT_TRUE(CopyTextToClipboard(wxString::FromUTF8("first \xE2\x82\xAC text")));
    EXPECT_EQ(ReadClipboard(), "first \xE2\x82\xAC text");
    EXPECT_TRUE(CopyTextToClipboard(wxS("/home/user/Videos/a.wmv")));
    EXPECT_EQ(ReadClipboard(), "/home/user/Videos/a.wmv");

    EXPECT_FALSE(CopyTextToClipboard(wxString()));
    EXPECT_EQ(ReadClipboard(), "/home/user/Videos/a.wmv");
}

}  // namespace
