// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/ibpt_reader/ReaderTestSupport.h"

#include "tests/support/TestPaths.h"

#include <QFile>

void PrintTo(const Rec& r, std::ostream* os)
{
    *os << "{" << r.NCM.toStdString() << " | " << r.Excecao.toStdString() << " | " << r.Tabela << " | "
        << r.Descricao.toStdString() << " | " << r.FederalNacional << " | " << r.FederalImportado << " | " << r.Estadual
        << " | " << r.Municipal << "}";
}

// Copies every record of Itens() into a Rec in the reader's order, so a test compares a whole list
// and a failure prints each field.
std::vector<Rec> records(const TIBPTax& reader)
{
    std::vector<Rec> out;
    for (int i = 0; i < reader.Itens().Count(); ++i) {
        const TIBPTaxRegistro& r = reader.Itens()[i];
        out.push_back(
            {r.NCM, r.Excecao, r.Tabela, r.Descricao, r.FederalNacional, r.FederalImportado, r.Estadual, r.Municipal});
    }
    return out;
}

ReaderTest::ReaderTest()
{
    // Each line report lands in reports as a (line, error) pair; the lambda holds this, and reader
    // is a member of the same object.
    reader.OnErroImportacao = [this](const QString& linha, const QString& erro) { reports.emplace_back(linha, erro); };
}

// Removes any earlier copy first, since QFile::copy does not overwrite an existing file; a missing
// fixture fails the test without stopping it.
QString ReaderTest::fixture(const QString& name)
{
    const QString target = dir.filePath(name);
    QFile::remove(target);
    if (!QFile::copy(TestPaths::data(QStringLiteral("ibpt_reader/") + name), target))
        ADD_FAILURE() << "fixture missing: " << name.toStdString();
    return target;
}

// WriteOnly truncates, so a name can be rewritten; a short write fails the test without stopping
// it.
QString ReaderTest::write(const QString& name, const QByteArray& bytes)
{
    const QString target = dir.filePath(name);
    QFile file(target);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        ADD_FAILURE() << "cannot write " << target.toStdString();
    return target;
}
