// The audio test programs' entry: the message layer and the audio library are
// started around the whole run, as the application does, with the test
// thread as the UI thread.

#include <gtest/gtest.h>

#include "platform/messages/message_layer_startup.h"
#include "recording/audio/audio_library_startup.h"

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    CMessageLayerStartup messageLayer;
    CAudioLibraryStartup audioLibrary;
    return RUN_ALL_TESTS();
}
