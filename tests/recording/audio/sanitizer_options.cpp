// Sanitizer defaults of the audio test programs (an environment setting
// still wins).

#if defined(__SANITIZE_ADDRESS__)
// ALSA loads sound plugins while PortAudio starts and unloads them when it
// ends; what their initialisers allocated then looks leaked. Only whole
// stacks reach ALSA's plugin loader, which tools/lsan.supp names, and the
// plugins' code has no frame pointers: the slow unwinder is needed at each
// allocation.
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }
#endif
