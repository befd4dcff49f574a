// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/http/CurlRequest.h"

#include "platform/core/OsText.h"
#include "platform/os/AppendFile.h"
#include "platform/os/SystemError.h"

#include <curl/curl.h>

#include <cstdint>
#include <mutex>

using namespace DownloadRules;

namespace {

// "Content-Range: bytes 100-199/2000" (the total may be "*").
bool parseContentRange(const QByteArray& value, qint64& start, qint64& end, qint64& total)
{
    // Splits the value at the first '-' and the first '/'. For "bytes 100-199/2000" the dash is at
    // 9 and the slash at 13, giving start 100 (from offset 6, three characters), end 199 and total
    // 2000.
    const QByteArray v = value.trimmed();
    if (!v.startsWith("bytes "))
        return false;
    const qsizetype dash = v.indexOf('-');
    const qsizetype slash = v.indexOf('/');
    if (dash < 0 || slash < dash)
        return false;
    bool okStart = false;
    bool okEnd = false;
    start = v.mid(6, dash - 6).trimmed().toLongLong(&okStart);
    end = v.mid(dash + 1, slash - dash - 1).trimmed().toLongLong(&okEnd);
    bool okTotal = false;
    total = v.mid(slash + 1).trimmed().toLongLong(&okTotal);
    // An unknown total such as "*" becomes -1 but does not reject the range; only a start or end
    // that won't parse, a negative start or an end before the start does.
    if (!okTotal)
        total = -1;
    return okStart && okEnd && start >= 0 && end >= start;
}

// The connected flag tells failures before the request went out from those after it: a time-out
// before connecting is ConnectTimeout, and a cut or empty reply before connecting counts as
// ConnectFailed.
Network networkEnd(CURLcode result, bool connected)
{
    switch (result) {
    case CURLE_OK:
        return Network::Ok;
    case CURLE_COULDNT_RESOLVE_HOST:
        return Network::HostNotFound;
    case CURLE_COULDNT_CONNECT:
        return Network::ConnectFailed;
    case CURLE_OPERATION_TIMEDOUT:
        return connected ? Network::TimedOut : Network::ConnectTimeout;
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
        return connected ? Network::Cut : Network::ConnectFailed;
    default:
        return Network::Other;
    }
}

} // namespace

struct CurlCallbacks
{
    // libcurl calls this once the connection is up and just before the request is sent. The
    // silence limit and the speed floor are measured from this moment, not from the start of
    // perform.
    static int connected(void* self, char*, char*, int, int)
    {
        auto* r = static_cast<CurlRequest*>(self);
        r->m_connected = true;
        r->m_connectedAt = r->m_lastActivity = CurlRequest::Clock::now();
        return CURL_PREREQFUNC_OK;
    }

    // A nonzero return makes libcurl abort the transfer; the reason is already in m_stop.
    static int progress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
    {
        return static_cast<CurlRequest*>(self)->progress() ? 0 : 1;
    }

    // Returning anything but the full length makes libcurl end the transfer with a write error.
    // Header bytes count as activity and toward the speed floor, like body bytes.
    static size_t header(char* data, size_t size, size_t count, void* self)
    {
        auto* r = static_cast<CurlRequest*>(self);
        const size_t length = size * count;
        r->received(length);
        return r->header(QByteArray(data, qsizetype(length))) ? length : 0;
    }

    static size_t body(char* data, size_t size, size_t count, void* self)
    {
        auto* r = static_cast<CurlRequest*>(self);
        const size_t length = size * count;
        r->received(length);
        return r->body(data, length) ? length : 0;
    }
};

// call_once runs curl_global_init at most once, even when called from several threads.
void CurlRequest::initialiseLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

CurlRequest::CurlRequest(os::AppendFile& file, qint64 offset, const DownloadLimits& limits, Clock::time_point deadline)
    : m_file(file), m_offset(offset), m_limits(limits), m_deadline(deadline),
      m_floor(limits.speedFloorBytesPerSecond, limits.speedFloorWindow)
{
}

