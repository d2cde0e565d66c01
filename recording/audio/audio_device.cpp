#include "recording/audio/audio_device.h"

#include <portaudio.h>

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <mutex>

#include "platform/core/text.h"
#include "platform/messages/message_loop.h"
#include "platform/sound/sound_server.h"
#include "recording/audio/audio_system_lifetime.h"

namespace {

// The process's audio system: open between the library's start and stop,
// and the shared enumerator (weak: set once it has started, cleared by its
// destructor or by the library's stop).
std::mutex g_audioSystemLock;
bool g_audioSystemOpen = false;
CAudioDeviceEnumerator* g_sharedEnumerator = nullptr;

// PortAudio with its ALSA host: started once, when the first enumerator
// needs it, and kept until the library's stop. Starting it probes every
// host PortAudio was built with, which takes a good part of a second; an
// enumerator that comes later only reads the devices anew. UI thread only.
bool g_portAudioStarted = false;
int g_alsaHostApiIndex = -1;

bool StartPortAudio()
{
    if (g_portAudioStarted)
        return true;
    if (Pa_Initialize() != paNoError)
        return false;
    g_alsaHostApiIndex = Pa_HostApiTypeIdToHostApiIndex(paALSA);
    if (g_alsaHostApiIndex < 0) {
        Pa_Terminate();
        return false;
    }
    g_portAudioStarted = true;
    return true;
}

void StopPortAudio()
{
    if (!g_portAudioStarted)
        return;
    Pa_Terminate();
    g_portAudioStarted = false;
    g_alsaHostApiIndex = -1;
}

void CheckUiThread() { assert(msgloop::IsUiThread() && "the audio system is used on the UI thread only"); }

int FormFactorFromServer(const std::string& value)
{
    struct Pair {
        const char* text;
        int code;
    };
    static const Pair table[] = {
        {"speaker", kFormFactorSpeakers},   {"headphone", kFormFactorHeadphones},
        {"microphone", kFormFactorMicrophone}, {"webcam", kFormFactorMicrophone},
        {"headset", kFormFactorHeadset},    {"hands-free", kFormFactorHeadset},
        {"handset", kFormFactorHandset},    {"tv", kFormFactorDigitalDisplay},
    };
    for (const Pair& p : table)
        if (value == p.text)
            return p.code;
    return kFormFactorUnknown;
}

// Splits a name such as "Card: Analog (hw:0,0)" into its text before " (" and
// the text inside the last parentheses (a name cut before its ")" ends at its
// last character).
void SplitByParenthesis(const wxString& name, wxString* first, wxString* second)
{
    int open = name.Find('(', true);
    int close = name.Find(')', true);
    int end = close != wxNOT_FOUND ? close : static_cast<int>(name.length()) - 1;
    if (open == wxNOT_FOUND || open == 0 || end <= 0) {
        *first = name;
        second->clear();
        return;
    }
    *first = name.Left(open - 1);
    *second = end > open ? name.Mid(open + 1, end - open - 1) : wxString();
}

}  // namespace

std::u16string AudioDeviceKey(const wxString& name) { return text::ToUtf16(name.Upper()); }

// --- enumerator ----------------------------------------------------------

void OpenAudioSystem()
{
    CheckUiThread();
    std::lock_guard<std::mutex> lock(g_audioSystemLock);
    g_audioSystemOpen = true;
}

void CloseAudioSystem()
{
    CheckUiThread();
    CAudioDeviceEnumerator* leftover = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_audioSystemLock);
        g_audioSystemOpen = false;
        leftover = g_sharedEnumerator;
        g_sharedEnumerator = nullptr;
    }
    // Somebody still holds the enumerator: its objects stay valid, but
    // PortAudio is ended now, not in the process's exit.
    if (leftover)
        leftover->StopAudioSystem();
    StopPortAudio();
}

CAudioDeviceEnumerator::CAudioDeviceEnumerator() { CheckUiThread(); }

CAudioDeviceEnumerator::~CAudioDeviceEnumerator()
{
    CheckUiThread();
    StopAudioSystem();
    std::lock_guard<std::mutex> lock(g_audioSystemLock);
    if (g_sharedEnumerator == this)
        g_sharedEnumerator = nullptr;
}

