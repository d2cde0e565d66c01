#include "platform/sound/sound_server.h"

#include <pulse/pulseaudio.h>

#include <chrono>

namespace sound {
namespace {

struct QueryState {
    SoundServerState* out = nullptr;
    std::vector<uint32_t> monitorOf;  // per source: the index of the sink it monitors
    int pending = 0;  // answers still expected
    bool failed = false;
};

const char* Prop(const pa_proplist* list, const char* key)
{
    const char* value = list ? pa_proplist_gets(list, key) : nullptr;
    return value ? value : "";
}

// The callbacks run inside libpulse's dispatch on the caller's thread: what
// they throw is caught there and fails the query instead.
template <class Body>
void Guarded(QueryState* q, Body&& body)
{
    try {
        body();
    } catch (...) {
        q->failed = true;
    }
}

void TakeSource(QueryState* q, const pa_source_info* info)
{
    SoundSource s;
    s.name = info->name ? info->name : "";
    s.description = info->description ? info->description : "";
    s.product = Prop(info->proplist, "device.product.name");
    if (s.product.empty())
        s.product = Prop(info->proplist, "alsa.card_name");
    s.formFactor = Prop(info->proplist, "device.form_factor");
    s.rate = info->sample_spec.rate;
    s.channels = info->sample_spec.channels;
    q->out->sources.push_back(std::move(s));
    // The sink's name arrives with the sink list; keep its index for now.
    q->monitorOf.push_back(info->monitor_of_sink);
}

void OnSource(pa_context*, const pa_source_info* info, int eol, void* user)
{
    auto* q = static_cast<QueryState*>(user);
    if (eol < 0) {
        q->failed = true;
        --q->pending;
        return;
    }
    if (eol > 0) {
        --q->pending;
        return;
    }
    Guarded(q, [&] { TakeSource(q, info); });
}

struct SinkName {
    uint32_t index;
    std::string name;
    std::string formFactor;
};

struct SinkQuery {
    QueryState* q;
    std::vector<SinkName> sinks;
};

void OnSink(pa_context*, const pa_sink_info* info, int eol, void* user)
{
    auto* sq = static_cast<SinkQuery*>(user);
    if (eol != 0) {
        if (eol < 0)
            sq->q->failed = true;
        --sq->q->pending;
        return;
    }
    Guarded(sq->q, [&] {
        sq->sinks.push_back({info->index, info->name ? info->name : "", Prop(info->proplist, "device.form_factor")});
    });
}

void OnServer(pa_context*, const pa_server_info* info, void* user)
{
    auto* q = static_cast<QueryState*>(user);
    if (info) {
        Guarded(q, [&] {
            q->out->defaultSource = info->default_source_name ? info->default_source_name : "";
            q->out->defaultSink = info->default_sink_name ? info->default_sink_name : "";
        });
    } else {
        q->failed = true;
    }
    --q->pending;
}

}  // namespace

bool QuerySoundServer(SoundServerState* state, unsigned timeoutMs)
{
    *state = SoundServerState{};
    // A main loop of our own, driven on this thread with a deadline, so a
    // server that stops answering cannot hold the caller forever.
    pa_mainloop* loop = pa_mainloop_new();
    if (!loop)
        return false;
    pa_context* context = pa_context_new(pa_mainloop_get_api(loop), "Vantyra device list");
    bool ok = false;
    QueryState q;
    q.out = state;
    SinkQuery sq{&q, {}};
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    auto iterate = [&]() -> bool {
        auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        if (pa_mainloop_prepare(loop, static_cast<int>(left.count())) < 0 || pa_mainloop_poll(loop) < 0 ||
            pa_mainloop_dispatch(loop) < 0)
            return false;
        return true;
    };
    if (context && pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0) {
        for (;;) {
            pa_context_state_t s = pa_context_get_state(context);
            if (s == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(s))
                break;
            if (!iterate())
                break;
        }
        if (pa_context_get_state(context) == PA_CONTEXT_READY) {
            q.pending = 3;
            pa_operation* ops[3] = {pa_context_get_source_info_list(context, OnSource, &q),
                                    pa_context_get_sink_info_list(context, OnSink, &sq),
                                    pa_context_get_server_info(context, OnServer, &q)};
            for (pa_operation* op : ops) {
                if (op)
                    pa_operation_unref(op);
                else
                    --q.pending, q.failed = true;
            }
            while (q.pending > 0 && PA_CONTEXT_IS_GOOD(pa_context_get_state(context)))
                if (!iterate())
                    break;
            ok = q.pending == 0 && !q.failed;
        }
    }
    if (context) {
        pa_context_disconnect(context);
        pa_context_unref(context);
    }
    pa_mainloop_free(loop);
    if (!ok) {
        *state = SoundServerState{};
        return false;
    }
    // Replace the monitors' sink indices by the sinks' names; a monitor
    // without its own form factor takes the sink's. A monitor whose sink went
    // away between the two lists is going away too: leave it out.
    std::vector<SoundSource> kept;
    for (size_t i = 0; i < state->sources.size(); ++i) {
        SoundSource& s = state->sources[i];
        if (q.monitorOf[i] != PA_INVALID_INDEX) {
            for (const SinkName& sink : sq.sinks)
                if (sink.index == q.monitorOf[i]) {
                    s.monitorOfSink = sink.name;
                    if (s.formFactor.empty())
                        s.formFactor = sink.formFactor;
                }
            if (s.monitorOfSink.empty())
                continue;
        }
        kept.push_back(std::move(s));
    }
    state->sources = std::move(kept);
    return true;
}

}  // namespace sound
