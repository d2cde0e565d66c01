#include "platform/sound/sound_events.h"

#include <pulse/pulseaudio.h>

#include <string>

namespace sound {

struct CSoundEventWatcher::Impl {
    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    std::function<void(SoundEvent)> handler;
    // Last known defaults (main-loop thread only once started): a server
    // event reports any change of the server, so only a real change of one
    // of these is passed on.
    std::string defaultSource;
    std::string defaultSink;
    bool haveDefaults = false;
    bool gotAnswer = false;

    static void OnState(pa_context*, void* user)
    {
        pa_threaded_mainloop_signal(static_cast<Impl*>(user)->loop, 0);
    }

    static void OnServerInfo(pa_context*, const pa_server_info* info, void* user)
    {
        auto* self = static_cast<Impl*>(user);
        if (info) {
            std::string source = info->default_source_name ? info->default_source_name : "";
            std::string sink = info->default_sink_name ? info->default_sink_name : "";
            bool changed = self->haveDefaults && (source != self->defaultSource || sink != self->defaultSink);
            self->defaultSource = std::move(source);
            self->defaultSink = std::move(sink);
            self->haveDefaults = true;
            if (changed && self->handler)
                self->handler(SoundEvent::DefaultChanged);
        }
        self->gotAnswer = true;
        pa_threaded_mainloop_signal(self->loop, 0);
    }

    static void OnSuccess(pa_context*, int, void* user)
    {
        auto* self = static_cast<Impl*>(user);
        self->gotAnswer = true;
        pa_threaded_mainloop_signal(self->loop, 0);
    }

    static void OnEvent(pa_context* context, pa_subscription_event_type_t t, uint32_t, void* user)
    {
        auto* self = static_cast<Impl*>(user);
        unsigned facility = t & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
        unsigned type = t & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
        if (facility == PA_SUBSCRIPTION_EVENT_SERVER) {
            if (pa_operation* op = pa_context_get_server_info(context, OnServerInfo, self))
                pa_operation_unref(op);
            return;
        }
        if (facility != PA_SUBSCRIPTION_EVENT_SINK && facility != PA_SUBSCRIPTION_EVENT_SOURCE)
            return;
        if (!self->handler)
            return;
        if (type == PA_SUBSCRIPTION_EVENT_NEW)
            self->handler(SoundEvent::DeviceAdded);
        else if (type == PA_SUBSCRIPTION_EVENT_REMOVE)
            self->handler(SoundEvent::DeviceRemoved);
        else
            self->handler(SoundEvent::DeviceChanged);
    }

    // Waits (main-loop lock held) until the context is ready or has failed.
    bool WaitReady()
    {
        for (;;) {
            pa_context_state_t s = pa_context_get_state(context);
            if (s == PA_CONTEXT_READY)
                return true;
            if (!PA_CONTEXT_IS_GOOD(s))
                return false;
            pa_threaded_mainloop_wait(loop);
        }
    }

    bool WaitAnswer(pa_operation* op)
    {
        if (!op)
            return false;
        while (!gotAnswer && pa_operation_get_state(op) == PA_OPERATION_RUNNING &&
               PA_CONTEXT_IS_GOOD(pa_context_get_state(context)))
            pa_threaded_mainloop_wait(loop);
        pa_operation_unref(op);
        return gotAnswer;
    }
};

CSoundEventWatcher::CSoundEventWatcher() = default;

CSoundEventWatcher::~CSoundEventWatcher() { Stop(); }

bool CSoundEventWatcher::Start(std::function<void(SoundEvent)> handler)
{
    Stop();
    auto impl = std::make_unique<Impl>();
    impl->loop = pa_threaded_mainloop_new();
    if (!impl->loop)
        return false;
    if (pa_threaded_mainloop_start(impl->loop) < 0) {
        pa_threaded_mainloop_free(impl->loop);
        return false;
    }
    pa_threaded_mainloop_lock(impl->loop);
    impl->context = pa_context_new(pa_threaded_mainloop_get_api(impl->loop), "Vantyra device watcher");
    bool ok = false;
    if (impl->context) {
        pa_context_set_state_callback(impl->context, Impl::OnState, impl.get());
        // No auto-spawn: without a server the connection fails at once.
        if (pa_context_connect(impl->context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0 && impl->WaitReady()) {
            impl->gotAnswer = false;
            ok = impl->WaitAnswer(pa_context_get_server_info(impl->context, Impl::OnServerInfo, impl.get()));
            if (ok) {
                pa_context_set_subscribe_callback(impl->context, Impl::OnEvent, impl.get());
                impl->gotAnswer = false;
                auto mask = static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SOURCE |
                                                                PA_SUBSCRIPTION_MASK_SERVER);
                ok = impl->WaitAnswer(pa_context_subscribe(impl->context, mask, Impl::OnSuccess, impl.get()));
            }
        }
    }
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
