#pragma once

#include <QString>
#include <cstdint>

// A regular file opened read-only. Disc images are outside input: a sheet
// or a data file may name a FIFO, a device or a socket, and opening those
// with a plain open() can block forever or read without end; they are
// refused, and the open itself never waits. Reads take an explicit offset,
// so one file may serve several readers.
class TReadOnlyFile {
public:
    TReadOnlyFile() = default;
    ~TReadOnlyFile();
    TReadOnlyFile(TReadOnlyFile &&other) noexcept;
    TReadOnlyFile &operator=(TReadOnlyFile &&other) noexcept;
    TReadOnlyFile(const TReadOnlyFile &) = delete;
    TReadOnlyFile &operator=(const TReadOnlyFile &) = delete;

    // Opens `path`; false with the reason in `error` ("... does not exist",
    // "... is not a regular file", ...), the path included.
    bool open(const QString &path, QString *error);
    bool isOpen() const { return m_fd >= 0; }
    // The size now (the file may change while it is open).
    qint64 size() const;
    // Reads up to `count` bytes at `offset`; the number read, short at the
    // end of the file, or -1 on an error.
    qint64 readAt(qint64 offset, void *buffer, qint64 count) const;

private:
    int m_fd = -1;
};
