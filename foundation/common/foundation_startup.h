#pragma once
// CFoundationStartup: starts the display-free foundation library. It
// registers the classes that an archive may create by name (CDirSpec,
// CFileSpec, Common::CGDib), so that reading them never depends on which
// object files the linker kept, and the library's registered messages
// (UWM_FOLDER_CHANGED); the destructor takes both back.
//
// Created after CMessageLayerStartup and destroyed before it (the order is
// stated in platform/messages/message_layer_startup.h). One at a time (a
// second one while the first lives throws std::logic_error); UI thread only.

class CFoundationStartup {
public:
    CFoundationStartup();
    ~CFoundationStartup();
    CFoundationStartup(const CFoundationStartup&) = delete;
    CFoundationStartup& operator=(const CFoundationStartup&) = delete;
};
