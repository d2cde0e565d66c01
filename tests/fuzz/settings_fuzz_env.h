#pragma once
// What the settings fuzz targets share: a private folder for the files they
// read and write, on a memory file system where there is one (each save
// flushes its file to the disk), emptied before every input; the message
// layer and the settings' messages, started once and kept for the life of
// the process; and one monitor and one capture device for the declared tree
// to find. Also where the autostart entry goes (XDG_CONFIG_HOME), so that
// nothing leaves the folder.

#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "platform/messages/message_layer_startup.h"
#include "settings/model/settings_messages.h"
#include "settings/model/sound_devices_prop.h"
#include "settings/model/source_props.h"
#include "tests/fuzz/fuzz_support.h"

namespace fuzz {

class CSettingsFuzzEnvironment : public IMonitorList, public ICaptureDeviceList {
public:
    // Once, from FuzzTargetInitialize.
    static void Start()
    {
        auto* environment = new CSettingsFuzzEnvironment();
        Instance() = environment;
        // The fuzzer ends with exit(): the folder goes then.
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(Get().m_folder, ignored);
        });
        SetMonitorList(environment);
        SetCaptureDeviceList(environment);
    }
    static CSettingsFuzzEnvironment& Get() { return *Instance(); }

    const std::filesystem::path& Folder() const { return m_folder; }
    wxString PathText(const std::string& name) const { return wxString::FromUTF8((m_folder / name).string()); }

    // Removes everything the last input left in the folder.
    void Empty() const
    {
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(m_folder, ignored))
            if (entry.path().filename() != "config")
                std::filesystem::remove_all(entry.path(), ignored);
    }

    // A fresh folder holding only the input, as the named file.
    void StartInput(const std::string& name, std::span<const BYTE> bytes) const
    {
        Empty();
        Write(name, bytes);
    }

    // Saves the provider, whose file is the named one, and gives its bytes.
    template <class Provider>
    std::string SaveAndRead(Provider& provider, const std::string& name) const
    {
        provider.SetModified(TRUE);
        provider.SaveFile(FALSE);
        if (provider.IsModified())
            Fail("a save into the fuzz folder failed");
        return Read(name);
    }

    void Write(const std::string& name, std::span<const BYTE> bytes) const
    {
        std::ofstream out(m_folder / name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out.flush())
            Fail("the input file cannot be written");
    }
    std::string Read(const std::string& name) const
    {
        std::ifstream in(m_folder / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::vector<SettingsMonitor> GetMonitors() override
    {
        SettingsMonitor monitor;
        monitor.rect = RECT{0, 0, 1920, 1080};
        monitor.workArea = RECT{0, 0, 1920, 1056};
        monitor.primary = true;
        return {monitor};
    }
    BOOL GetCursorPos(POINT* point) override
    {
        *point = POINT{10, 10};
        return TRUE;
    }
    BOOL GetDevices(std::vector<CaptureDevice>* devices) override
    {
        *devices = {CaptureDevice{wxS("sink_a.monitor"), wxS("Monitor of Sink A"), wxString()}};
        return TRUE;
    }
    BOOL GetDefaultDevices(std::vector<CaptureDevice>* devices) override { return GetDevices(devices); }

private:
    CSettingsFuzzEnvironment()
    {
        const char* base = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        std::string pattern = std::string(base) + "/vantyra-fuzz-XXXXXX";
        if (!::mkdtemp(pattern.data()))
            Fail("no folder for the settings files");
        m_folder = pattern;
        std::filesystem::create_directories(m_folder / "config");
        ::setenv("XDG_CONFIG_HOME", (m_folder / "config").c_str(), 1);
    }
    static CSettingsFuzzEnvironment*& Instance()
    {
        static CSettingsFuzzEnvironment* instance = nullptr;
        return instance;
    }

    CMessageLayerStartup m_layer;
    CSettingsStartup m_settings;
    std::filesystem::path m_folder;
};

}  // namespace fuzz
