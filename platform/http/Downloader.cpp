// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/http/Downloader.h"

#include "platform/core/Exception.h"
#include "platform/core/FileErrorText.h"
#include "platform/core/OsText.h"
#include "platform/os/Files.h"

#include <QFile>

#include <curl/curl.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace DownloadRules {

BodyPlan planBody(long status, qint64 resumeOffset, qint64 rangeStart)
{
    switch (status) {
    case 200:
        return resumeOffset == 0 ? BodyPlan::Append : BodyPlan::Restart;
    case 206:
        // Only a range that starts where the partial file ends can continue it.
        return rangeStart == resumeOffset ? BodyPlan::Append : BodyPlan::Reject;
    case 302:
        return BodyPlan::Discard;
    default:
        // The error page is kept for whoever looks into the folder, but never
        // on top of bytes of the table that a later resume could still use.
        return resumeOffset == 0 ? BodyPlan::Append : BodyPlan::Discard;
    }
}

Outcome judge(const Answer& answer, int redirectsFollowed)
{
    if (!answer.ended)
        return Outcome::KeepPartial;
    switch (answer.status) {
    case 200:
    case 206:
        // A table cut short must never take the table file's name.
        if (answer.expectedSize >= 0 && answer.partialSize != answer.expectedSize)
            return Outcome::KeepPartial;
        return Outcome::StoreTableFile;
    case 302:
        return answer.hasLocation && redirectsFollowed < kMaxRedirects ? Outcome::FollowRedirect : Outcome::KeepPartial;
    default:
        return Outcome::KeepPartial;
    }
}

qint64 expectedSize(long status, qint64 contentLength, qint64 rangeEnd, qint64 rangeTotal)
{
    if (status == 200)
        return contentLength;
    if (status == 206)
        return rangeTotal >= 0 ? rangeTotal : (rangeEnd >= 0 ? rangeEnd + 1 : -1);
    return -1;
}

} // namespace DownloadRules

namespace {

using namespace DownloadRules;
using Clock = std::chrono::steady_clock;

QString fileErrorText(int error, const QString& path)
{
    return ::fileErrorText(os::SystemError(error), path);
}

void ensureCurlInitialised()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// "Content-Range: bytes 100-199/2000" (the total may be "*").
bool parseContentRange(const QByteArray& value, qint64& start, qint64& end, qint64& total)
{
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
    if (!okTotal)
        total = -1;
    return okStart && okEnd && start >= 0 && end >= start;
}

// One request of a download: sends the GET (with a Range when the partial file
// has bytes), writes the body into the partial file as it arrives and reports
// the answer. The callbacks never throw through libcurl; they record why they
// stopped the transfer instead.
class Request
{
public:
    enum class Abort { None, File, TooLarge, Rejected, Idle };

    Request(int fd, qint64 offset, std::chrono::milliseconds wait, qint64 maxBody)
        : m_fd(fd), m_offset(offset), m_wait(wait), m_maxBody(maxBody)
    {
    }

    Answer perform(const QByteArray& url, QByteArray& location)
    {
        CURL* curl = curl_easy_init();
        if (!curl)
            return {};
        const QByteArray range = QByteArray::number(m_offset) + '-';
        curl_easy_setopt(curl, CURLOPT_URL, url.constData());
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
        // Redirects are followed by the caller, which decides what their bodies mean.
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
        // Never a proxy, whatever the environment says.
        curl_easy_setopt(curl, CURLOPT_PROXY, "");
        curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(m_wait.count()));
        if (m_offset > 0)
            curl_easy_setopt(curl, CURLOPT_RANGE, range.constData());
        curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &Request::onHeader);
        curl_easy_setopt(curl, CURLOPT_HEADERDATA, this);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Request::onBody);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(curl, CURLOPT_PREREQFUNCTION, &Request::onConnected);
        curl_easy_setopt(curl, CURLOPT_PREREQDATA, this);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Request::onProgress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        m_curl = curl;

        const CURLcode result = curl_easy_perform(curl);

        Answer answer;
        answer.ended = result == CURLE_OK && m_abort == Abort::None;
        if (m_headersDone)
            answer.status = m_status;
        char* redirect = nullptr;
        if (answer.status == 302 && curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &redirect) == CURLE_OK && redirect) {
            location = QByteArray(redirect);
            answer.hasLocation = m_hasLocation && !location.isEmpty();
        }
        answer.expectedSize = expectedSize(answer.status, m_contentLength, m_rangeEnd, m_rangeTotal);
        struct stat st
        {
        };
        answer.partialSize = ::fstat(m_fd, &st) == 0 ? st.st_size : -1;
        curl_easy_cleanup(curl);
        m_curl = nullptr;
        return answer;
    }

    Abort abort() const { return m_abort; }
    int fileErrno() const { return m_errno; }

