/*
 * Keeps the task items, the defaults, and their reading and writing as Tasks.xml. LoadFromFile
 * reports how the file was found (missing, empty, unreadable, no tasks or read), which the caller
 * uses to decide whether it may replace the file. FormatFile writes the same root, Tasks and Task
 * layout that LoadFromFile reads, so a saved list loads back with its separators.
 */
#include "shell/taskbar/task_items.h"

#include <sys/stat.h>

#include <pugixml.hpp>

#include "platform/core/text.h"
#include "settings/model/xml_file.h"

namespace {

// The root element's name: "My Product" becomes "My_Product".
wxString RootName(const wxString& productName)
{
    wxString name = productName;
    name.Replace(" ", "_");
    return name;
}

// Element names are compared without regard to case, so "TASKS" and "task" are accepted.
bool SameNameIgnoringCase(const char* name, const char* wanted)
{
    return text::FromUtf8(name).CmpNoCase(text::FromUtf8(wanted)) == 0;
}

bool IsZeroBytes(const wxString& path)
{
    struct stat st {};
    return ::stat(text::ToUtf8(path).c_str(), &st) == 0 && st.st_size == 0;
}

wxString Attribute(const pugi::xml_node& node, const char* name)
{
    return text::FromUtf8(node.attribute(name).value());
}

}  // namespace

CTaskItemsArray::CTaskItemsArray(const wxString& productName, const wxString& version)
    : m_productName(productName), m_version(version)
{
}

CTaskItemsArray::~CTaskItemsArray() { RemoveAll(); }

void CTaskItemsArray::RemoveAll()
{
    // Last first, as they were added.
    while (!m_items.empty())
        m_items.pop_back();
}

void CTaskItemsArray::AddTask(const wxString& title, int iconIndex, const wxString& arguments)
{
    auto item = std::make_unique<CTaskItemDesc>();
    item->title = title;
    item->iconIndex = iconIndex;
    item->arguments = arguments;
    // Arguments without a leading '-' or '/' get a '-': "start" becomes "-start", "/x" stays. An
    // empty argument string, as a separator has, stays empty.
    if (!arguments.empty() && arguments[0] != '-' && arguments[0] != '/')
        item->arguments = wxS("-") + arguments;
    m_items.push_back(std::move(item));
}

void CTaskItemsArray::AddDefaultTasks()
{
    AddTask(wxS("Record"), 1, wxS("start"));
    AddTask(wxString(), 0, wxString());
    AddTask(wxS("Record Full Screen"), 2, wxS("screen"));
    AddTask(wxS("Record Rectangular Area"), 3, wxS("rect"));
    AddTask(wxString(), 0, wxString());
    AddTask(wxS("Show Options"), 13, wxS("options"));
    AddTask(wxS("Show Record History"), 12, wxS("history"));
}

BOOL CTaskItemsArray::LoadFromFile(const wxString& path, TasksFileRead* result)
{
    RemoveAll();
    // Stays kNoTasks when the XML parses but yields no Task item.
    TasksFileRead read = TasksFileRead::kNoTasks;
    pugi::xml_document document;
    if (!settings_xml::FileExists(path))
        read = TasksFileRead::kMissing;
    else if (!settings_xml::LoadDocument(document, path))
        read = IsZeroBytes(path) ? TasksFileRead::kEmpty : TasksFileRead::kUnreadable;
    else {
        // A missing root gives an empty node whose first child is also empty, so the loops read
        // nothing and the result stays kNoTasks.
        const pugi::xml_node root = document.child(text::ToUtf8(RootName(m_productName)).c_str());
        // Every Tasks element under the root is read, in document order, into one list.
        for (pugi::xml_node tasks = root.first_child(); tasks; tasks = tasks.next_sibling()) {
            if (tasks.type() != pugi::node_element || !SameNameIgnoringCase(tasks.name(), "Tasks"))
                continue;
            for (pugi::xml_node task = tasks.first_child(); task; task = task.next_sibling())
                if (task.type() == pugi::node_element && SameNameIgnoringCase(task.name(), "Task"))
                    AddTask(Attribute(task, "title"), task.attribute("icon_idx").as_int(0),
                            Attribute(task, "arguments"));
        }
        if (!m_items.empty())
            read = TasksFileRead::kRead;
    }
    if (result)
        *result = read;
    return read == TasksFileRead::kRead ? TRUE : FALSE;
}

std::string CTaskItemsArray::FormatFile() const
{
    pugi::xml_document document;
    pugi::xml_node declaration = document.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "UTF-8";
    declaration.append_attribute("standalone") = "yes";
    const wxString comment = wxString::Format(wxS("%s Tasks definition."), m_productName);
    document.append_child(pugi::node_comment).set_value(text::ToUtf8(comment).c_str());
    pugi::xml_node root = document.append_child(text::ToUtf8(RootName(m_productName)).c_str());
    root.append_attribute("version") = text::ToUtf8(m_version).c_str();
    pugi::xml_node tasks = root.append_child("Tasks");
    for (const auto& item : m_items) {
        // The comment only marks the separator; the Task with the empty title is still written, so
        // reading the file back restores it.
        if (item->title.empty())
            tasks.append_child(pugi::node_comment).set_value("The item separator");
        pugi::xml_node task = tasks.append_child("Task");
        task.append_attribute("title") = text::ToUtf8(item->title).c_str();
        task.append_attribute("icon_idx") = item->iconIndex;
        task.append_attribute("arguments") = text::ToUtf8(item->arguments).c_str();
    }
    return settings_xml::SerializeDocument(document);
}

BOOL CTaskItemsArray::SaveToFile(const wxString& path) const
{
    return settings_xml::WriteFileAtomically(path, FormatFile());
}
