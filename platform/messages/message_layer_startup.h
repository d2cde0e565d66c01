#pragma once
// CMessageLayerStartup: starts the message layer for the calling thread,
// which becomes the UI thread, and registers the layer's own messages; the
// destructor undoes both. The application object creates it first and
// destroys it last; each test program that uses windows or messages creates
// one too. One at a time; UI thread only.

class CMessageLayerStartup {
public:
    CMessageLayerStartup();
    ~CMessageLayerStartup();
    CMessageLayerStartup(const CMessageLayerStartup&) = delete;
    CMessageLayerStartup& operator=(const CMessageLayerStartup&) = delete;
};
