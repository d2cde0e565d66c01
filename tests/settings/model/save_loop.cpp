// A helper program for the leftover tests: saves a file of the given size
// atomically, over and over, until it is killed.
#include <cstdlib>
#include <string>

#include "settings/model/xml_file.h"

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    const wxString path = wxString::FromUTF8(argv[1]);
    const size_t size = std::strtoul(argv[2], nullptr, 10);
    for (unsigned round = 0;; ++round) {
        // Whole and well-formed, whichever round a reader finds.
        std::string bytes = "<History round=\"" + std::to_string(round) + "\">";
        bytes.append(size > bytes.size() + 11 ? size - bytes.size() - 11 : 0, 'x');
        bytes += "</History>\n";
        if (!settings_xml::WriteFileAtomically(path, bytes))
            return 1;
    }
}
