// The fuzz targets' seed generator:
//
//   vantyra_fuzz_seeds OUTPUT_DIR
//
// writes OUTPUT_DIR/<target>/<seed> for every fuzz target, replacing what
// an earlier run left there.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <system_error>

#include "tests/fuzz/seeds/seeds.h"

namespace fuzzseeds {

// Each target's folder is root/target, and whatever an earlier run left there is removed first, so
// a seed that a writer no longer produces does not stay in the corpus.
CSeedFolder::CSeedFolder(const std::filesystem::path& root, const std::string& target) : m_path(root / target)
{
    // The error_code overloads never throw. A folder that does not exist yet is fine for
    // remove_all, and a failed removal shows up below as create_directories returning false,
    // because the folder would still be there.
    std::error_code error;
    std::filesystem::remove_all(m_path, error);
    if (!std::filesystem::create_directories(m_path, error))
        Fail("cannot create " + m_path.string());
}

void CSeedFolder::Write(const std::string& name, std::span<const BYTE> bytes) const
{
    std::ofstream out(m_path / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // flush returns the stream, which tests false if the open or the write failed, so a seed that
    // cannot be written stops the generator.
    if (!out.flush())
        Fail("cannot write " + (m_path / name).string());
}

void CSeedFolder::WriteText(const std::string& name, const std::string& utf8) const
{
    // The bytes go out as they are, with no conversion, so embedded NUL bytes and bytes that are
    // not UTF-8 reach the file unchanged.
    Write(name, std::span<const BYTE>(reinterpret_cast<const BYTE*>(utf8.data()), utf8.size()));
}

void Fail(const std::string& what)
{
    std::fprintf(stderr, "vantyra_fuzz_seeds: %s\n", what.c_str());
    // Exit status 1 marks a failure; main returns 2 for wrong usage.
    std::exit(1);
}

}  // namespace fuzzseeds

int main(int argc, char** argv)
{
    using namespace fuzzseeds;
    if (argc != 2) {
        std::fprintf(stderr, "usage: vantyra_fuzz_seeds OUTPUT_DIR\n");
        return 2;
    }
    const std::filesystem::path root = argv[1];
    // Each CSeedFolder is a temporary that is built, and its folder emptied, just before its
    // writer runs.
    WriteArchiveSeeds(CSeedFolder(root, "archive"));
    WriteRecordingSeeds(CSeedFolder(root, "asf_reader"), CSeedFolder(root, "asf_header"));
    WriteAudioDataFileSeeds(CSeedFolder(root, "audio_data_file"));
    WriteVersionBlockSeeds(CSeedFolder(root, "version_block"));
    WriteCertificateSeeds(CSeedFolder(root, "certificate"));
    WriteTextRoutineSeeds(CSeedFolder(root, "text_routines"));
    WritePathSpecSeeds(CSeedFolder(root, "path_spec"));
    // This must come before the config and workspace writers, because they call
    // CSettingsFuzzEnvironment::Get, which dereferences the instance that Start creates.
    StartSeedEnvironment();
    WriteConfigSeeds(CSeedFolder(root, "config_profiles"));
    WriteWorkspaceSeeds(CSeedFolder(root, "workspace"));
    WriteTasksSeeds(CSeedFolder(root, "tasks"));
    WriteCommandLineSeeds(CSeedFolder(root, "command_line"));
    WriteHotKeySeeds(CSeedFolder(root, "hot_key"));
    WriteFileNameTemplateSeeds(CSeedFolder(root, "file_name_template"));
    WriteCustomActionSeeds(CSeedFolder(root, "custom_action"));
    WriteBlobSeeds(CSeedFolder(root, "blob_hex"));
    WriteCursorSeeds(CSeedFolder(root, "cursor_file"));
    return 0;
}
