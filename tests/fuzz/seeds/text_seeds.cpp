// Text seeds, three lines each (see the text-routine and path fuzz targets):
// file-name templates built on the program's default prefix, user commands
// with quotes, carets, operators and environment references, and paths,
// names and extensions near the refused characters and the length limits.

#include <string>

#include "foundation/common/text_routines.h"
#include "tests/fuzz/seeds/seeds.h"

namespace fuzzseeds {

namespace {

// Joins three lines with '\n' and adds no newline after the third.
std::string Lines(const std::string& first, const std::string& second, const std::string& third)
{
    return first + "\n" + second + "\n" + third;
}

std::string Repeat(const std::string& text, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

}  // namespace

void WriteTextRoutineSeeds(const CSeedFolder& folder)
{
    // utf8_str() turns the wxString prefix into the UTF-8 bytes the seed holds.
    const std::string prefix = std::string(GetDefaultFileNamePrefix().utf8_str());
    folder.WriteText("default_name", Lines(prefix + " %Y-%m-%d %H-%M-%S", "%Y", "2024"));
    folder.WriteText("user_and_computer", Lines("%USER on %comp at %H:%M %%", "%user", "someone"));
    // The first line ends in a lone '%' with nothing after it; the other two lines are a bare '%'
    // and an empty line.
    folder.WriteText("all_time_codes", Lines("%a%A%b%B%c%C%d%D%e%F%g%G%h%H%I%j%k%l%m%M%n%p%r%R%S%t%T%u%U%V%w%W%x%X%y%Y%z%Z%Ec%Oy%",
                                             "%", ""));
    // 120 letters plus the date codes before any expansion; the third line is a two-byte UTF-8
    // sequence.
    folder.WriteText("long_name", Lines(std::string(120, 'n') + "%Y%m%d", "N", "\xC3\xA9"));
    folder.WriteText("command",
                     Lines("\"/usr/bin/media player\" --title \"%OutPath\" ^\"x^\" $HOME ${A} %B% 2>&1 | tee log",
                           "%OutPath", "/tmp/Screen Recordings/a b.wmv"));
    // The first line is the program's own recording filter, as UTF-8.
    folder.WriteText("filter", Lines(std::string(GetRecordingFileFilter().utf8_str()), "*.WMV", "*.asf"));
    folder.WriteText("unicode", Lines("Aufnahme \xC3\xBC \xE2\x82\xAC \xF0\x9F\x8E\xA5 %Y", "\xC3\x9C", "\xC3\xA4"));
}

void WritePathSpecSeeds(const CSeedFolder& folder)
{
    folder.WriteText("recording", Lines("/home/user/Videos/Vantyra Videos/Vantyr 2024-05-01.wmv",
                                        "Vantyr 2024-05-01.wmv", "wmv"));
    folder.WriteText("relative", Lines("relative/folder/archive.tar.gz", "archive.tar.gz", "gz"));
    folder.WriteText("root", Lines("/", ".hidden", ""));
    folder.WriteText("trailing", Lines("/home/user/", "name.", "."));
    folder.WriteText("refused", Lines("C:\\Windows\\<x>|\"y\"?*", "a:b/c\\d", "e<f"));
    // Path components of 255 and 256 characters sit on either side of 255, and the name line is
    // exactly 255 characters.
    folder.WriteText("long", Lines("/" + std::string(255, 'd') + "/" + std::string(256, 'e'), std::string(255, 'f'),
                                   std::string(10, 'x')));
    // 63 copies of a four-byte UTF-8 sequence make 252 bytes; one more copy would make 256.
    folder.WriteText("unicode", Lines("/tmp/\xC3\xBC\xE2\x82\xAC/\xF0\x9F\x8E\xA5.wmv",
                                      Repeat("\xF0\x9F\x8E\xA5", 63), "\xE2\x82\xAC"));
}

}  // namespace fuzzseeds
