// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/http/DownloadRules.h"
#include "platform/http/SpeedFloor.h"

#include <gtest/gtest.h>

using namespace DownloadRules;
using namespace std::chrono_literals;
using Kind = DownloadOutcome::Kind;

// planBody takes the HTTP status, the size of the partial file the request resumed from, and the
// first byte named by Content-Range, -1 when there is none.
TEST(DownloadRules, BodyPlanKeepsOnlyBytesThatContinueThePartialFile)
{
    struct Case
    {
        const char* name;
        long status;
        qint64 resumeOffset;
        qint64 rangeStart;
        BodyPlan plan;
    };
    // A 200 carries the file from byte 0: appended when nothing was resumed, a restart of the
    // partial file when a Range was sent. A 206 is appended only when its range starts exactly at
    // the partial size, 100 here. Any other status is discarded, so an error page never reaches
    // the partial file.
    const Case cases[] = {
        {"200 to a plain GET", 200, 0, -1, BodyPlan::Append},
        {"200 to a Range request: the server sent the whole file", 200, 100, -1, BodyPlan::Restart},
        {"206 continuing the partial file", 206, 100, 100, BodyPlan::Append},
        {"206 starting elsewhere", 206, 100, 0, BodyPlan::Reject},
        {"206 without a Content-Range", 206, 100, -1, BodyPlan::Reject},
        {"302 body", 302, 0, -1, BodyPlan::Discard},
        {"404 page is never written", 404, 0, -1, BodyPlan::Discard},
        {"500 page after a resume is not mixed into the table's bytes", 500, 100, -1, BodyPlan::Discard},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(planBody(c.status, c.resumeOffset, c.rangeStart), c.plan);
    }
}

// Answer reads, by the cases, as: whether the transfer finished, the status, whether a Location
// came, the expected size (-1 unknown) and the bytes received.
TEST(DownloadRules, OnlyACompleteSuccessfulAnswerBecomesTheTableFile)
{
    struct Case
    {
        const char* name;
        Answer answer;
        int redirectsFollowed;
        Outcome outcome;
    };
    // A table file is stored only when a 200 or 206 finished and its bytes match the expected
    // size, or no size was given; 999 of 1000 is kept as partial. Only a 302 with a Location is
    // followed, and only while fewer than kMaxRedirects have been followed: kMaxRedirects - 1
    // still follows, kMaxRedirects does not.
    const Case cases[] = {
        {"200 complete", {true, 200, false, 1000, 1000}, 0, Outcome::StoreTableFile},
        {"200 without a length", {true, 200, false, -1, 1000}, 0, Outcome::StoreTableFile},
        {"206 complete", {true, 206, false, 1000, 1000}, 0, Outcome::StoreTableFile},
        {"206 that ends before the file's total", {true, 206, false, 1000, 600}, 0, Outcome::KeepPartial},
        {"200 shorter than its Content-Length", {true, 200, false, 1000, 999}, 0, Outcome::KeepPartial},
        {"200 cut off by the network", {false, 200, false, 1000, 400}, 0, Outcome::KeepPartial},
        {"no answer at all", {false, 0, false, -1, 0}, 0, Outcome::KeepPartial},
        {"404", {true, 404, false, -1, 9}, 0, Outcome::KeepPartial},
        {"500", {true, 500, false, -1, 9}, 0, Outcome::KeepPartial},
        {"416 after a resume past the end", {true, 416, false, -1, 1000}, 0, Outcome::KeepPartial},
        {"302 with a Location", {true, 302, true, -1, 0}, 0, Outcome::FollowRedirect},
        {"fifth 302 in a row", {true, 302, true, -1, 0}, kMaxRedirects - 1, Outcome::FollowRedirect},
        {"sixth 302 in a row", {true, 302, true, -1, 0}, kMaxRedirects, Outcome::KeepPartial},
        {"302 without a Location", {true, 302, false, -1, 0}, 0, Outcome::KeepPartial},
        {"301 is not followed", {true, 301, true, -1, 0}, 0, Outcome::KeepPartial},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(judge(c.answer, c.redirectsFollowed), c.outcome);
    }
}

