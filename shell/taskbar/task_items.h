#pragma once
// The jump-list tasks: CTaskItemDesc is one task, CTaskItemsArray a list of
// them that reads and writes Tasks.xml in the data folder.
//
// Tasks.xml (UTF-8, one tab per level):
//   <?xml version="1.0" encoding="UTF-8" standalone="yes"?>
//   <!--Korvel Vantyra Tasks definition.-->
//   <Korvel_Vantyra version="3.4.0">
//       <Tasks>
//           <Task title="Record" icon_idx="1" arguments="-start" />
//           <!--The item separator-->
//           <Task title="" icon_idx="0" arguments="" />
//           ...
// The root is the product name with blanks as '_'; "Tasks" and "Task" are
// matched without regard to case when read, the root exactly; the root's
// version is written and not used.
//
// A plain value owning its tasks; one thread at a time (the UI thread).

#include <memory>
#include <vector>

#include <wx/string.h>

#include "platform/core/types.h"

struct CTaskItemDesc {
    // Empty: the task is a separator.
    wxString title;
    // Position of the task's icon among the program's icons (0 = the
    // program's own icon).
    int iconIndex = 0;
    // The command line given to the program.
    wxString arguments;
};

// What reading Tasks.xml found.
enum class TasksFileRead {
    kRead,        // at least one task
    kMissing,     // no such file
    kEmpty,       // a file of zero bytes
    kUnreadable,  // not XML, or it could not be opened
    kNoTasks,     // XML without the program's root or without a task
};

class CTaskItemsArray {
public:
    // The names the file is written with: "Korvel Vantyra" and "3.4.0".
    CTaskItemsArray(const wxString& productName, const wxString& version);
    ~CTaskItemsArray();
    CTaskItemsArray(const CTaskItemsArray&) = delete;
    CTaskItemsArray& operator=(const CTaskItemsArray&) = delete;

    // Arguments that are not empty and begin with neither '-' nor '/' get a
    // '-' in front, so "start" runs as the switch -start.
    void AddTask(const wxString& title, int iconIndex, const wxString& arguments);
    // The tasks left behind when Tasks.xml holds none.
    void AddDefaultTasks();
    void RemoveAll();

    size_t GetCount() const { return m_items.size(); }
    BOOL IsEmpty() const { return m_items.empty() ? TRUE : FALSE; }
    const CTaskItemDesc& GetAt(size_t index) const { return *m_items[index]; }

    // Replaces the tasks by those of the file; TRUE when it gave at least one.
    BOOL LoadFromFile(const wxString& path, TasksFileRead* result = nullptr);
    // The file's bytes for the tasks as they stand.
    std::string FormatFile() const;
    // Writes the file atomically (owner-only, in a folder made owner-only
    // when missing); FALSE when it could not be written, the file then being
    // as it was.
    BOOL SaveToFile(const wxString& path) const;

private:
    wxString m_productName;
    wxString m_version;
    std::vector<std::unique_ptr<CTaskItemDesc>> m_items;
};
