/*
 * Reads and writes History.xml, the list of history recording paths. The root element is derived
 * from the product name by RootName, and both ReadHistoryFile and BuildHistoryXml use it, so a
 * file is read back only when written under the same product name. ReadHistoryFile sorts the file
 * into read, missing or foreign; a foreign file can be moved aside with KeepUnreadableHistoryFile
 * before WriteHistoryFile replaces it through the settings module's atomic write.
 */
#include "history/model/history_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include <pugixml.hpp>

#include "platform/core/text.h"
#include "settings/model/xml_file.h"

namespace {

const char* const kHistoryElement = "History";
const char* const kFileElement = "File";
const char* const kPathAttribute = "file_path";

// Example: "Korvel Vantyra" gives the element name "Korvel_Vantyra"; only blanks are replaced.
wxString RootName(const wxString& productName)
{
    wxString name = productName;
    name.Replace(wxS(" "), wxS("_"));
    return name;
}

bool IsNamed(const pugi::xml_node& node, const char* name)
{
    // Comments, text and other node kinds are skipped; element names compare without regard to
    // letter case.
    return node.type() == pugi::node_element && wxString::FromUTF8(node.name()).CmpNoCase(name) == 0;
}

}  // namespace

wxString GetHistoryFilePath(const wxString& dataFolder) { return dataFolder + wxS("/History.xml"); }

HistoryFileState ReadHistoryFile(const wxString& path, const wxString& productName, std::vector<wxString>* paths)
{
    paths->clear();
    const std::string bytes = text::ToUtf8(path);
    struct stat st {};
    // An empty UTF-8 path, a path stat cannot reach, or a zero-length regular file all count as an
    // empty history. Anything else that stat finds, a folder included, goes on to the parser.
    if (bytes.empty() || ::stat(bytes.c_str(), &st) != 0 || (S_ISREG(st.st_mode) && st.st_size == 0))
        return HistoryFileState::kMissing;

    pugi::xml_document document;
    if (!document.load_file(bytes.c_str(), pugi::parse_default, pugi::encoding_auto))
        return HistoryFileState::kForeign;
    // pugixml's child lookup compares names exactly, so a root whose case differs makes the file
    // foreign.
    const pugi::xml_node root = document.child(text::ToUtf8(RootName(productName)).c_str());
    if (!root)
        return HistoryFileState::kForeign;
    // The version is read but not used: every version writes the same form.
    for (const pugi::xml_node& history : root.children()) {
        if (!IsNamed(history, kHistoryElement))
            continue;
        for (const pugi::xml_node& file : history.children()) {
            if (IsNamed(file, kFileElement))
                paths->push_back(wxString::FromUTF8(file.attribute(kPathAttribute).value()));
        }
    }
    return HistoryFileState::kRead;
}

std::string BuildHistoryXml(const wxString& productName, const wxString& productVersion,
                            const std::vector<wxString>& paths)
{
    pugi::xml_document document;
    pugi::xml_node declaration = document.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "UTF-8";
    declaration.append_attribute("standalone") = "yes";
    pugi::xml_node root = document.append_child(text::ToUtf8(RootName(productName)).c_str());
    root.append_attribute("version") = text::ToUtf8(productVersion).c_str();
    // The comment is placed before the root so that it follows the declaration and precedes the
    // root element, as in the header's sample.
    document.insert_child_before(pugi::node_comment, root)
        .set_value(text::ToUtf8(productName + wxS(" history")).c_str());
    pugi::xml_node history = root.append_child(kHistoryElement);
    for (const wxString& path : paths)
        history.append_child(kFileElement).append_attribute(kPathAttribute) = text::ToUtf8(path).c_str();
    return settings_xml::SerializeDocument(document);
}

BOOL WriteHistoryFile(const wxString& path, const wxString& productName, const wxString& productVersion,
                      const std::vector<wxString>& paths)
{
    return settings_xml::WriteFileAtomically(path, BuildHistoryXml(productName, productVersion, paths));
}

BOOL KeepUnreadableHistoryFile(const wxString& path)
{
    const std::string bytes = text::ToUtf8(path);
    // std::rename on this platform replaces an existing "<path>.bad".
    if (std::rename(bytes.c_str(), (bytes + ".bad").c_str()) == 0)
        return TRUE;
    // ENOENT means there was no file to move, which counts as success; any other error keeps the
    // file in place and returns FALSE.
    return errno == ENOENT ? TRUE : FALSE;
}
