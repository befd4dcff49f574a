// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/http/DownloadOutcome.h"

#include "platform/http/DownloadRules.h"

#include <QUrl>

namespace {

QString host(const QString& url)
{
    const QString name = QUrl(url).host();
    return name.isEmpty() ? url : name;
}

} // namespace

// Picks the largest unit that divides the value exactly: 120000 ms gives "2 min", 90000 ms gives
// "90 s", 1500 ms gives "1500 ms". The 60000 floor keeps zero out of the minutes branch, so 0 ms
// reads "0 s".
QString DownloadOutcome::durationText(std::chrono::milliseconds duration)
{
    const qint64 ms = duration.count();
    if (ms >= 60'000 && ms % 60'000 == 0)
        return QStringLiteral("%1 min").arg(ms / 60'000);
    if (ms % 1000 == 0)
        return QStringLiteral("%1 s").arg(ms / 1000);
    return QStringLiteral("%1 ms").arg(ms);
}

QString DownloadOutcome::text() const
{
    // The byte figures shared by several kinds: "3000 de 5000 bytes" when the expected size is
    // known, "3000 bytes" when the server gave none (expected is -1).
    const QString bytes = expected >= 0 ? QStringLiteral("%1 de %2 bytes").arg(received).arg(expected)
                                        : QStringLiteral("%1 bytes").arg(received);
    switch (kind) {
    case Kind::None:
        return QStringLiteral("nenhum download foi feito");
    case Kind::Stored:
        return QStringLiteral("status %1, %2 recebidos").arg(status).arg(bytes) +
               (expected < 0 ? QStringLiteral(", sem tamanho anunciado pelo servidor") : QString());
    case Kind::HttpStatus:
        return QStringLiteral("o servidor respondeu com o status %1").arg(status);
    case Kind::RedirectWithoutLocation:
        return QStringLiteral("o servidor respondeu com o status %1 sem o endereço de destino").arg(status);
    case Kind::TooManyRedirects:
        return QStringLiteral("mais de %1 redirecionamentos seguidos").arg(DownloadRules::kMaxRedirects);
    case Kind::HostNotFound:
        return QStringLiteral("o servidor %1 não foi encontrado").arg(host(url));
    case Kind::ConnectFailed:
        return QStringLiteral("não foi possível conectar ao servidor %1").arg(host(url)) +
               (detail.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(detail));
    case Kind::ConnectTimeout:
        // ConnectTimeout, NoAnswer and Silent all report the one wait limit, which applies to
        // connecting and to each wait for data.
        return QStringLiteral("o servidor %1 não atendeu em %2").arg(host(url), durationText(limits.wait));
    case Kind::NoAnswer:
        return QStringLiteral("o servidor não respondeu em %1").arg(durationText(limits.wait));
    case Kind::Silent:
        return QStringLiteral("o servidor parou de enviar dados por %1 após %2").arg(durationText(limits.wait), bytes);
    case Kind::Cut:
        return QStringLiteral("a conexão foi interrompida após %1").arg(bytes);
    case Kind::TooLarge:
        // A non-negative announced value means the Content-Length alone went over the cap;
        // otherwise the body grew past it while arriving.
        if (announced >= 0)
            return QStringLiteral("o servidor anunciou %1 bytes, acima do limite de %2 bytes")
                .arg(announced)
                .arg(limits.maxBodyBytes);
        return QStringLiteral("o arquivo passou do limite de %1 bytes").arg(limits.maxBodyBytes);
    case Kind::TooSlow:
        return QStringLiteral("a transferência ficou abaixo de %1 bytes/s por %2 (%3 recebidos)")
            .arg(limits.speedFloorBytesPerSecond)
            .arg(durationText(limits.speedFloorWindow), bytes);
    case Kind::OverallLimit:
        return QStringLiteral("o download passou do limite de %1 (%2 recebidos)")
            .arg(durationText(limits.overall), bytes);
    case Kind::RangeRejected:
        return QStringLiteral("o servidor não continuou o arquivo parcial (status %1)").arg(status);
    case Kind::DiskError:
        return QStringLiteral("erro ao gravar o arquivo: %1").arg(detail);
    case Kind::NetworkError:
        return QStringLiteral("erro de rede: %1").arg(detail);
    }
    // Reached only for a value outside the listed kinds, which gives an empty text.
    return {};
}

QString DownloadOutcome::failureText() const
{
    // The store's sentence adds the last address asked and a closing period; logText below uses
    // the same text with a lowercase prefix.
    return QStringLiteral("Falha no download de %1: %2.").arg(url, text());
}

QString DownloadOutcome::logText() const
{
    return QStringLiteral("download %1: %2").arg(url, text());
}
