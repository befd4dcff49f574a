// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary bytes to the table reader as a file, and the same bytes to
// the splitter and the value conversions directly. The reader must never
// crash, hang or raise anything but its own whole-file errors.
#include "ibpt_reader/FieldSplitter.h"
#include "ibpt_reader/IBPTax.h"
#include "ibpt_reader/TableText.h"
#include "ibpt_reader/ValueConversions.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>
#include <cstdint>
#include <cstdlib>

namespace {

// The reader takes a file name, so every input goes through a file; in memory
// when the system offers a RAM folder.
QString scratchFile()
{
    const QString folder = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    return QStringLiteral("%1/fuzz_ibpt_reader.%2.csv").arg(folder).arg(QCoreApplication::applicationPid());
}

void checkRecords(const TIBPTax& reader)
{
    for (int i = 0; i < reader.Itens().Count(); ++i) {
        const TIBPTaxRegistro& r = reader.Itens()[i];
        // A record's code came out of a trimmed field: no blank at either end.
        if (!r.NCM.isEmpty() && (r.NCM.front().unicode() <= 32 || r.NCM.back().unicode() <= 32))
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    static const QString path = scratchFile();
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        std::abort();
    file.close();

    TIBPTax reader;
    int reports = 0;
    reader.OnErroImportacao = [&reports](const QString& linha, const QString& erro) {
        if (erro.isEmpty())
            std::abort();
        reports += linha.isEmpty() ? 0 : 1;
    };
    try {
        reader.AbrirTabela(path);
        checkRecords(reader);
        // A second read of the same file gives the same records.
        const int first = reader.Itens().Count();
        reader.AbrirTabela(path);
        if (reader.Itens().Count() != first)
            std::abort();
    } catch (const EIBPTax&) {
        // whole-file errors are expected for an empty file
    }

    // The pieces on their own, on text that was never cut into lines.
    const QStringList lines = TableText::decodeLines(bytes);
    FieldSplitter splitter;
    for (const QString& line : lines) {
        splitter.split(line);
        qsizetype total = 0;
        for (qsizetype i = 0; i < splitter.count(); ++i) {
            total += splitter.field(i).size();
            ValueConversions::ConverterNumero(splitter.field(i));
            ValueConversions::ConverterData(splitter.field(i));
            ValueConversions::ConverterInteiro(TableText::trimmed(splitter.field(i)));
        }
        if (total > line.size())
            std::abort();
    }
    return 0;
}
