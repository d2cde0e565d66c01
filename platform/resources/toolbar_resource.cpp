/*
 * Turns the text form of a toolbar resource into an image size and a list of command ids.
 * ReadNumbers splits each comment-stripped line into unsigned fields. ParseToolbarResource reads
 * the first non-empty line as the size and each later line as one id, and writes to the caller
 * only after the whole text has passed.
 */
#include "platform/resources/toolbar_resource.h"

#include <charconv>
#include <string_view>

#include "platform/resources/resources.h"

namespace {

// The line's fields as unsigned numbers; FALSE when a field is not one.
bool ReadNumbers(std::string_view line, std::vector<unsigned long>* numbers)
{
    numbers->clear();
    size_t i = 0;
    // Spaces, tabs and carriage returns separate fields, so CRLF text reads like LF text;
    // from_chars into an unsigned type takes no sign, so "-1" fails.
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r') {
            ++i;
            continue;
        }
        unsigned long value = 0;
        const char* first = line.data() + i;
        const char* last = line.data() + line.size();
        auto [end, error] = std::from_chars(first, last, value);
        // A number that runs into another character, as in "12x", or that is too large for
        // unsigned long, fails the line.
        if (error != std::errc() || (end != last && *end != ' ' && *end != '\t' && *end != '\r'))
            return false;
        numbers->push_back(value);
        i = static_cast<size_t>(end - line.data());
    }
    return true;
}

}  // namespace

bool ParseToolbarResource(std::span<const BYTE> text, CToolbarResource* toolbar)
{
    const std::string_view all(reinterpret_cast<const char*>(text.data()), text.size());
    CToolbarResource result;
    bool haveSize = false;
    std::vector<unsigned long> numbers;
    size_t start = 0;
    // The <= also reads the text after the last newline, even when it is empty; start then moves
    // one past the end and stops the loop.
    while (start <= all.size()) {
        size_t end = all.find('\n', start);
        if (end == std::string_view::npos)
            end = all.size();
        std::string_view line = all.substr(start, end - start);
        start = end + 1;
        if (const size_t hash = line.find('#'); hash != std::string_view::npos)
            line = line.substr(0, hash);
        if (!ReadNumbers(line, &numbers))
            return false;
        if (numbers.empty())
            continue;
        if (!haveSize) {
            if (numbers.size() != 2 || numbers[0] < 1 || numbers[0] > 256 || numbers[1] < 1 || numbers[1] > 256)
                return false;
            result.imageWidth = static_cast<int>(numbers[0]);
            result.imageHeight = static_cast<int>(numbers[1]);
            haveSize = true;
            continue;
        }
        if (numbers.size() != 1 || numbers[0] > 0xFFFF)
            return false;
        result.commandIds.push_back(static_cast<UINT>(numbers[0]));
    }
    if (result.commandIds.empty())
        return false;
    *toolbar = std::move(result);
    return true;
}

bool LoadToolbarResource(UINT id, CToolbarResource* toolbar)
{
    return ParseToolbarResource(FindResource(id, kResourceTypeToolbar), toolbar);
}
