/*
 * Builds the capture-device lists for the recording-devices setting and adds a CSndDevicesPropEx's
 * devices to a recorder. Each list entry holds a device's full name and the two parts the
 * enumerator splits it into. Each list call first clears the caller's vector, so a FALSE return
 * leaves it empty. It holds the enumerator through the Enumerator guard, which releases it on
 * every return path.
 */
#include "recording/audio/capture_device_list.h"

#include "recording/audio/audio_device.h"
#include "recording/audio/audio_recorder.h"
#include "settings/model/app_prop.h"

namespace {

// Releases the enumerator's reference at the end of a call.
struct Enumerator {
    Enumerator() : p(GetAudioDeviceEnumerator()) {}
    ~Enumerator() { Common::SafeRelease(p); }
    // Copying is refused because two guards would then release the same reference.
    Enumerator(const Enumerator&) = delete;
    Enumerator& operator=(const Enumerator&) = delete;
    CAudioDeviceEnumerator* p;
};

CaptureDevice Describe(CAudioDeviceEnumerator* enumerator, const wxString& name)
{
    CaptureDevice device;
    device.name = name;
    enumerator->GetDeviceNameParts(name, &device.firstPart, &device.secondPart);
    return device;
}

}  // namespace

BOOL CAudioCaptureDeviceList::GetDevices(std::vector<CaptureDevice>* devices)
{
    devices->clear();
    Enumerator enumerator;
    if (!enumerator.p)
        return FALSE;
    CAudioDeviceCollection* collection = nullptr;
    if (FAILED(enumerator.p->GetDeviceCollection(kAudioDirectionBoth, &collection)) || !collection)
        return FALSE;
    for (int i = 0; i < collection->GetSize(); ++i)
        devices->push_back(Describe(enumerator.p, collection->GetDevice(i)->GetName()));
    collection->Release();
    return TRUE;
}

BOOL CAudioCaptureDeviceList::GetDefaultDevices(std::vector<CaptureDevice>* devices)
{
    devices->clear();
    Enumerator enumerator;
    if (!enumerator.p)
        return FALSE;
    // Either default may be missing (a negative index) or unnamed and is then skipped, so the list
    // holds zero to two entries while the call still returns TRUE.
    wxString name;
    // What the outputs play first, then the default input.
    for (int index : {enumerator.p->GetDefaultOutputDevice(), enumerator.p->GetDefaultInputDevice()})
        if (index >= 0 && enumerator.p->GetDeviceName(index, &name))
            devices->push_back(Describe(enumerator.p, name));
    return TRUE;
}

BOOL CAudioRecorder::AddInputs(CAppProp* property)
{
    // Any other property kind is refused with FALSE.
    auto* devices = dynamic_cast<CSndDevicesPropEx*>(property);
    if (!devices)
        return FALSE;
    for (const CAudioDeviceInfo& info : devices->GetDevices())
        AddInput(info.name);
    return TRUE;
}
