#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <chrono>

// A caller of the driver's socket for the black-box tests: connects, writes what it is told
// and reads until the driver closes the connection.
class DriverClient {
public:
    explicit DriverClient(const QString& socketPath);
    ~DriverClient();
    DriverClient(const DriverClient&) = delete;
    DriverClient& operator=(const DriverClient&) = delete;

    bool isConnected() const { return m_socket >= 0; }
    // Writes all bytes; false when the driver has already closed the connection.
    bool write(const QByteArray& bytes);
    // Ends the caller's side of the stream, as a caller does that has no more to send.
    void finishWriting();
    // Everything the driver sends until it closes the connection (a reset counts as closed),
    // or what arrived before `timeout`.
    QByteArray readAll(std::chrono::milliseconds timeout = std::chrono::seconds(20));
    // Waits for the next bytes and returns at most `limit` of them; empty once the driver
    // has closed the connection (or after 20 s without a byte).
    QByteArray readSome(qsizetype limit);
    // Whether the driver closed the connection within `timeout`, with nothing sent.
    bool closedWithoutReply(std::chrono::milliseconds timeout = std::chrono::seconds(20));

    // One request line, one reply.
    static QByteArray exchange(const QString& socketPath, const QByteArray& line);
    static QByteArray request(const QString& socketPath, const QJsonObject& request);

private:
    int m_socket = -1;
    bool m_closed = false;
};
