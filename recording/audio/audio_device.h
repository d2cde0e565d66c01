#pragma once
// The shared audio system, its devices and sorted device lists.
//
// One CAudioDeviceEnumerator exists per process while anybody holds a
// reference (every device, collection and stream holds one); the device set
// is read when it starts and stays fixed until the last reference is gone
// (or EnumerateDevices reads it anew), so the next GetAudioDeviceEnumerator
// sees the devices present then. PortAudio itself is started once, by the
// first enumerator, and kept for the process. An enumerator can be had only
// while the audio library is started (CAudioLibraryStartup,
// audio_library_startup.h); the library's stop ends the audio system of an
// enumerator that somebody still holds, so PortAudio is never left running
// into the process's exit.
//
// Devices are the sound server's capture sources, opened through PortAudio's
// ALSA host by the plugin device "pulse:DEVICE=<source name>"; the monitor of
// an output counts as that output (direction 0): capturing it records what
// the output plays, playing to it plays into the output. Without a sound
// server the ALSA host's own devices are used, named "%s - %d".
// Device names are compared without regard to case.
//
// Threads: the UI thread only (debug builds check the operations that start,
// stop, create or hand out objects); the audio host's threads never touch
// these objects. Reference counts are atomic; the tables are not locked.

#include <string>
#include <unordered_map>
#include <vector>

#include <wx/string.h>

#include "foundation/common/collections.h"
#include "foundation/common/ref_count.h"
#include "platform/core/types.h"

// Host-API type codes (PortAudio's type ids); 0 = not started.
constexpr int kAudioHostNone = 0;
constexpr int kAudioHostAlsa = 8;

// Direction of a device.
constexpr int kAudioDirectionOutput = 0;
constexpr int kAudioDirectionInput = 1;
constexpr int kAudioDirectionBoth = 2;
constexpr int kAudioDirectionNone = 3;

// Form factors.
constexpr int kFormFactorRemoteNetwork = 0;
constexpr int kFormFactorSpeakers = 1;
constexpr int kFormFactorLineLevel = 2;
constexpr int kFormFactorHeadphones = 3;
constexpr int kFormFactorMicrophone = 4;
constexpr int kFormFactorHeadset = 5;
constexpr int kFormFactorHandset = 6;
constexpr int kFormFactorDigitalPassthrough = 7;
constexpr int kFormFactorSpdif = 8;
constexpr int kFormFactorDigitalDisplay = 9;
constexpr int kFormFactorUnknown = 10;
constexpr int kFormFactorNoEnumerator = 11;

constexpr HRESULT E_AUDIO_NOT_FOUND = static_cast<HRESULT>(0x80070490u);

// What the sound server tells about one device (absent for ALSA-listed devices).
struct CAudioDeviceFacts {
    wxString name;            // the source name: the device name
    wxString description;     // first display part
    wxString interfaceName;   // second display part (the hardware)
    int direction = kAudioDirectionInput;
    int formFactor = kFormFactorUnknown;
    BOOL present = TRUE;
    std::string captureDevice;   // ALSA device string that records it
    std::string playbackDevice;  // ALSA device string that plays into it; empty for a pure input
    double defaultRate = 44100;
    int channels = 2;
};

// How a stream opens a device (either a PortAudio index or an ALSA device string).
struct CAudioDeviceOpenInfo {
    int paIndex = -1;               // global PortAudio index, or -1
    std::string captureDevice;      // used when paIndex is -1
    std::string playbackDevice;
    double defaultRate = 0;
    int maxInputChannels = 0;
    int maxOutputChannels = 0;
    double inputLatency = 0;        // deep: seconds of room (see GetOpenInfo)
    double outputLatency = 0;       // the same, or for the sound server's plugin see GetOpenInfo
    int direction = kAudioDirectionNone;
};

class CAudioDevice;
class CAudioDeviceCollection;

class CAudioDeviceEnumerator : public Common::CRefCountObj {
public:
    CAudioDeviceEnumerator();

