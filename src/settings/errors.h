#pragma once

#include <QString>
#include <stdexcept>

// The program's error type: a fixed English message that the application's
// standard error display shows when it reaches the event loop.
class KError : public std::runtime_error {
public:
    explicit KError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

// A settings or list file that the system refuses to write.
class EFileWriteError : public KError {
public:
    using KError::KError;
};

// A file that cannot be read.
class EFileReadError : public KError {
public:
    using KError::KError;
};

// A stored number that does not convert.
class EConvertError : public KError {
public:
    using KError::KError;
};
