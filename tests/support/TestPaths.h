// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Compiled-in locations of the project's fixtures and schema files.
namespace TestPaths {
inline QString dataDir()
{
    return QStringLiteral(IBPT_TEST_DATA_DIR);
}
inline QString data(const QString& name)
{
    return dataDir() + u'/' + name;
}
inline QString schemaDir()
{
    return QStringLiteral(IBPT_SCHEMA_DIR);
}
inline QString sourceDir()
{
    return QStringLiteral(IBPT_SOURCE_DIR);
}
inline QString binaryDir()
{
    return QStringLiteral(IBPT_BINARY_DIR);
}
// The published IBPT tables, beside the project and never copied into it;
// IBPT_REAL_DATA_DIR points elsewhere. Tests skip what is not there.
inline QString realDataDir()
{
    const QString fromEnv = qEnvironmentVariable("IBPT_REAL_DATA_DIR");
    return fromEnv.isEmpty() ? sourceDir() + QStringLiteral("/../shared/data") : fromEnv;
}
} // namespace TestPaths
