#pragma once

#include <QtGlobal>

// A player as a "now playing" strip sees it: the item it has, where it is
// in it, and the commands the strip offers. The file player of the converter
// page is one; the CD player can be another.
class INowPlaying {
public:
    enum class State { Stopped, Playing, Paused };

    virtual ~INowPlaying() = default;
    virtual State PlayState() const = 0;
    // Milliseconds; the length is 0 while it is not known.
    virtual qint64 PositionMs() const = 0;
    virtual qint64 LengthMs() const = 0;
    virtual void SeekTo(qint64 ms) = 0;
    // Pauses when playing, resumes when paused.
    virtual void TogglePause() = 0;
    virtual void StopPlaying() = 0;
};
