#pragma once
// Stand-ins for the desktop around the program in tests: applications
// installed in private XDG folders whose program records its arguments
// (taskbar_arg_record, named by VANTYRA_ARG_RECORD at build time and writing
// to the file the VANTYRA_ARG_RECORD environment variable names), and a file
// manager on a private session bus.

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

typedef struct _GTestDBus GTestDBus;
typedef struct _GDBusConnection GDBusConnection;
typedef struct _GDBusNodeInfo GDBusNodeInfo;

namespace fakedesktop {

struct CApplication {
    std::string id;         // "vantyra-test-player.desktop"
    std::string name;       // "Test Player"
    std::string field;      // the file field of its command: "%F", "%U"
    std::string mimeType;   // "video/x-ms-wmv"
    bool isDefault = false; // the type's default application
};

// Writes the applications' desktop entries, the index of them by type and
// the defaults into the XDG data and config folders. Each runs recorder with
// its files. Call before the desktop's application registry is first read.
void InstallApplications(const std::filesystem::path& dataHome, const std::filesystem::path& configHome,
                         const std::string& recorder, const std::vector<CApplication>& applications);

// A test program's private XDG data and config folders with the
// applications installed, set in the environment before the first test (so
// before the desktop's application registry is first read) and removed after
// the last.
class CPrivateXdgEnvironment : public testing::Environment {
public:
    CPrivateXdgEnvironment(std::string recorder, std::vector<CApplication> applications)
        : m_recorder(std::move(recorder)), m_applications(std::move(applications))
    {
    }
    void SetUp() override;
    void TearDown() override;
    // The folder that holds both ("data", "config") and room for more.
    static const std::filesystem::path& Root();

private:
    std::string m_recorder;
    std::vector<CApplication> m_applications;
};

// The arguments a recorder wrote, once it has (empty until then).
std::vector<std::string> RecordedArguments(const std::filesystem::path& record);

// org.freedesktop.FileManager1 on a private session bus, which this process
// and the programs it starts from now on use: it keeps the URIs of each
// ShowItems call. Its answers come through GLib's main context, which the
// test must run (the toolkit's loop, or IterateMainContext). Without
// takeName the bus runs with nobody owning the name until TakeName.
class CFileManager {
public:
    explicit CFileManager(bool takeName = true);
    ~CFileManager();
    CFileManager(const CFileManager&) = delete;
    CFileManager& operator=(const CFileManager&) = delete;

    void TakeName();

    bool owned = false;
    std::vector<std::string> uris;

private:
    std::string m_display;
    std::string m_address;
    GTestDBus* m_bus = nullptr;
    GDBusConnection* m_connection = nullptr;
    GDBusNodeInfo* m_info = nullptr;
    unsigned m_object = 0;
    unsigned m_name = 0;
};

// Runs what waits in GLib's main context of this thread.
void IterateMainContext();

}  // namespace fakedesktop
