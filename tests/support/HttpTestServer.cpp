// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/HttpTestServer.h"

#include <httplib.h>

#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <thread>

// The mutex guards answers and requests, which the handler thread and the test thread both use.
struct HttpTestServer::Impl
{
    httplib::Server server;
    std::thread thread;
    int port = 0;
    mutable std::mutex mutex;
    QMap<QByteArray, Answer> answers;
    QList<Request> requests;
    // Set when the server goes down, so that a dripping answer stops pausing.
    std::atomic<bool> stopping = false;

    // False when the server is going down.
    bool pause(int ms) const
    {
        // The wait goes in steps of at most 5 ms and checks stopping before each one, so shutdown
        // cuts a long pause short. For example, 12 ms sleeps 5, 5 and then 2.
        for (int waited = 0; waited < ms && !stopping; waited += 5)
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min(5, ms - waited)));
        return !stopping;
    }

    void dripContent(const Answer& answer, httplib::Response& res, const std::string& type)
    {
        const std::string body = answer.body.toStdString();
        // A dripBytes of zero or less sends the whole body in one write.
        const size_t piece = answer.dripBytes > 0 ? size_t(answer.dripBytes) : body.size();
        const int pauseMs = answer.dripPauseMs;
        if (answer.noLength) {
            // Without a length, the provider is called with growing offsets. It writes at most one
            // piece after each pause and calls done once the offset reaches the end. Returning
            // false when stopping ends the connection.
            res.set_content_provider(type, [this, body, piece, pauseMs](size_t offset, httplib::DataSink& sink) {
                if (offset >= body.size()) {
                    sink.done();
                    return true;
                }
                return pause(pauseMs) && sink.write(body.data() + offset, std::min(piece, body.size() - offset));
            });
            return;
        }
        // With a length, httplib passes the offset and the remaining length. Each call pauses and
        // then writes min(piece, length) bytes.
        res.set_content_provider(body.size(), type,
                                 [this, body, piece, pauseMs](size_t offset, size_t length, httplib::DataSink& sink) {
                                     return pause(pauseMs) && sink.write(body.data() + offset, std::min(piece, length));
                                 });
    }

    void handle(const httplib::Request& req, httplib::Response& res)
    {
        Request recorded;
        recorded.method = QByteArray::fromStdString(req.method);
        recorded.path = QByteArray::fromStdString(req.path);
        // Header names are lowercased so that tests can look them up without regard to case.
        for (const auto& [name, value] : req.headers)
            recorded.headers.insert(QByteArray::fromStdString(name).toLower(), QByteArray::fromStdString(value));
        Answer answer;
        bool found = false;
        {
            // Every request is recorded, even one that gets the 404 below.
            std::lock_guard lock(mutex);
            requests.append(recorded);
            found = answers.contains(recorded.path);
            if (found)
                answer = answers.value(recorded.path);
        }
        if (!found) {
            res.status = 404;
            res.set_content("not found", "text/plain");
            return;
        }
        // The server object hands us the request it owns; clearing the parsed
        // ranges is the way to answer a Range request with exactly the script.
        if (!answer.ranges)
            const_cast<httplib::Request&>(req).ranges.clear();
        for (const auto& [name, value] : answer.headers)
            res.set_header(name.toStdString(), value.toStdString());
        const std::string type = "application/octet-stream";
        // Content-Length promises announcedLength bytes, but the provider writes the body once and
        // returns false. The client therefore gets a body shorter than announced.
        if (answer.announcedLength > answer.body.size()) {
            res.status = answer.status;
            const std::string body = answer.body.toStdString();
            res.set_content_provider(size_t(answer.announcedLength), type,
                                     [body](size_t, size_t, httplib::DataSink& sink) {
                                         sink.write(body.data(), body.size());
                                         return false; // cuts the connection short
                                     });
            return;
        }
        // The if chain sets precedence: a longer announced length wins over dripping, and dripping
        // wins over chunked.
        if (answer.noLength || answer.dripBytes > 0) {
            res.status = answer.status;
            dripContent(answer, res, type);
            return;
        }
        if (answer.chunked) {
            res.status = answer.status;
            const std::string body = answer.body.toStdString();
            res.set_chunked_content_provider(type, [body](size_t, httplib::DataSink& sink) {
                sink.write(body.data(), body.size());
                sink.done();
                return true;
            });
            return;
        }
        // Left unset, the status becomes 206 for a Range request on a file answer.
        if (!(answer.ranges && answer.status == 200))
            res.status = answer.status;
        res.set_content(answer.body.toStdString(), type);
    }
};

HttpTestServer::Answer HttpTestServer::file(QByteArray content)
{
    Answer answer;
    answer.body = std::move(content);
    // ranges set to true keeps the parsed Range header in handle, so a file answer serves partial
    // content.
    answer.ranges = true;
    return answer;
}

HttpTestServer::Answer HttpTestServer::redirect(const QString& location)
{
    Answer answer;
    answer.status = 302;
    answer.body = "moved";
    // A 302 with this Location header and a short body, for the client to follow.
    answer.headers.append({"Location", location.toUtf8()});
    return answer;
}

HttpTestServer::Answer HttpTestServer::drip(QByteArray content, qint64 bytes, int pauseMs)
{
    Answer answer;
    answer.body = std::move(content);
    // dripBytes is the size of each piece, and dripPauseMs is the pause before every piece.
    answer.dripBytes = bytes;
    answer.dripPauseMs = pauseMs;
    return answer;
}

HttpTestServer::HttpTestServer() : d(std::make_unique<Impl>())
{
    // One request per connection, so that a body without a length ends at once
    // instead of when the idle connection times out.
    d->server.set_keep_alive_max_count(1);
    // Only GET is routed, for every path. handle then looks up the answer by the exact request
    // path.
    d->server.Get(".*", [this](const httplib::Request& req, httplib::Response& res) { d->handle(req, res); });
    // bind_to_any_port picks a free port on the loopback address and gives a value of 0 or less on
    // failure.
    d->port = d->server.bind_to_any_port("127.0.0.1");
    if (d->port <= 0)
        throw std::runtime_error("HttpTestServer: cannot bind 127.0.0.1");
    d->thread = std::thread([this] { d->server.listen_after_bind(); });
    // The loop polls every 1 ms for up to 5000 tries. On timeout it stops and joins the thread
    // first, because destroying a joinable std::thread would call std::terminate.
    for (int waited = 0; !d->server.is_running(); ++waited) {
        if (waited == 5000) {
            d->server.stop();
            d->thread.join();
            throw std::runtime_error("HttpTestServer: the server did not start");
        }
        QThread::msleep(1);
    }
}

HttpTestServer::~HttpTestServer()
{
    // stopping is set before stop() so that a provider in the middle of a pause returns at once.
    // join then waits for the listen thread to end.
    d->stopping = true;
    d->server.stop();
    d->thread.join();
}

quint16 HttpTestServer::port() const
{
    return quint16(d->port);
}

QString HttpTestServer::url(const QString& path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(d->port).arg(path);
}

void HttpTestServer::setAnswer(const QString& path, Answer answer)
{
    std::lock_guard lock(d->mutex);
    // insert replaces any earlier answer for the same path. That path is later compared byte for
    // byte with the request path.
    d->answers.insert(path.toUtf8(), std::move(answer));
}

QList<HttpTestServer::Request> HttpTestServer::requests() const
{
    std::lock_guard lock(d->mutex);
    // Returns a copy taken under the lock, so the caller can read it while requests keep arriving.
    return d->requests;
}