// Each call makes its own easy handle and cleans it up before returning, so callbacks only ever
// see this request's handle.
RequestEnd CurlRequest::perform(const QByteArray& url)
{
    RequestEnd end;
    CURL* curl = curl_easy_init();
    if (!curl) {
        end.network = Network::Other;
        m_networkDetail = QStringLiteral("libcurl não iniciou");
        return end;
    }
    using std::chrono::duration_cast;
    using std::chrono::milliseconds;
    // At least 1 ms, because libcurl reads a time-out of 0 as no limit at all; a deadline already
    // past must still end the transfer.
    const auto remaining = std::max(milliseconds(1), duration_cast<milliseconds>(m_deadline - Clock::now()));
    // With offset 5000 this is "5000-", everything from byte 5000 on; it is sent only when the
    // file already has bytes.
    const QByteArray range = QByteArray::number(m_offset) + '-';
    char error[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are followed by the caller, which decides what their bodies mean.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    // Never a proxy, whatever the environment says.
    curl_easy_setopt(curl, CURLOPT_PROXY, "");
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
    // Keeps libcurl from using signals for its time-outs, which would not work in a program with
    // threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    // The smaller of the wait limit and the time left in the download.
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::min(m_limits.wait, remaining).count()));
    // The progress callback ends the transfer at the deadline; this is the
    // backstop should libcurl not call it in time.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>((remaining + milliseconds(2000)).count()));
    if (m_offset > 0)
        curl_easy_setopt(curl, CURLOPT_RANGE, range.constData());
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &CurlCallbacks::header);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &CurlCallbacks::body);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(curl, CURLOPT_PREREQFUNCTION, &CurlCallbacks::connected);
    curl_easy_setopt(curl, CURLOPT_PREREQDATA, this);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &CurlCallbacks::progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    // headerBlockDone reads the response code through this during the transfer.
    m_curl = curl;

    const CURLcode result = curl_easy_perform(curl);

    // The backstop fired with no callback stop: the deadline is the reason, so it is reported like
    // the progress check would have.
    if (result == CURLE_OPERATION_TIMEDOUT && m_stop == Stop::None && Clock::now() >= m_deadline)
        m_stop = Stop::Overall;
    end.stop = m_stop;
    // When a callback stopped the transfer, libcurl's result only echoes that stop, so the network
    // part is Ok and end.stop carries the cause.
    end.network = m_stop == Stop::None ? networkEnd(result, m_connected) : Network::Ok;
    if (end.network == Network::ConnectFailed) {
        long osErrno = 0;
        if (curl_easy_getinfo(curl, CURLINFO_OS_ERRNO, &osErrno) == CURLE_OK && osErrno != 0)
            m_networkDetail = OsText::fromOs(os::SystemError(int(osErrno)).text());
    } else if (end.network == Network::Other) {
        // The error buffer holds libcurl's detailed message if it wrote one; otherwise its generic
        // text for the code.
        m_networkDetail = QString::fromUtf8(error[0] ? error : curl_easy_strerror(result));
    }
    end.headersDone = m_headersDone;

    Answer& answer = end.answer;
    answer.ended = result == CURLE_OK && m_stop == Stop::None;
    // The status only counts once a final, non-1xx header block has passed headerBlockDone.
    if (m_headersDone)
        answer.status = m_status;
    char* redirect = nullptr;
    // libcurl resolves the redirect against the request's address even though it does not follow
    // it. hasLocation also needs the final block to have carried a non-empty Location header.
    if (answer.status == 302 && curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &redirect) == CURLE_OK && redirect) {
        m_location = QByteArray(redirect);
        answer.hasLocation = m_hasLocation && !m_location.isEmpty();
    }
    answer.expectedSize = expectedSize(answer.status, m_contentLength, m_rangeEnd, m_rangeTotal);
    std::int64_t size = 0;
    // The partial file's size after the request, or -1 when it can't be read.
    answer.partialSize = m_file.size(size).failed() ? -1 : size;
    curl_easy_cleanup(curl);
    m_curl = nullptr;
    return end;
}

