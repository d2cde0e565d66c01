/*
 * Defines each shell message from a fixed name string and lists them in one array. CShellStartup
 * walks that array forward to register the messages, and backward to unregister them. A new
 * message needs both a definition above and an entry in kShellMessages; without the entry, this
 * startup object does not register it.
 */
#include "shell/app/shell_messages.h"

#include <iterator>

CRegisteredMessage UWM_APPBAR_NOTIFY("{B6CB9821-14D1-40D0-81E1-AC21EFADFE48}");
CRegisteredMessage UWM_APPBAR_QUERY("CB9C1B99-2D86-465A-92FA-22B44A6AB3AE");
CRegisteredMessage UWM_TRAY_NOTIFY("7765818F-F50F-4740-B8A2-4D9CFA8A0FFC");
CRegisteredMessage UWM_COUNTDOWN_DONE("14CCCF55-1445-4492-A6D2-6083863B5F75");
CRegisteredMessage UWM_AREA_SELECTED("A23DF60A-4524-4377-8F5C-3A4BF32A27D2");
CRegisteredMessage UWM_AREA_CANCELED("B7DE7F23-34BE-44C6-927D-5C349A0861E3");
CRegisteredMessage UWM_COUNTDOWN_QUERY("CD87EF8B-D414-4AD6-9E12-4F424FAC02A6");
CRegisteredMessage UWM_COMMAND_LINE("4252127E-663E-4BF6-8746-754B1840D974");

namespace {

// In the program's order of registration.
CRegisteredMessage* const kShellMessages[] = {
    &UWM_APPBAR_NOTIFY, &UWM_APPBAR_QUERY,   &UWM_TRAY_NOTIFY,     &UWM_COUNTDOWN_DONE,
    &UWM_AREA_SELECTED, &UWM_AREA_CANCELED, &UWM_COUNTDOWN_QUERY, &UWM_COMMAND_LINE,
};

}  // namespace

CShellStartup::CShellStartup()
{
    // Registration follows the array's order, as the comment above the array requires.
    for (CRegisteredMessage* message : kShellMessages)
        message->Register();
}

CShellStartup::~CShellStartup()
{
    // Reverse iterators undo the registrations last-first, mirroring the constructor.
    for (auto it = std::rbegin(kShellMessages); it != std::rend(kShellMessages); ++it)
        (*it)->Unregister();
}