TEST(DownloadRules, ExpectedSizeComesFromContentLengthOrTheRange)
{
    EXPECT_EQ(expectedSize(200, 1234, -1, -1), 1234);
    EXPECT_EQ(expectedSize(200, -1, -1, -1), -1);
    // For a 206 the total after the slash in Content-Range wins over Content-Length, which counts
    // only the range.
    EXPECT_EQ(expectedSize(206, 900, 999, 2000), 2000);
    // The range's last byte plus one: 999 + 1 = 1000.
    EXPECT_EQ(expectedSize(206, 900, 999, -1), 1000); // total given as "*"
    // A non-success status has no expected size, even with a Content-Length.
    EXPECT_EQ(expectedSize(404, 10, -1, -1), -1);
}

// How an end that stored nothing is named, and whether its partial file may
// stay for a later resume.
TEST(DownloadRules, EveryEndIsNamedAndOnlyResumableBytesStay)
{
    struct Case
    {
        const char* name;
        // What stopped the transfer, the network result, whether the server answered, and the
        // answer itself.
        RequestEnd end;
        int redirects;
        Kind kind;
        bool keeps;
    };
    // No status and nothing received, for ends before the server answered.
    const Answer none{false, 0, false, -1, 0};
    // A 200 cut at 400 of 1000 bytes: the body a kept partial file would hold.
    const Answer cut200{false, 200, false, 1000, 400};
    // Each Stop is named after itself except Silent before any answer, which is NoAnswer;
    // libcurl's own timeout counts as the overall limit. Bytes stay only for ends a resume could
    // continue, and only when some body arrived: the limit, speed, silent and cut ends keep 400
    // bytes, while disk errors, oversize, rejected ranges, HTTP errors and redirects keep nothing.
    const Case cases[] = {
        {"the disk refused a write", {Stop::File, Network::Ok, true, cut200}, 0, Kind::DiskError, false},
        {"over the size cap", {Stop::TooLarge, Network::Ok, true, cut200}, 0, Kind::TooLarge, false},
        {"a range elsewhere",
         {Stop::Rejected, Network::Ok, true, {false, 206, false, -1, 100}},
         0,
         Kind::RangeRejected,
         false},
        {"the whole download's limit", {Stop::Overall, Network::Ok, true, cut200}, 0, Kind::OverallLimit, true},
        {"the deadline before a connection", {Stop::Overall, Network::Ok, false, none}, 0, Kind::OverallLimit, false},
        {"under the speed floor", {Stop::TooSlow, Network::Ok, true, cut200}, 0, Kind::TooSlow, true},
        {"silent after the headers", {Stop::Silent, Network::Ok, true, cut200}, 0, Kind::Silent, true},
        {"silent before any answer", {Stop::Silent, Network::Ok, false, none}, 0, Kind::NoAnswer, false},
        {"unknown host", {Stop::None, Network::HostNotFound, false, none}, 0, Kind::HostNotFound, false},
        {"refused", {Stop::None, Network::ConnectFailed, false, none}, 0, Kind::ConnectFailed, false},
        {"no connection in time", {Stop::None, Network::ConnectTimeout, false, none}, 0, Kind::ConnectTimeout, false},
        {"libcurl's own deadline", {Stop::None, Network::TimedOut, true, cut200}, 0, Kind::OverallLimit, true},
        {"cut with a length", {Stop::None, Network::Cut, true, cut200}, 0, Kind::Cut, true},
        {"cut before any byte of the body",
         {Stop::None, Network::Cut, true, {false, 200, false, 1000, 0}},
         0,
         Kind::Cut,
         false},
        {"a TLS failure", {Stop::None, Network::Other, false, none}, 0, Kind::NetworkError, false},
        {"206 short of its total", {Stop::None, Network::Ok, true, {true, 206, false, 1000, 600}}, 0, Kind::Cut, true},
        {"404", {Stop::None, Network::Ok, true, {true, 404, false, -1, 0}}, 0, Kind::HttpStatus, false},
        {"416 past the end of a partial file",
         {Stop::None, Network::Ok, true, {true, 416, false, -1, 1000}},
         0,
         Kind::HttpStatus,
         false},
        {"302 without a Location",
         {Stop::None, Network::Ok, true, {true, 302, false, -1, 0}},
         0,
         Kind::RedirectWithoutLocation,
         false},
        {"sixth 302",
         {Stop::None, Network::Ok, true, {true, 302, true, -1, 0}},
         kMaxRedirects,
         Kind::TooManyRedirects,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Kind kind = classify(c.end, c.redirects);
        EXPECT_EQ(kind, c.kind);
        // keepsPartial decides from the kind, the status and the body bytes held, so a Cut with 0
        // bytes keeps nothing.
        EXPECT_EQ(keepsPartial(kind, c.end.answer.status, c.end.answer.partialSize), c.keeps);
    }
}

// The texts show the defaults: a 90 s wait, a 1024 bytes/s floor, 10 min in all and a
// 67108864-byte (64 MiB) cap.
TEST(DownloadRules, OutcomeTextsNameTheCauseAndItsFigures)
{
    const QString url = QStringLiteral("http://ibpt.example/ibpt/TabelaIBPTaxRJ.csv");
    // Builds an outcome with default limits, setting only the fields the texts draw on.
    auto outcome = [&](Kind kind, long status, qint64 received, qint64 expected) {
        DownloadOutcome o;
        o.kind = kind;
        o.url = url;
        o.status = status;
        o.received = received;
        o.expected = expected;
        return o;
    };
    DownloadOutcome announced = outcome(Kind::TooLarge, 200, 0, -1);
    // A nonzero announced size turns the too-large text from the cap being reached into the size
    // the server announced.
    announced.announced = 100'000'000;
    DownloadOutcome refused = outcome(Kind::ConnectFailed, 0, 0, -1);
    refused.detail = QStringLiteral("Connection refused");
    DownloadOutcome disk = outcome(Kind::DiskError, 200, 0, -1);
    disk.detail = QStringLiteral("No space left on device [/p/ibpt/TabelaIBPTaxRJ.csv.part]");
    // A 1500 ms window prints in ms, while whole seconds print in s and the 10-minute default in
    // min.
    DownloadOutcome quick = outcome(Kind::TooSlow, 200, 10, 3000);
    quick.limits.speedFloorBytesPerSecond = 500;
    quick.limits.speedFloorWindow = 1500ms;

    struct Case
    {
        DownloadOutcome outcome;
        QString text;
    };
    // The host comes from the URL; byte counts print as "X de Y" when the expected size is known
    // and as "X bytes" when it is -1.
    const Case cases[] = {
        {outcome(Kind::HttpStatus, 404, 0, -1), QStringLiteral("o servidor respondeu com o status 404")},
        {outcome(Kind::RedirectWithoutLocation, 302, 0, -1),
         QStringLiteral("o servidor respondeu com o status 302 sem o endereço de destino")},
        {outcome(Kind::TooManyRedirects, 302, 0, -1), QStringLiteral("mais de 5 redirecionamentos seguidos")},
        {outcome(Kind::HostNotFound, 0, 0, -1), QStringLiteral("o servidor ibpt.example não foi encontrado")},
        {refused, QStringLiteral("não foi possível conectar ao servidor ibpt.example (Connection refused)")},
        {outcome(Kind::ConnectTimeout, 0, 0, -1), QStringLiteral("o servidor ibpt.example não atendeu em 90 s")},
        {outcome(Kind::NoAnswer, 0, 0, -1), QStringLiteral("o servidor não respondeu em 90 s")},
        {outcome(Kind::Silent, 200, 4096, 2'000'000),
         QStringLiteral("o servidor parou de enviar dados por 90 s após 4096 de 2000000 bytes")},
        {outcome(Kind::Cut, 200, 6495, 13000), QStringLiteral("a conexão foi interrompida após 6495 de 13000 bytes")},
        {outcome(Kind::Cut, 200, 6495, -1), QStringLiteral("a conexão foi interrompida após 6495 bytes")},
        {announced, QStringLiteral("o servidor anunciou 100000000 bytes, acima do limite de 67108864 bytes")},
        {outcome(Kind::TooLarge, 200, 0, -1), QStringLiteral("o arquivo passou do limite de 67108864 bytes")},
        {outcome(Kind::TooSlow, 200, 512, -1),
         QStringLiteral("a transferência ficou abaixo de 1024 bytes/s por 90 s (512 bytes recebidos)")},
        {quick, QStringLiteral("a transferência ficou abaixo de 500 bytes/s por 1500 ms (10 de 3000 bytes recebidos)")},
        {outcome(Kind::OverallLimit, 200, 1'500'000, 2'000'000),
         QStringLiteral("o download passou do limite de 10 min (1500000 de 2000000 bytes recebidos)")},
        {outcome(Kind::RangeRejected, 206, 100, -1),
         QStringLiteral("o servidor não continuou o arquivo parcial (status 206)")},
        {disk, QStringLiteral("erro ao gravar o arquivo: No space left on device [/p/ibpt/TabelaIBPTaxRJ.csv.part]")},
        {outcome(Kind::Stored, 200, 2000, 2000), QStringLiteral("status 200, 2000 de 2000 bytes recebidos")},
        {outcome(Kind::Stored, 200, 2000, -1),
         QStringLiteral("status 200, 2000 bytes recebidos, sem tamanho anunciado pelo servidor")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(c.outcome.text(), c.text);
    }
    // failureText puts the URL before the text and ends it with a period; logText prefixes the URL
    // with no period.
    EXPECT_EQ(outcome(Kind::HttpStatus, 404, 0, -1).failureText(),
              QStringLiteral("Falha no download de http://ibpt.example/ibpt/TabelaIBPTaxRJ.csv: o servidor respondeu "
                             "com o status 404."));
    EXPECT_EQ(outcome(Kind::HttpStatus, 500, 0, -1).logText(),
              QStringLiteral("download http://ibpt.example/ibpt/TabelaIBPTaxRJ.csv: o servidor respondeu com o "
                             "status 500"));
}

// Samples as the transfer reports them: milliseconds since the connection and
// bytes received; the floor is 100 bytes/s over 1 s.
TEST(SpeedFloor, AWholeWindowUnderTheFloorEndsTheTransfer)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<int, qint64>> samples;
        int firstTooSlowAt; // -1: never
    };
    // Only a whole window under 100 bytes/s ends the transfer: a silent start trips at 1000 ms,
    // not 999. After a fast start, 1000 ms with no new bytes trips at 1300; a shorter stall does
    // not. The last case has 150 bytes over 2500 ms, 60 bytes/s, under the floor at its only later
    // sample.
    const Case cases[] = {
        {"silent from the start", {{0, 0}, {500, 0}, {999, 0}, {1000, 0}}, 1000},
        {"steady above the floor", {{0, 0}, {500, 60}, {1000, 120}, {1500, 180}, {2000, 240}, {3000, 360}}, -1},
        {"a drip of 50 bytes/s", {{0, 0}, {400, 20}, {800, 40}, {1200, 60}}, 1200},
        {"fast, then a stall of a whole window", {{0, 0}, {300, 5000}, {600, 5000}, {1000, 5000}, {1300, 5000}}, 1300},
        {"fast, then a stall shorter than a window", {{0, 0}, {300, 5000}, {1000, 5000}, {1250, 5100}}, -1},
        {"only a window without samples", {{0, 0}, {2500, 150}}, 2500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SpeedFloor floor(100, 1000ms);
        int tooSlowAt = -1;
        for (const auto& [ms, bytes] : c.samples) {
            // The first sample that trips is recorded and no later sample is fed.
            if (floor.tooSlow(std::chrono::milliseconds(ms), bytes)) {
                tooSlowAt = ms;
                break;
            }
        }
        EXPECT_EQ(tooSlowAt, c.firstTooSlowAt);
    }
    // A floor of 0 bytes/s turns the check off: 5 s with nothing received still passes.
    SpeedFloor off(0, 1000ms);
    EXPECT_FALSE(off.tooSlow(5000ms, 0));
}
