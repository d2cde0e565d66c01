// Stands in for the program in the desktop-entry tests: writes every
// argument it was started with, each followed by a NUL byte, into the file
// that VANTYRA_ARG_RECORD names (written under a temporary name first, so
// the test never reads half of it).
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    const char* target = std::getenv("VANTYRA_ARG_RECORD");
    if (!target)
        return 2;
    const std::string temp = std::string(target) + ".part";
    std::FILE* out = std::fopen(temp.c_str(), "wb");
    if (!out)
        return 1;
    for (int i = 1; i < argc; ++i) {
        std::fputs(argv[i], out);
        std::fputc('\0', out);
    }
    if (std::fclose(out) != 0)
        return 1;
    return std::rename(temp.c_str(), target) == 0 ? 0 : 1;
}