// Connecting is bounded by the connect time-out; from then on every wait for
// data gets the wait limit, measured from the last byte that came in, the
// whole transfer the speed floor, and the download its deadline.
bool CurlRequest::progress()
{
    const Clock::time_point now = Clock::now();
    // The deadline is checked first, then silence, then the speed floor; the first one hit is
    // recorded. Silence and speed only apply after connecting, while the connect time-out covers
    // the time before.
    if (now >= m_deadline)
        m_stop = Stop::Overall;
    else if (m_connected && now - m_lastActivity > m_limits.wait)
        m_stop = Stop::Silent;
    else if (m_connected &&
             m_floor.tooSlow(std::chrono::duration_cast<SpeedFloor::Duration>(now - m_connectedAt), m_receivedBytes))
        m_stop = Stop::TooSlow;
    return m_stop == Stop::None;
}

void CurlRequest::received(size_t length)
{
    m_lastActivity = Clock::now();
    m_receivedBytes += qint64(length);
}

bool CurlRequest::header(const QByteArray& line)
{
    // Every value read from headers is reset, so after "HTTP/1.1 100 Continue" and then "HTTP/1.1
    // 206" nothing from the interim block leaks into the final one.
    if (line.startsWith("HTTP/")) {
        // A new header block (an interim 1xx answer may come first).
        m_hasLocation = false;
        m_contentLength = -1;
        m_rangeStart = m_rangeEnd = m_rangeTotal = -1;
        return true;
    }
    const qsizetype colon = line.indexOf(':');
    if (colon > 0) {
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "location")
            m_hasLocation = !value.isEmpty();
        else if (name == "content-length") {
            bool ok = false;
            m_contentLength = value.toLongLong(&ok);
            // An unparsable or negative length becomes -1, which means unknown.
            if (!ok || m_contentLength < 0)
                m_contentLength = -1;
        } else if (name == "content-range" && !parseContentRange(value, m_rangeStart, m_rangeEnd, m_rangeTotal))
            m_rangeStart = m_rangeEnd = m_rangeTotal = -1;
        return true;
    }
    // The blank line ends a header block.
    if (line.trimmed().isEmpty())
        return headerBlockDone();
    return true;
}

bool CurlRequest::headerBlockDone()
{
    long status = 0;
    curl_easy_getinfo(static_cast<CURL*>(m_curl), CURLINFO_RESPONSE_CODE, &status);
    // An interim answer: m_headersDone stays false and the next block is awaited.
    if (status >= 100 && status < 200)
        return true;
    m_status = status;
    m_headersDone = true;
    // A length announced above the cap stops the transfer before any body byte, and the announced
    // value is kept for the report.
    if (m_contentLength > m_limits.maxBodyBytes) {
        m_announced = m_contentLength;
        m_stop = Stop::TooLarge;
        return false;
    }
    // The plan is chosen from the status, the offset asked for and the range start the server
    // gave. Reject stops here; Restart empties the partial file before the body starts arriving.
    m_plan = planBody(status, m_offset, m_rangeStart);
    if (m_plan == BodyPlan::Reject) {
        m_stop = Stop::Rejected;
        return false;
    }
    if (m_plan == BodyPlan::Restart) {
        m_fileError = m_file.truncate();
        if (m_fileError.failed()) {
            m_stop = Stop::File;
            return false;
        }
    }
    return true;
}

bool CurlRequest::body(const char* data, size_t length)
{
    // Counted before the Discard check, so a dropped body is capped too, including one sent
    // without a length or with a false one.
    m_bodyBytes += qint64(length);
    if (m_bodyBytes > m_limits.maxBodyBytes) {
        m_stop = Stop::TooLarge;
        return false;
    }
    // The body is read off the connection and dropped, and the file is left as it was.
    if (m_plan == BodyPlan::Discard)
        return true;
    m_fileError = m_file.write(data, length);
    if (m_fileError.failed()) {
        m_stop = Stop::File;
        return false;
    }
    return true;
}