    BOOL StartAudioSystem();
    void StopAudioSystem();
    BOOL EnumerateDevices();

    BOOL IsStarted() const { return m_started; }
    int GetHostApiType() const { return m_hostApiType; }
    // TRUE when the devices come from the sound server.
    BOOL IsSoundServerBacked() const { return m_serverBacked; }
    int GetDeviceCount() const { return static_cast<int>(m_devices.size()); }
    // Indices of the default input and output device, -1 when there is none.
    int GetDefaultInputDevice() const { return m_defaultInput; }
    int GetDefaultOutputDevice() const { return m_defaultOutput; }

    BOOL GetDeviceName(int index, wxString* name) const;
    BOOL FindDeviceIndex(const wxString& name, int* index) const;
    int GetDeviceDirection(const wxString& name) const;
    BOOL IsDefaultDevice(const wxString& name) const;
    BOOL GetDeviceNameParts(const wxString& name, wxString* firstPart, wxString* secondPart) const;
    // The sound server's facts of a device; NULL for ALSA-listed devices or an index outside the table.
    const CAudioDeviceFacts* GetWasapiDeviceInfo(int index) const;
    // How to open the device of that index; FALSE for an unknown index.
    BOOL GetOpenInfo(int index, CAudioDeviceOpenInfo* info) const;

    HRESULT GetDevice(const wxString& name, CAudioDevice** device);
    HRESULT AppendDevice(const wxString& name, CAudioDeviceCollection* collection);
    HRESULT GetDeviceCollection(int directionFilter, CAudioDeviceCollection** collection);

    // The device table (live devices by upper-cased name); used by CAudioDevice.
    void RegisterDevice(CAudioDevice* device);
    void UnregisterDevice(CAudioDevice* device);

protected:
    ~CAudioDeviceEnumerator() override;

private:
    struct Entry {
        wxString name;
        int paIndex = -1;
        BOOL hasFacts = FALSE;
        CAudioDeviceFacts facts;
    };

    BOOL m_started = FALSE;
    BOOL m_paInitialized = FALSE;
    BOOL m_serverBacked = FALSE;
    int m_hostApiType = kAudioHostNone;
    int m_hostApiIndex = -1;
    int m_defaultInput = -1;
    int m_defaultOutput = -1;
    double m_pluginHighOutputLatency = 0.04;
    std::vector<Entry> m_devices;                        // index order
    std::unordered_map<std::u16string, int> m_nameTable; // upper-cased name -> index
    std::unordered_map<std::u16string, CAudioDevice*> m_deviceTable;
};

// One device by name. At most one lives per name.
class CAudioDevice : public Common::CRefCountObj {
public:
    CAudioDevice(CAudioDeviceEnumerator* enumerator, const wxString& name);

    const wxString& GetName() const { return m_name; }
    CAudioDeviceEnumerator* GetEnumerator() const { return m_enumerator; }
    int GetFormFactor() const;

protected:
    ~CAudioDevice() override;

private:
    CAudioDeviceEnumerator* m_enumerator;
    wxString m_name;
};

// An ordered list of devices, one reference held on each.
class CAudioDeviceCollection : public Common::CRefCountObj, public Common::CCArray_T<CAudioDevice*> {
public:
    explicit CAudioDeviceCollection(CAudioDeviceEnumerator* enumerator);

    // Devices on the hardware of a default device first, then microphones,
    // headsets, handsets, speakers, the rest; by interface name within that.
    void Sort();
    CAudioDevice* GetDevice(int index) const { return GetAt(index); }

protected:
    ~CAudioDeviceCollection() override;

private:
    CAudioDeviceEnumerator* m_enumerator;
};

// The shared enumerator with one reference for the caller; NULL when the
// audio system cannot start or the audio library is not started.
CAudioDeviceEnumerator* GetAudioDeviceEnumerator();

// Upper-case key of a device name.
std::u16string AudioDeviceKey(const wxString& name);
