#pragma once
// CWmvContainer: the writer of one recording. Builds the profile (stream 1
// video, stream 2 sound), declares the engine's uncompressed inputs, opens
// the output file, writes sound samples (video samples through
// WriteVideoSample), records the writer's error reports, and ends the file.
//
// Ownership: the engine owns one container per recording and deletes it
// when the recording ends; nothing else holds it (the writer it owns knows it
// only as its status callback, withdrawn at Close). It owns the writer, the
// profile and both input descriptions.
//
// Threads: every call comes under the engine's writer lock (UI thread for
// set-up and Close, work thread for frames, mixer thread for sound); the
// writer starts no thread of its own, and OnStatus comes inside its calls.
// OnStatus stores a code and a text (a failed file write's with the
// system's reason and the file's name); the code is atomic and the text has
// its own lock, so the work thread can poll GetHResult without the writer
// lock. An exception inside the writer or inside OnStatus is caught
// where it happens and reaches the error owner given at construction once,
// as UWM_THREAD_ERROR with a code and a text; the recording then ends with
// the writer's error as any failure does.

#include <atomic>
#include <memory>
#include <mutex>

#include <wx/string.h>

#include "platform/media/asf_writer.h"
#include "platform/messages/thread_error.h"
#include "recording/wmv/media_input.h"

class CWmvContainer final : public media::IWMStatusCallback {
public:
    // errorOwner: the window told of exceptions caught on the writer's
    // threads (the engine's window); none to keep them in GetThreadErrors only.
    explicit CWmvContainer(HWND errorOwner = nullptr);
    ~CWmvContainer() override;
    CWmvContainer(const CWmvContainer&) = delete;
    CWmvContainer& operator=(const CWmvContainer&) = delete;

    HRESULT OnStatus(DWORD status, HRESULT hr, void* context) override;

    // firstFrame: the first frame's description, or null for sound only;
    // pcm: the sound input, or null for a silent recording. FALSE leaves the
    // HRESULT and text set.
    BOOL InitWriter(const media::BITMAPINFOHEADER* firstFrame, const wxString& outputPath, DWORD frameIntervalMs,
                    DWORD compressionFactor, DWORD quality, DWORD keyFrameSpacingSec, const media::WAVEFORMATEX* pcm,
                    BOOL compressAudio);
    BOOL WriteAudioSamples(ULONGLONG time, const BYTE* data, DWORD bytes);
    // Where the video's step times go (see media::VideoStepTimes); set
    // before InitWriter, it must outlive the container.
    void SetVideoStepTimes(media::VideoStepTimes* times) { m_pVideoStepTimes = times; }
    // The engine's video path: one frame at time (100 ns) with WM_SF_CLEANPOINT
    // for a key frame. Nothing is written once the HRESULT is set; a refused
    // sample sets "Unable to Write Frame!".
    BOOL WriteVideoSample(ULONGLONG time, DWORD flags, media::INSSBuffer* frame);
    // Once the recording really runs: the file, written under a temporary
    // name until now, takes the name path (see CAsfWriter::PublishOutput;
    // E_FILE_EXISTS when the name is taken and Refuse was asked for). Does
    // not touch the container's own result. A file never published goes at
    // Close.
    HRESULT PublishOutputFile(const wxString& path, media::OutputNameClash clash);
    void Close();

    wxString GetErrorText() const;
    HRESULT GetHResult() const { return m_hr.load(); }
    // Records a failure found by the caller (the engine's own steps).
    void SetError(HRESULT hr, const wxString& text);

    // The first exception caught on the writer's threads since InitWriter.
    const CThreadErrorReport& GetThreadErrors() const { return m_threadErrors; }

    media::CAsfWriter* GetWriter() const { return m_pWriter.get(); }
    BOOL HasVideoInput() const { return m_pVideoInput != nullptr; }
    BOOL HasAudioInput() const { return m_pAudioInput != nullptr; }
    DWORD GetVideoInputNumber() const { return m_pVideoInput ? m_pVideoInput->inputNumber : 0; }
    DWORD GetAudioInputNumber() const { return m_pAudioInput ? m_pAudioInput->inputNumber : 0; }
    const wxString* GetVideoConnectionName() const { return m_pVideoInput ? &m_pVideoInput->connectionName : nullptr; }
    const wxString* GetAudioConnectionName() const { return m_pAudioInput ? &m_pAudioInput->connectionName : nullptr; }
    BOOL IsAudioCompressed() const { return m_audioCompressed; }
    DWORD GetVideoWidth() const { return m_videoWidth; }
    DWORD GetVideoHeight() const { return m_videoHeight; }
    DWORD GetVideoBitsPerPixel() const { return m_videoBits; }

    // The writer's error text for a status code.
    static wxString StatusErrorText(HRESULT hr);
    // BeginWriting's failure text for a code.
    static wxString BeginWritingErrorText(HRESULT hr);

private:
    HRESULT ConfigureProfile(DWORD factor, DWORD quality, DWORD keyFrameSpacingSec, DWORD intervalMs);
    HRESULT AddVideoStream(DWORD factor, DWORD quality, DWORD keyFrameSpacingSec, DWORD intervalMs);
    HRESULT AddCompressedAudioStream(DWORD rate, WORD channels, WORD bits, DWORD* number, wxString* connection);
    HRESULT AddPcmAudioStream(DWORD* number, wxString* connection);
    HRESULT ConfigureStreamConfig(media::CWMStreamConfig& config, const wxString& streamName,
                                  const wxString& connectionName, DWORD bitrate, const media::WM_MEDIA_TYPE* type);
    HRESULT FinishStream(media::CWMStreamConfig& config, DWORD* number, wxString* connection);
    HRESULT UpdateWriterInputs();
    enum class SinkAdvice { Advise, Unadvise };
    HRESULT AdviseWriterSinks(SinkAdvice advice);
    BOOL Fail(HRESULT hr, const wxString& text);
    wxString DescribeFileFailure() const;

    // Declared before the writer: it reports into them until it is gone.
    CThreadErrorReport m_threadErrors;
    std::atomic<HRESULT> m_hr{S_OK};
    mutable std::mutex m_textLock;
    wxString m_text;
    std::unique_ptr<media::CAsfWriter> m_pWriter;
    media::IWMWriterAdvanced* m_pWriterAdvanced = nullptr;  // the writer's own interface, not owned
    std::unique_ptr<media::CWMProfile> m_pProfile;
    std::unique_ptr<CMediaInput> m_pVideoInput;
    std::unique_ptr<CMediaInput> m_pAudioInput;
    BOOL m_compressAudio = FALSE;
    BOOL m_audioCompressed = FALSE;
    wxString m_outputPath;  // the file's name: as given, then as published
    DWORD m_videoWidth = 0;
    DWORD m_videoHeight = 0;
    DWORD m_videoBits = 0;
    media::VideoStepTimes* m_pVideoStepTimes = nullptr;
};
