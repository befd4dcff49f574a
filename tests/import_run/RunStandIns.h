// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ibpt_reader/IBPTax.h"
#include "import/ReportSender.h"
#include "import/StoreImportLock.h"
#include "import/StoreValues.h"
#include "import/TableFolderSteps.h"
#include "import/TaxTableStore.h"
#include "import/UpdateLogWriter.h"
#include "platform/core/Exception.h"

#include <QList>
#include <QStringList>

// Stand-ins for what the run works on, for its fast tests. Each writes the
// calls it gets into one shared list, in the order the run makes them, and
// raises the failure a test arms (an empty text arms none).

class StandInFolder : public TableFolderSteps
{
public:
    explicit StandInFolder(QStringList& calls) : m_calls(calls) {}

    QString path;
    QString cleanError;
    bool fetchResult = true;
    QString failure; // why the fetch left no table file

    QString tableFilePath() const override { return path; }
    void CleanTableFolder() override
    {
        m_calls << QStringLiteral("clean folder");
        if (!cleanError.isEmpty())
            throw EFileError(cleanError);
    }
    bool FetchTableFile() override
    {
        m_calls << QStringLiteral("fetch");
        return fetchResult;
    }
    QString downloadFailure() const override { return failure; }
    void ArchiveTableFile(const QDateTime& now) override
    {
        m_calls << QStringLiteral("archive at ") + now.toString(QStringLiteral("HH:mm:ss"));
    }

private:
    QStringList& m_calls;
};

class StandInTable : public TaxTableStore
{
public:
    explicit StandInTable(QStringList& calls) : m_calls(calls) {}

    // The index of the row whose storing fails, with the client's text; with
    // no text, something that is not an exception class is thrown.
    int failAt = -1;
    QString failure;

    void createOldTable() override { m_calls << QStringLiteral("create ibpt_old"); }
    void replaceContents(const TIBPTax& reader, const Progress& progress) override
    {
        m_calls << QStringLiteral("replace ibpt");
        for (int i = 0; i < reader.Itens().Count(); ++i) {
            if (i == failAt && failure.isEmpty())
                throw i;
            if (i == failAt)
                throw EDatabaseError(failure);
            progress(i);
        }
    }

private:
    QStringList& m_calls;
};

class StandInLog : public UpdateLogWriter
{
public:
    explicit StandInLog(QStringList& calls) : m_calls(calls) {}

    static constexpr int kLogId = 17;
    int reopenFailures = 0;
    QString insertError;
    bool noId = false;
    QString completeError;

    void reopenConnection() override
    {
        m_calls << QStringLiteral("reopen central");
        if (reopenFailures > 0) {
            --reopenFailures;
            throw EDatabaseError(QStringLiteral("Can't connect to server on '127.0.0.1' (111)"));
        }
    }
    std::optional<int> insertStart(const QString& storeName, double codigoqor, const QString& localIdentity,
                                   const QDateTime& now) override
    {
        m_calls << QStringLiteral("log start %1, %2, %3, %4")
                       .arg(storeName)
                       .arg(codigoqor)
                       .arg(localIdentity, now.toString(QStringLiteral("HH:mm:ss")));
        if (!insertError.isEmpty())
            throw EDatabaseError(insertError);
        if (noId)
            return std::nullopt;
        return kLogId;
    }
    void complete(int logId, double totalRecords, int lastIndex) override
    {
        m_calls << QStringLiteral("log complete %1, %2, %3").arg(logId).arg(totalRecords).arg(lastIndex);
        if (!completeError.isEmpty())
            throw EDatabaseError(completeError);
    }

private:
    QStringList& m_calls;
};

class StandInReport : public ReportSender
{
public:
    explicit StandInReport(QStringList& calls) : m_calls(calls) {}

    QString failure;
    QList<ReportValues> sent;

    void send(const ReportValues& values) override
    {
        m_calls << QStringLiteral("send report");
        if (!failure.isEmpty())
            throw Exception(failure);
        sent.append(values);
    }

private:
    QStringList& m_calls;
};

// The store's values; `estado` gives the next of its texts at each read and
// keeps the last one. A configuration that was not open is read again on
// request: `readError` makes that fail, `row` says whether it has its row.
class StandInStore : public StoreValues
{
public:
    QString name = QStringLiteral("Mercado Teste");
    mutable QStringList states = {QStringLiteral("RJ")};
    double code = 4321;
    bool open = true;
    QString readError;
    bool row = true;
    QStringList* calls = nullptr;

    void openIfClosed() override
    {
        if (open)
            return;
        if (calls)
            *calls << QStringLiteral("read configuracao");
        if (!readError.isEmpty())
            throw EDatabaseError(readError);
        open = true;
    }
    bool hasRow() const override { return open && row; }
    int controle() const override { return hasRow() ? 1 : 0; }

    QString nome() const override { return hasRow() ? name : QString(); }
    QString estado() const override
    {
        if (!hasRow())
            return {};
        return states.size() > 1 ? states.takeFirst() : states.value(0);
    }
    double codigoqor() const override { return hasRow() ? code : 0; }
};

// The lock of one import per store database: `result` is what acquiring it
// gives.
class StandInLock : public StoreImportLock
{
public:
    explicit StandInLock(QStringList& calls) : m_calls(calls) {}

    Result result = Result::Taken;
    QString failure;
    bool lost = false; // the store connection dropped after the lock was taken

    Result acquire() override
    {
        m_calls << QStringLiteral("lock");
        if (!failure.isEmpty())
            throw EDatabaseError(failure);
        return result;
    }
    void release() noexcept override { m_calls << QStringLiteral("unlock"); }
    bool held() override { return !lost; }
    int waitSeconds() const override { return 600; }
    QString database() const override { return QStringLiteral("loja"); }

private:
    QStringList& m_calls;
};
