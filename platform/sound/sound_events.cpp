#include "platform/sound/sound_events.h"

#include <pulse/pulseaudio.h>
#include <pulse/rtclock.h>

#include <initializer_list>
#include <string>
#include <unordered_map>

#include "platform/messages/thread_error.h"

namespace sound {

// Every libpulse callback below runs on the main-loop thread and guards its
// work: nothing may cross back into libpulse's C code.
struct CSoundEventWatcher::Impl {
    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    SoundEventHandler handler;
    CThreadErrorReport* errors = nullptr;
    // Last known defaults (main-loop thread only once started): a server
    // event reports any change of the server, so only a real change of one
    // of these is passed on.
    std::string defaultSource;
    std::string defaultSink;
    bool haveDefaults = false;
    // Names of the present sources and sinks by index (main-loop thread only
    // once started): a removal event carries nothing but the index.
    std::unordered_map<uint32_t, std::string> sources;
    std::unordered_map<uint32_t, std::string> sinks;
    // Start's waits (under the main-loop lock).
    int pendingAnswers = 0;
    bool failed = false;
    bool timedOut = false;

    // Runs the body and reports what it throws; true when it returned.
    template <class Body>
    bool Guarded(Body&& body)
    {
        return RunReportingErrors(*errors, "Sound device watcher", std::forward<Body>(body)) != FALSE;
    }

    void Report(SoundEvent event, bool isSource, std::string name)
    {
        if (handler)
            handler(event, SoundEventDevice{isSource, std::move(name)});
    }

    // The two below only signal; they cannot throw.
    static void OnState(pa_context*, void* user)
    {
        pa_threaded_mainloop_signal(static_cast<Impl*>(user)->loop, 0);
    }

    static void OnTimeout(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* user)
    {
        auto* self = static_cast<Impl*>(user);
        self->timedOut = true;
        pa_threaded_mainloop_signal(self->loop, 0);
    }

    void TakeDefaults(const pa_server_info* info)
    {
        std::string source = info->default_source_name ? info->default_source_name : "";
        std::string sink = info->default_sink_name ? info->default_sink_name : "";
        bool changed = haveDefaults && (source != defaultSource || sink != defaultSink);
        defaultSource = std::move(source);
        defaultSink = std::move(sink);
        haveDefaults = true;
        if (changed)
            Report(SoundEvent::DefaultChanged, false, {});
    }

    // The first answer, awaited by Start.
    static void OnFirstServerInfo(pa_context*, const pa_server_info* info, void* user)
    {
        auto* self = static_cast<Impl*>(user);
        bool taken = self->Guarded([&] {
            if (info)
                self->TakeDefaults(info);
        });
        self->Answered(info == nullptr || !taken);
    }

    // After a server event (which may come while Start still waits for
    // other answers: this one is not one of them).
    static void OnServerInfo(pa_context*, const pa_server_info* info, void* user)
    {
        auto* self = static_cast<Impl*>(user);
        self->Guarded([&] {
            if (info)
                self->TakeDefaults(info);
        });
    }

    static void OnSuccess(pa_context*, int success, void* user) { static_cast<Impl*>(user)->Answered(!success); }

    // The first lists of sources and sinks, read by Start.
    static void OnListedSource(pa_context*, const pa_source_info* info, int eol, void* user)
    {
        auto* self = static_cast<Impl*>(user);
        if (eol == 0 && info)
            self->Guarded([&] { self->sources[info->index] = info->name ? info->name : ""; });
        else
            self->Answered(eol < 0);
    }

    static void OnListedSink(pa_context*, const pa_sink_info* info, int eol, void* user)
    {
        auto* self = static_cast<Impl*>(user);
        if (eol == 0 && info)
            self->Guarded([&] { self->sinks[info->index] = info->name ? info->name : ""; });
        else
            self->Answered(eol < 0);
    }

    // A device that appeared is reported once its name is known; one that is
    // already gone again is not (its removal is).
    static void OnNewSource(pa_context*, const pa_source_info* info, int eol, void* user)
    {
        auto* self = static_cast<Impl*>(user);
        if (eol != 0 || !info)
            return;
        self->Guarded([&] {
            std::string name = info->name ? info->name : "";
            self->sources[info->index] = name;
            self->Report(SoundEvent::DeviceAdded, true, std::move(name));
        });
    }

    static void OnNewSink(pa_context*, const pa_sink_info* info, int eol, void* user)
    {
        auto* self = static_cast<Impl*>(user);
        if (eol != 0 || !info)
            return;
        self->Guarded([&] {
            std::string name = info->name ? info->name : "";
            self->sinks[info->index] = name;
            self->Report(SoundEvent::DeviceAdded, false, std::move(name));
        });
    }

    static void OnEvent(pa_context* context, pa_subscription_event_type_t t, uint32_t index, void* user)
    {
        auto* self = static_cast<Impl*>(user);
        self->Guarded([&] { self->HandleEvent(context, t, index); });
    }

