// SPDX-License-Identifier: GPL-3.0-or-later
#include "import/TableFolder.h"

#include "platform/core/Application.h"
#include "platform/core/Exception.h"
#include "platform/http/Downloader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString fileErrorText(int error, const QString& path)
{
    return QString::fromLocal8Bit(std::strerror(error)) + QStringLiteral("\r\n[") + path + u']';
}

bool isDirectory(const QByteArray& path)
{
    struct stat st
    {
    };
    return ::stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Every entry directly in the folder, in the order the file system lists them;
// files are the entries that are not folders (a link is a file, even to a folder).
void listFolder(const QString& folder, QStringList& files, bool& hasFolders)
{
    const QByteArray path = QFile::encodeName(folder);
    DIR* dir = ::opendir(path.constData());
    if (!dir)
        throw EFileError(fileErrorText(errno, folder));
    hasFolders = false;
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        const QString name = QFile::decodeName(entry->d_name);
        struct stat st
        {
        };
        const bool folderEntry = ::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0
                                     ? S_ISDIR(st.st_mode)
                                     : entry->d_type == DT_DIR;
        if (folderEntry)
            hasFolders = true;
        else
            files.append(folder + u'/' + name);
    }
    ::closedir(dir);
}

// A move that fails when the target exists, like the Windows move operation:
// a plain rename would silently overwrite an earlier archive copy.
bool moveNoReplace(const QByteArray& from, const QByteArray& to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return false;
    // File systems without the flag: link() also refuses an existing target.
    if (::link(from.constData(), to.constData()) != 0)
        return false;
    if (::unlink(from.constData()) != 0) {
        ::unlink(to.constData());
        return false;
    }
    return true;
}

} // namespace

TableFolder::TableFolder(QString programFolder, Application& app, TDownloader& downloader, QString downloadUrl)
    : m_programFolder(std::move(programFolder)), m_app(app), m_downloader(downloader),
      m_downloadUrl(std::move(downloadUrl))
{
}

QString TableFolder::folderPath() const
{
    return m_programFolder + QStringLiteral("/ibpt");
}

QString TableFolder::tableFilePath() const
{
    return folderPath() + u'/' + kTableFileName;
}

QString TableFolder::archiveFilePath(const QDateTime& when) const
{
    const QString stamp = when.toLocalTime().toString(QStringLiteral("ddMMyyyyHHmmss"));
    return folderPath() + QStringLiteral("/TabelaIBPTaxRJ") + stamp + QStringLiteral(".csv");
}

void TableFolder::CleanTableFolder()
{
    const QString folder = folderPath();
    const QByteArray folderName = QFile::encodeName(folder);
    if (!isDirectory(folderName))
        return;
    QStringList files;
    bool hasFolders = false;
    listFolder(folder, files, hasFolders);
    for (const QString& file : files) {
        if (::unlink(QFile::encodeName(file).constData()) != 0)
            throw EFileError(fileErrorText(errno, file));
    }
    // A folder still holding a subfolder stays; the removal's result does not matter.
    if (!hasFolders)
        ::rmdir(folderName.constData());
}

bool TableFolder::FetchTableFile()
{
    try {
        // A folder that cannot be made shows up as a partial file that cannot be created.
        QDir().mkpath(folderPath());
        m_downloader.setProtocolo(protHTTP);
        m_downloader.setDownloadDest(folderPath());
        m_downloader.setDownloadNomeArq(kTableFileName);
        m_downloader.setDownloadUrl(m_downloadUrl);
        m_downloader.StartDownload();
    } catch (const Exception& e) {
        m_app.showMessage(QStringLiteral("Erro ") + e.message());
        return false;
    } catch (const std::exception& e) {
        m_app.showMessage(QStringLiteral("Erro ") + QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}

void TableFolder::ArchiveTableFile(const QDateTime& now)
{
    const QString table = tableFilePath();
    if (!QFileInfo::exists(table))
        return;
    // On failure the table file keeps its name; the next run's clean-up deletes it.
    moveNoReplace(QFile::encodeName(table), QFile::encodeName(archiveFilePath(now)));
}