CAudioDeviceEnumerator* GetAudioDeviceEnumerator()
{
    CheckUiThread();
    {
        std::lock_guard<std::mutex> lock(g_audioSystemLock);
        if (!g_audioSystemOpen)
            return nullptr;
        if (g_sharedEnumerator) {
            g_sharedEnumerator->AddRef();
            return g_sharedEnumerator;
        }
    }
    CAudioDeviceEnumerator* enumerator = new (std::nothrow) CAudioDeviceEnumerator;
    if (!enumerator)
        return nullptr;
    if (!enumerator->StartAudioSystem()) {
        enumerator->Release();
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(g_audioSystemLock);
    g_sharedEnumerator = enumerator;
    return enumerator;
}

BOOL CAudioDeviceEnumerator::StartAudioSystem()
{
    CheckUiThread();
    if (m_started)
        return TRUE;
    // The shared PortAudio library brings up every host API it was built
    // with; only the ALSA host is ever used.
    if (!StartPortAudio()) {
        m_hostApiType = kAudioHostNone;
        return FALSE;
    }
    m_paInitialized = TRUE;
    m_hostApiIndex = g_alsaHostApiIndex;
    m_hostApiType = kAudioHostAlsa;
    if (!EnumerateDevices()) {
        StopAudioSystem();
        return FALSE;
    }
    m_started = TRUE;
    return TRUE;
}

void CAudioDeviceEnumerator::StopAudioSystem()
{
    CheckUiThread();
    m_nameTable.clear();
    m_devices.clear();
    m_defaultInput = m_defaultOutput = -1;
    // PortAudio itself stays for the next enumerator (StopPortAudio).
    m_paInitialized = FALSE;
    m_hostApiIndex = -1;
    m_hostApiType = kAudioHostNone;
    m_started = FALSE;
    m_serverBacked = FALSE;
}

BOOL CAudioDeviceEnumerator::EnumerateDevices()
{
    CheckUiThread();
    m_nameTable.clear();
    m_devices.clear();
    m_defaultInput = m_defaultOutput = -1;
    m_serverBacked = FALSE;
    if (!m_paInitialized || m_hostApiIndex < 0)
        return FALSE;
    const PaHostApiInfo* host = Pa_GetHostApiInfo(m_hostApiIndex);
    if (!host)
        return FALSE;

    // The ALSA host lists the plugin device "pulse" when the sound server's
    // plugin is installed; every server source is opened through it.
    int pluginIndex = -1;
    std::vector<int> alsaDevices;
    for (int i = 0; i < host->deviceCount; ++i) {
        PaDeviceIndex global = Pa_HostApiDeviceIndexToDeviceIndex(m_hostApiIndex, i);
        if (global < 0)
            continue;
        alsaDevices.push_back(global);
        const PaDeviceInfo* info = Pa_GetDeviceInfo(global);
        if (info && info->name && std::string(info->name) == "pulse") {
            pluginIndex = global;
            m_pluginHighOutputLatency = info->defaultHighOutputLatency;
        }
    }

    sound::SoundServerState server;
    if (pluginIndex >= 0 && sound::QuerySoundServer(&server)) {
        m_serverBacked = TRUE;
        for (const sound::SoundSource& s : server.sources) {
            Entry e;
            e.name = text::FromUtf8(s.name);
            e.hasFacts = TRUE;
            CAudioDeviceFacts& f = e.facts;
            f.name = e.name;
            f.description = text::FromUtf8(s.description);
            f.interfaceName = text::FromUtf8(s.product);
            f.formFactor = FormFactorFromServer(s.formFactor);
            f.direction = s.monitorOfSink.empty() ? kAudioDirectionInput : kAudioDirectionOutput;
            f.captureDevice = "pulse:DEVICE=" + s.name;
            if (!s.monitorOfSink.empty())
                f.playbackDevice = "pulse:DEVICE=" + s.monitorOfSink;
            f.defaultRate = s.rate > 0 ? s.rate : 44100;
            f.channels = s.channels;
            int index = static_cast<int>(m_devices.size());
            if (s.name == server.defaultSource)
                m_defaultInput = index;
            if (!s.monitorOfSink.empty() && s.monitorOfSink == server.defaultSink)
                m_defaultOutput = index;
            m_nameTable.emplace(AudioDeviceKey(e.name), index);
            m_devices.push_back(std::move(e));
        }
    } else {
        for (int global : alsaDevices) {
            const PaDeviceInfo* info = Pa_GetDeviceInfo(global);
            if (!info)
                continue;
            Entry e;
            e.name = wxString::Format("%s - %d", text::FromUtf8(info->name ? info->name : ""), global);
            e.paIndex = global;
            int index = static_cast<int>(m_devices.size());
            if (global == host->defaultInputDevice)
                m_defaultInput = index;
            if (global == host->defaultOutputDevice)
                m_defaultOutput = index;
            m_nameTable.emplace(AudioDeviceKey(e.name), index);
            m_devices.push_back(std::move(e));
        }
    }
    return m_nameTable.empty() ? FALSE : TRUE;
}

BOOL CAudioDeviceEnumerator::GetDeviceName(int index, wxString* name) const
{
    if (!name || index < 0 || index >= GetDeviceCount())
        return FALSE;
    *name = m_devices[index].name;
    return TRUE;
}

BOOL CAudioDeviceEnumerator::FindDeviceIndex(const wxString& name, int* index) const
{
    auto it = m_nameTable.find(AudioDeviceKey(name));
    if (it == m_nameTable.end()) {
        if (index)
            *index = -1;
        return FALSE;
    }
    if (index)
        *index = it->second;
    return TRUE;
}

int CAudioDeviceEnumerator::GetDeviceDirection(const wxString& name) const
{
    int index;
    if (!FindDeviceIndex(name, &index))
        return kAudioDirectionNone;
    const Entry& e = m_devices[index];
    if (e.hasFacts)
        return e.facts.direction;
    const PaDeviceInfo* info = Pa_GetDeviceInfo(e.paIndex);
    if (!info)
        return kAudioDirectionNone;
    if (info->maxInputChannels > 0 && info->maxOutputChannels > 0)
        return kAudioDirectionBoth;
    if (info->maxInputChannels > 0)
        return kAudioDirectionInput;
    if (info->maxOutputChannels > 0)
        return kAudioDirectionOutput;
    return kAudioDirectionNone;
}

BOOL CAudioDeviceEnumerator::IsDefaultDevice(const wxString& name) const
{
    int index;
    if (!FindDeviceIndex(name, &index))
        return FALSE;
    return index == m_defaultInput || index == m_defaultOutput;
}

BOOL CAudioDeviceEnumerator::GetDeviceNameParts(const wxString& name, wxString* firstPart, wxString* secondPart) const
{
    int index;
    if (!firstPart || !secondPart || !FindDeviceIndex(name, &index))
        return FALSE;
    const Entry& e = m_devices[index];
    if (e.hasFacts) {
        *firstPart = e.facts.description;
        *secondPart = e.facts.interfaceName;
        return TRUE;
    }
    const PaDeviceInfo* info = Pa_GetDeviceInfo(e.paIndex);
    SplitByParenthesis(text::FromUtf8(info && info->name ? info->name : ""), firstPart, secondPart);
    return TRUE;
}

const CAudioDeviceFacts* CAudioDeviceEnumerator::GetWasapiDeviceInfo(int index) const
{
    if (index < 0 || index >= GetDeviceCount() || !m_devices[index].hasFacts)
        return nullptr;
    return &m_devices[index].facts;
}

namespace {

// Playback through the sound server's plugin: the server gives the plugin's
// stream the target length the plugin asks for (its ALSA buffer), unless the
// client library's PULSE_LATENCY_MSEC overrides it. The plugin wakes its
// writer only when a whole period fits into the server's queue, so a buffer
// (and period) larger than that target underruns at every period, and one
// whose period exceeds the target never wakes at all. Keep the buffer within
// that target (the stream lets PortAudio cut it into small periods);
// otherwise use the device's high default, which leaves room on a loaded
// machine.
double PluginOutputLatency(double highDefault)
{
    double latency = highDefault > 0 ? highDefault : 0.04;
    if (const char* e = std::getenv("PULSE_LATENCY_MSEC")) {
        char* end = nullptr;
        long ms = std::strtol(e, &end, 10);
        if (end != e && *end == '\0' && ms > 0 && ms / 1000.0 < latency)
            latency = ms / 1000.0;
    }
    return latency;
}

// Capture needs room, not a short delay: a busy machine can hold the
// capture thread up for a second or two (descheduled, stopped, paging), and
// what the device's buffer cannot take meanwhile is lost. The callbacks
// still come once per period, so the deep buffer delays nothing.
constexpr double kCaptureBufferSeconds = 2.0;

}  // namespace

BOOL CAudioDeviceEnumerator::GetOpenInfo(int index, CAudioDeviceOpenInfo* info) const
{
    if (!info || !m_paInitialized || index < 0 || index >= GetDeviceCount())
        return FALSE;
    const Entry& e = m_devices[index];
    *info = CAudioDeviceOpenInfo{};
    if (e.hasFacts) {
        const CAudioDeviceFacts& f = e.facts;
        info->captureDevice = f.captureDevice;
        info->playbackDevice = f.playbackDevice;
        info->defaultRate = f.defaultRate;
        info->maxInputChannels = f.channels > 0 ? f.channels : 2;
        info->maxOutputChannels = f.playbackDevice.empty() ? 0 : info->maxInputChannels;
        info->inputLatency = kCaptureBufferSeconds;
        info->outputLatency = PluginOutputLatency(m_pluginHighOutputLatency);
        info->direction = f.direction;
        return TRUE;
    }
    const PaDeviceInfo* pa = Pa_GetDeviceInfo(e.paIndex);
    if (!pa)
        return FALSE;
    info->paIndex = e.paIndex;
    info->defaultRate = pa->defaultSampleRate;
    info->maxInputChannels = pa->maxInputChannels;
    info->maxOutputChannels = pa->maxOutputChannels;
    info->inputLatency = std::max(kCaptureBufferSeconds, pa->defaultHighInputLatency);
    info->outputLatency = (pa->defaultLowOutputLatency + pa->defaultHighOutputLatency) / 2;
    info->direction = GetDeviceDirection(e.name);
    return TRUE;
}

HRESULT CAudioDeviceEnumerator::GetDevice(const wxString& name, CAudioDevice** device)
{
    CheckUiThread();
    if (!device || name.empty())
        return E_POINTER;
    *device = nullptr;
    auto live = m_deviceTable.find(AudioDeviceKey(name));
    if (live != m_deviceTable.end()) {
        live->second->AddRef();
        *device = live->second;
        return S_OK;
    }
    if (!FindDeviceIndex(name, nullptr))
        return E_AUDIO_NOT_FOUND;
    CAudioDevice* created = new (std::nothrow) CAudioDevice(this, name);
    if (!created)
        return E_OUTOFMEMORY;
    *device = created;
    return S_OK;
}

HRESULT CAudioDeviceEnumerator::AppendDevice(const wxString& name, CAudioDeviceCollection* collection)
{
    if (!collection)
        return E_POINTER;
    if (name.empty())
        return E_INVALIDARG;
    CAudioDevice* device = nullptr;
    HRESULT hr = GetDevice(name, &device);
    if (FAILED(hr))
        return hr;
    try {
        collection->Add(device);  // the collection keeps this reference
    } catch (...) {
        device->Release();
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

HRESULT CAudioDeviceEnumerator::GetDeviceCollection(int directionFilter, CAudioDeviceCollection** collection)
{
    CheckUiThread();
    if (!collection)
        return E_POINTER;
    *collection = nullptr;
    if (directionFilter < 0 || directionFilter > 2)
        return E_INVALIDARG;
    auto* result = new (std::nothrow) CAudioDeviceCollection(this);
    if (!result)
        return E_OUTOFMEMORY;
    // Table order is the server's (or the ALSA host's) order.
    for (int index = 0; m_paInitialized && index < GetDeviceCount(); ++index) {
        const Entry& e = m_devices[index];
        int direction = GetDeviceDirection(e.name);
        BOOL present = e.hasFacts ? e.facts.present : TRUE;
        if ((directionFilter == 2 || directionFilter == direction) && present)
            AppendDevice(e.name, result);
    }
    result->Sort();
    *collection = result;
    return S_OK;
}

void CAudioDeviceEnumerator::RegisterDevice(CAudioDevice* device)
{
    CheckUiThread();
    m_deviceTable[AudioDeviceKey(device->GetName())] = device;
}

void CAudioDeviceEnumerator::UnregisterDevice(CAudioDevice* device)
{
    CheckUiThread();
    auto it = m_deviceTable.find(AudioDeviceKey(device->GetName()));
    if (it != m_deviceTable.end() && it->second == device)
        m_deviceTable.erase(it);
}

// --- device --------------------------------------------------------------

CAudioDevice::CAudioDevice(CAudioDeviceEnumerator* enumerator, const wxString& name)
    : m_enumerator(enumerator), m_name(name)
{
    if (m_enumerator) {
        m_enumerator->AddRef();
        m_enumerator->RegisterDevice(this);
    }
}

CAudioDevice::~CAudioDevice()
{
    if (m_enumerator) {
        m_enumerator->UnregisterDevice(this);
        m_enumerator->Release();
    }
}

int CAudioDevice::GetFormFactor() const
{
    if (!m_enumerator)
        return kFormFactorNoEnumerator;
    int index;
    if (!m_enumerator->FindDeviceIndex(m_name, &index))
        return kFormFactorUnknown;
    const CAudioDeviceFacts* facts = m_enumerator->GetWasapiDeviceInfo(index);
    if (!facts || facts->formFactor < 0 || facts->formFactor > kFormFactorUnknown)
        return kFormFactorUnknown;
    return facts->formFactor;
}

// --- collection ----------------------------------------------------------

CAudioDeviceCollection::CAudioDeviceCollection(CAudioDeviceEnumerator* enumerator) : m_enumerator(enumerator)
{
    if (m_enumerator)
        m_enumerator->AddRef();
}

CAudioDeviceCollection::~CAudioDeviceCollection()
{
    for (int i = 0; i < GetSize(); ++i)
        GetAt(i)->Release();
    RemoveAll();
    if (m_enumerator)
        m_enumerator->Release();
}

void CAudioDeviceCollection::Sort()
{
    int count = GetSize();
    if (count < 2 || !m_enumerator)
        return;
    // Second display parts of the default devices, with their direction
    // (the first default device of a part wins).
    std::vector<std::pair<wxString, int>> defaults;
    std::vector<wxString> seconds(count);
    for (int i = 0; i < count; ++i) {
        wxString first;
        m_enumerator->GetDeviceNameParts(GetAt(i)->GetName(), &first, &seconds[i]);
    }
    for (int i = 0; i < count; ++i) {
        const wxString& name = GetAt(i)->GetName();
        if (seconds[i].empty() || !m_enumerator->IsDefaultDevice(name))
            continue;
        bool known = false;
        for (auto& d : defaults)
            known = known || d.first == seconds[i];
        if (!known)
            defaults.emplace_back(seconds[i], m_enumerator->GetDeviceDirection(name));
    }
    std::vector<wxString> keys(count);
    for (int i = 0; i < count; ++i) {
        wxChar c1 = 64, c2 = 64, c3 = 64;
        for (auto& d : defaults)
            if (d.first == seconds[i]) {
                c1 = '1';
                if (d.second == kAudioDirectionInput || d.second == kAudioDirectionBoth)
                    c2 = '1';
                break;
            }
        switch (GetAt(i)->GetFormFactor()) {
        case kFormFactorMicrophone: c3 = '1'; break;
        case kFormFactorHeadset: c3 = '2'; break;
        case kFormFactorHandset: c3 = '3'; break;
        case kFormFactorSpeakers: c3 = '4'; break;
        default: break;
        }
        keys[i] = wxString(c1) + wxString(c2) + wxString(c3) + seconds[i];
    }
    // Stable bubble sort: equal keys keep their order.
    bool swapped = true;
    while (swapped) {
        swapped = false;
        for (int i = 0; i + 1 < count; ++i) {
            if (keys[i].CmpNoCase(keys[i + 1]) > 0) {
                std::swap(keys[i], keys[i + 1]);
                CAudioDevice* a = GetAt(i);
                SetAtIndex(i, GetAt(i + 1));
                SetAtIndex(i + 1, a);
                swapped = true;
            }
        }
    }
}