    void HandleEvent(pa_context* context, pa_subscription_event_type_t t, uint32_t index)
    {
        unsigned facility = t & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
        unsigned type = t & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
        if (facility == PA_SUBSCRIPTION_EVENT_SERVER) {
            if (pa_operation* op = pa_context_get_server_info(context, OnServerInfo, this))
                pa_operation_unref(op);
            return;
        }
        if (facility != PA_SUBSCRIPTION_EVENT_SINK && facility != PA_SUBSCRIPTION_EVENT_SOURCE)
            return;
        bool isSource = facility == PA_SUBSCRIPTION_EVENT_SOURCE;
        auto& names = isSource ? sources : sinks;
        if (type == PA_SUBSCRIPTION_EVENT_NEW) {
            pa_operation* op = isSource ? pa_context_get_source_info_by_index(context, index, OnNewSource, this)
                                        : pa_context_get_sink_info_by_index(context, index, OnNewSink, this);
            if (op)
                pa_operation_unref(op);
            else
                Report(SoundEvent::DeviceAdded, isSource, {});
            return;
        }
        std::string name;
        auto known = names.find(index);
        if (known != names.end())
            name = known->second;
        if (type == PA_SUBSCRIPTION_EVENT_REMOVE) {
            if (known != names.end())
                names.erase(known);
            Report(SoundEvent::DeviceRemoved, isSource, std::move(name));
        } else {
            Report(SoundEvent::DeviceChanged, isSource, std::move(name));
        }
    }

    void Answered(bool failure)
    {
        failed = failed || failure;
        --pendingAnswers;
        pa_threaded_mainloop_signal(loop, 0);
    }

    // Waits (main-loop lock held) until the context is ready or has failed,
    // or the deadline has passed.
    bool WaitReady()
    {
        for (;;) {
            pa_context_state_t s = pa_context_get_state(context);
            if (s == PA_CONTEXT_READY)
                return true;
            if (!PA_CONTEXT_IS_GOOD(s) || timedOut)
                return false;
            pa_threaded_mainloop_wait(loop);
        }
    }

    // Waits (main-loop lock held) for the answers to the given operations;
    // a missing operation counts as a failure.
    bool WaitAnswers(std::initializer_list<pa_operation*> operations)
    {
        pendingAnswers = 0;
        failed = false;
        for (pa_operation* op : operations) {
            if (op)
                ++pendingAnswers;
            else
                failed = true;
        }
        while (pendingAnswers > 0 && !timedOut && PA_CONTEXT_IS_GOOD(pa_context_get_state(context)))
            pa_threaded_mainloop_wait(loop);
        for (pa_operation* op : operations)
            if (op)
                pa_operation_unref(op);
        return pendingAnswers == 0 && !failed;
    }
};

CSoundEventWatcher::CSoundEventWatcher() = default;

CSoundEventWatcher::~CSoundEventWatcher() { Stop(); }

bool CSoundEventWatcher::Start(SoundEventHandler handler, CThreadErrorReport& errors, unsigned timeoutMs)
{
    m_ownerThread.Check(__func__);
    Stop();
    auto impl = std::make_unique<Impl>();
    impl->errors = &errors;
    impl->loop = pa_threaded_mainloop_new();
    if (!impl->loop)
        return false;
    pa_threaded_mainloop_set_name(impl->loop, "vantyra-devices");
    if (pa_threaded_mainloop_start(impl->loop) < 0) {
        pa_threaded_mainloop_free(impl->loop);
        return false;
    }
    pa_threaded_mainloop_lock(impl->loop);
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(impl->loop);
    impl->context = pa_context_new(api, "Vantyra device watcher");
    // libpulse's own time-out is about 30 s; a server that stops answering
    // must not hold the caller that long.
    pa_time_event* timer = nullptr;
    if (impl->context)
        timer = pa_context_rttime_new(impl->context,
                                      pa_rtclock_now() + static_cast<pa_usec_t>(timeoutMs) * PA_USEC_PER_MSEC,
                                      Impl::OnTimeout, impl.get());
    bool ok = false;
    if (impl->context && timer) {
        pa_context_set_state_callback(impl->context, Impl::OnState, impl.get());
        // No auto-spawn: without a server the connection fails at once.
        if (pa_context_connect(impl->context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0 && impl->WaitReady()) {
            ok = impl->WaitAnswers({pa_context_get_server_info(impl->context, Impl::OnFirstServerInfo, impl.get())});
            if (ok) {
                // Subscribed before the lists are read, so no device slips
                // between the two.
                pa_context_set_subscribe_callback(impl->context, Impl::OnEvent, impl.get());
                auto mask = static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SOURCE |
                                                                PA_SUBSCRIPTION_MASK_SERVER);
                ok = impl->WaitAnswers({pa_context_subscribe(impl->context, mask, Impl::OnSuccess, impl.get())}) &&
                     impl->WaitAnswers(
                         {pa_context_get_source_info_list(impl->context, Impl::OnListedSource, impl.get()),
                          pa_context_get_sink_info_list(impl->context, Impl::OnListedSink, impl.get())});
            }
        }
    }
    if (timer)
        api->time_free(timer);
    if (ok)
        impl->handler = std::move(handler);  // from now on events are passed on
    pa_threaded_mainloop_unlock(impl->loop);
    m_impl = std::move(impl);
    if (!ok) {
        Stop();
        return false;
    }
    return true;
}

void CSoundEventWatcher::Stop()
{
    m_ownerThread.Check(__func__);
    if (!m_impl)
        return;
    if (m_impl->loop) {
        pa_threaded_mainloop_lock(m_impl->loop);
        m_impl->handler = nullptr;
        if (m_impl->context) {
            pa_context_set_subscribe_callback(m_impl->context, nullptr, nullptr);
            pa_context_set_state_callback(m_impl->context, nullptr, nullptr);
            pa_context_disconnect(m_impl->context);
            pa_context_unref(m_impl->context);
            m_impl->context = nullptr;
        }
        pa_threaded_mainloop_unlock(m_impl->loop);
        pa_threaded_mainloop_stop(m_impl->loop);
        pa_threaded_mainloop_free(m_impl->loop);
    }
    m_impl.reset();
}

}  // namespace sound
