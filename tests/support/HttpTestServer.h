// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <memory>
#include <utility>

// A real HTTP server on 127.0.0.1 at a port chosen at run time, answering GET
// requests as the test scripts them and recording every request it received.
class HttpTestServer
{
public:
    struct Answer
    {
        int status = 200;
        QByteArray body;
        QList<std::pair<QByteArray, QByteArray>> headers;
        // Answer Range requests from the body as a file server does (206).
        bool ranges = false;
        // A Content-Length beyond the body: the connection is cut after the body.
        qint64 announcedLength = -1;
        // Send the body in chunked encoding, without a Content-Length.
        bool chunked = false;
        // Neither a Content-Length nor chunks: the body ends when the server
        // closes the connection, so a body cut short looks complete.
        bool noLength = false;
        // A slow server: the body goes out in pieces of dripBytes, each after
        // a pause of dripPauseMs (also before the first piece).
        qint64 dripBytes = 0;
        int dripPauseMs = 0;
    };

    struct Request
    {
        QByteArray method;
        QByteArray path;
        QMap<QByteArray, QByteArray> headers; // names in lower case
    };

    // The content served like a static file, ranges included.
    static Answer file(QByteArray content);
    static Answer redirect(const QString& location);
    static Answer drip(QByteArray content, qint64 bytes, int pauseMs);

    HttpTestServer();
    ~HttpTestServer();
    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;

    quint16 port() const;
    // "http://127.0.0.1:<port>" + path
    QString url(const QString& path) const;

    // Paths without an answer get 404.
    void setAnswer(const QString& path, Answer answer);
    QList<Request> requests() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
