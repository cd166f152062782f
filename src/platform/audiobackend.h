#pragma once

#include <QString>

#include <functional>
#include <memory>

class QIODevice;

// Sound output lives in a module of its own (libkestrix_audio.so beside the
// program), loaded the first time something is played: the media libraries
// it needs are many and would otherwise be loaded on every start. The types
// here are plain interfaces so that the module needs nothing from the
// program and the program nothing from the media libraries.

// A file played by the media framework.
class IAudioFile {
public:
    enum class State { Stopped, Playing, Paused };

    virtual ~IAudioFile() = default;
    virtual void Play() = 0;
    virtual void Pause() = 0;
    virtual void Stop() = 0;
    virtual State PlayState() const = 0;
    // Milliseconds; the duration is 0 until the framework knows it.
    virtual qint64 Position() const = 0;
    virtual qint64 Duration() const = 0;
    virtual void SetPosition(qint64 ms) = 0;

    // Called on the thread that opened the file.
    std::function<void()> OnStateChanged;
    std::function<void(const QString &)> OnError;
};

// 16-bit PCM pulled from a QIODevice and played on the default output.
class IPcmSink {
public:
    virtual ~IPcmSink() = default;
    // False when the output refuses the stream.
    virtual bool Start(QIODevice *source) = 0;
    // The output failed to open or broke down while playing.
    virtual bool Failed() const = 0;
    // The output has nothing more to play, or was stopped.
    virtual bool Drained() const = 0;
    virtual qint64 ProcessedUSecs() const = 0;
    virtual void Suspend() = 0;
    virtual void Resume() = 0;
    virtual void Stop() = 0;
};

class IAudioBackend {
public:
    virtual ~IAudioBackend() = default;
    // Whether a sound output can be reached at all.
    virtual bool OutputAvailable() const = 0;
    virtual std::unique_ptr<IAudioFile> OpenFile(const QString &fileName) = 0;
    virtual std::unique_ptr<IPcmSink> OpenPcmSink(int sampleRate, int channels, int bufferBytes) = 0;
};

// The module's one entry point, a C function returning its backend.
inline constexpr const char *kAudioModuleName = "libkestrix_audio.so";
inline constexpr const char *kAudioModuleEntry = "kestrix_audio_backend";

// Loads the module from the program's folder on first use; null when it is
// missing or unusable, which callers treat as "no sound output".
IAudioBackend *AudioBackend();