private:
    static int onConnected(void* self, char*, char*, int, int)
    {
        auto* r = static_cast<Request*>(self);
        r->m_connected = true;
        r->m_lastActivity = Clock::now();
        return CURL_PREREQFUNC_OK;
    }

    // Connecting is bounded by the connect time-out; from then on every wait
    // for data gets the same limit, measured from the last byte that came in.
    static int onProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
    {
        auto* r = static_cast<Request*>(self);
        if (r->m_connected && Clock::now() - r->m_lastActivity > r->m_wait) {
            r->m_abort = Abort::Idle;
            return 1;
        }
        return 0;
    }

    static size_t onHeader(char* data, size_t size, size_t count, void* self)
    {
        auto* r = static_cast<Request*>(self);
        const size_t length = size * count;
        r->m_lastActivity = Clock::now();
        return r->header(QByteArray(data, qsizetype(length))) ? length : 0;
    }

    static size_t onBody(char* data, size_t size, size_t count, void* self)
    {
        auto* r = static_cast<Request*>(self);
        const size_t length = size * count;
        r->m_lastActivity = Clock::now();
        return r->body(data, length) ? length : 0;
    }

    bool header(const QByteArray& line)
    {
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
                if (!ok || m_contentLength < 0)
                    m_contentLength = -1;
            } else if (name == "content-range" && !parseContentRange(value, m_rangeStart, m_rangeEnd, m_rangeTotal))
                m_rangeStart = m_rangeEnd = m_rangeTotal = -1;
            return true;
        }
        if (line.trimmed().isEmpty())
            return headerBlockDone();
        return true;
    }

    bool headerBlockDone()
    {
        long status = 0;
        curl_easy_getinfo(m_curl, CURLINFO_RESPONSE_CODE, &status);
        if (status >= 100 && status < 200)
            return true;
        m_status = status;
        m_headersDone = true;
        if (m_contentLength > m_maxBody) {
            m_abort = Abort::TooLarge;
            return false;
        }
        m_plan = planBody(status, m_offset, m_rangeStart);
        if (m_plan == BodyPlan::Reject) {
            m_abort = Abort::Rejected;
            return false;
        }
        if (m_plan == BodyPlan::Restart && ::ftruncate(m_fd, 0) != 0) {
            m_errno = errno;
            m_abort = Abort::File;
            return false;
        }
        return true;
    }

    bool body(const char* data, size_t length)
    {
        m_bodyBytes += qint64(length);
        if (m_bodyBytes > m_maxBody) {
            m_abort = Abort::TooLarge;
            return false;
        }
        if (m_plan == BodyPlan::Discard)
            return true;
        while (length > 0) {
            const ssize_t written = ::write(m_fd, data, length);
            if (written < 0) {
                if (errno == EINTR)
                    continue;
                m_errno = errno;
                m_abort = Abort::File;
                return false;
            }
            data += written;
            length -= size_t(written);
        }
        return true;
    }

    const int m_fd;
    const qint64 m_offset;
    const std::chrono::milliseconds m_wait;
    const qint64 m_maxBody;
    CURL* m_curl = nullptr;
    Abort m_abort = Abort::None;
    int m_errno = 0;
    bool m_connected = false;
    Clock::time_point m_lastActivity = Clock::now();
    bool m_headersDone = false;
    long m_status = 0;
    bool m_hasLocation = false;
    qint64 m_contentLength = -1;
    qint64 m_rangeStart = -1;
    qint64 m_rangeEnd = -1;
    qint64 m_rangeTotal = -1;
    BodyPlan m_plan = BodyPlan::Discard;
    qint64 m_bodyBytes = 0;
};

class FileDescriptor
{
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return m_fd; }
    int release() { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};

} // namespace

TDownloader::TDownloader()
{
    ensureCurlInitialised();
}

QString TDownloader::tableFilePath() const
{
    return m_dest + u'/' + m_name;
}

QString TDownloader::partialFilePath() const
{
    return tableFilePath() + QStringLiteral(".part");
}

void TDownloader::StartDownload()
{
    const QString partialPath = partialFilePath();
    os::SystemError openError;
    FileDescriptor partial(os::openForAppend(OsText::toOs(partialPath), openError));
    if (partial.get() < 0)
        throw EFileError(fileErrorText(openError, partialPath));

    QByteArray url = m_url.toUtf8();
    for (int redirects = 0;; ++redirects) {
        struct stat st
        {
        };
        if (::fstat(partial.get(), &st) != 0)
            throw EFileError(fileErrorText(errno, partialPath));
        Request request(partial.get(), st.st_size, m_waitLimit, m_maxBodyBytes);
        QByteArray location;
        const Answer answer = request.perform(url, location);
        if (request.abort() == Request::Abort::File)
            throw EFileError(fileErrorText(request.fileErrno(), partialPath));

        switch (judge(answer, redirects)) {
        case Outcome::FollowRedirect:
            url = location;
            continue;
        case Outcome::KeepPartial:
            return;
        case Outcome::StoreTableFile:
            if (::close(partial.release()) != 0)
                throw EFileError(fileErrorText(errno, partialPath));
            storeTableFile();
            return;
        }
    }
}

void TDownloader::storeTableFile() const
{
    const QString tablePath = tableFilePath();
    const QString partialPath = partialFilePath();
    const QByteArray table = QFile::encodeName(tablePath);
    struct stat st
    {
    };
    if (::lstat(table.constData(), &st) == 0 && ::unlink(table.constData()) != 0)
        throw EFileError(QStringLiteral("Não foi possível excluir o arquivo: %1").arg(tablePath));
    if (::rename(QFile::encodeName(partialPath).constData(), table.constData()) != 0)
        throw EFileError(QStringLiteral("Não foi possível renomear o arquivo: %1 para %2").arg(partialPath, tablePath));
}
