#pragma once
// The seed generator's parts: each writes the first corpus of one or two fuzz
// targets into its folder, with the program's own writers wherever the
// program writes the format, so that the seeds follow the formats as they
// change. Run once at build time, on one thread.

#include <filesystem>
#include <span>
#include <string>

#include "platform/core/types.h"

namespace fuzzseeds {

// A corpus folder, emptied when the generator starts.
class CSeedFolder {
public:
    CSeedFolder(const std::filesystem::path& root, const std::string& target);
    void Write(const std::string& name, std::span<const BYTE> bytes) const;
    void WriteText(const std::string& name, const std::string& utf8) const;
    std::filesystem::path Path(const std::string& name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

[[noreturn]] void Fail(const std::string& what);

void WriteArchiveSeeds(const CSeedFolder& folder);
// Recordings for the reader, and the same files for the header completion.
void WriteRecordingSeeds(const CSeedFolder& reader, const CSeedFolder& header);
void WriteAudioDataFileSeeds(const CSeedFolder& folder);
void WriteVersionBlockSeeds(const CSeedFolder& folder);
void WriteCertificateSeeds(const CSeedFolder& folder);
void WriteTextRoutineSeeds(const CSeedFolder& folder);
void WritePathSpecSeeds(const CSeedFolder& folder);
// The settings seeds read and write their files in the settings fuzz
// targets' folder, which this starts.
void StartSeedEnvironment();
void WriteConfigSeeds(const CSeedFolder& folder);
void WriteWorkspaceSeeds(const CSeedFolder& folder);
void WriteTasksSeeds(const CSeedFolder& folder);
void WriteCommandLineSeeds(const CSeedFolder& folder);
void WriteHotKeySeeds(const CSeedFolder& folder);
void WriteFileNameTemplateSeeds(const CSeedFolder& folder);
void WriteCustomActionSeeds(const CSeedFolder& folder);
void WriteBlobSeeds(const CSeedFolder& folder);
void WriteCursorSeeds(const CSeedFolder& folder);

}  // namespace fuzzseeds
