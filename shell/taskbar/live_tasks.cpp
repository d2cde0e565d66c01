/*
 * Builds the running program's task list from the main window's commands. Each LiveTask row is
 * added only when its command is enabled, labelled by the window, with separators marking the
 * groups.
 */
#include "shell/taskbar/live_tasks.h"

#include "settings/model/source_props.h"
#include "shell/app/command_ids.h"
#include "shell/taskbar/task_items.h"

namespace {

// One row: the command, a label prefix, an icon index and an argument word, which AddTask turns
// into "-word".
struct LiveTask {
    UINT command;
    const char* prefix;
    int icon;
    const char* arguments;
};

}  // namespace

BOOL BuildJumpListTasks(IJumpListCommands* commands, BOOL tasksEnabled, CTaskItemsArray& tasks, BOOL queryOnly)
{
    if (!commands)
        return FALSE;
    if (!tasksEnabled)
        return TRUE;
    if (queryOnly)
        return FALSE;

    // A disabled command adds nothing, so a group can be missing from the list.
    const auto add = [&](const LiveTask& task) {
        if (commands->IsCommandEnabled(task.command))
            tasks.AddTask(commands->GetCommandLabel(task.command, wxString::FromUTF8(task.prefix)), task.icon,
                          wxString::FromUTF8(task.arguments));
    };
    const auto separator = [&] { tasks.AddTask(wxString(), 0, wxString()); };

    add({ID_RECORD_START, "", 1, "start"});
    separator();
    add({ID_RECORD_FULL_SCREEN, "Record", 2, "screen"});
    add({ID_RECORD_RECTANGLE, "Record", 3, "rect"});
    for (const LiveTask& task : {LiveTask{ID_RECORD_PAUSE, "", 5, "pause"}, LiveTask{ID_RECORD_RESUME, "", 6, "resume"},
                                 LiveTask{ID_RECORD_STOP, "", 7, "stop"}, LiveTask{ID_RECORD_RESTART, "", 8, "restart"},
                                 LiveTask{ID_RECORD_CANCEL, "", 9, "cancel"}})
        add(task);
    separator();
    add({ID_ZOOM_IN, "", 10, "zoomin"});
    add({ID_ZOOM_OUT, "", 11, "zoomout"});
    // When history is shown its separator also covers options, so options only adds its own
    // separator when history is absent; the pair never gets two.
    const BOOL history = commands->IsCommandEnabled(ID_SHOW_HISTORY);
    if (history) {
        separator();
        add({ID_SHOW_HISTORY, "", 12, "history"});
    }
    if (commands->IsCommandEnabled(ID_SHOW_OPTIONS)) {
        if (!history)
            separator();
        add({ID_SHOW_OPTIONS, "", 13, "options"});
    }
    return tasks.IsEmpty() ? FALSE : TRUE;
}
