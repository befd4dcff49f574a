// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/os/AppendFile.h"

#include "platform/os/Files.h"

// What both systems share: the file is opened through the one append open of
// the layer, and closed however the object goes.
namespace os {

AppendFile::~AppendFile()
{
    close();
}

SystemError AppendFile::open(const std::string& path)
{
    close();
    SystemError error;
    m_fd = openForAppend(path, error);
    return error;
}

} // namespace os
