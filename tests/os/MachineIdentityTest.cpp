// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/os/MachineIdentity.h"

#include "platform/os/WorkingSetTrim.h"

#include <gtest/gtest.h>

#include <memory>
#include <regex>

// The values vary with the machine; their form does not. The address is empty
// where the host's name does not resolve, which build machines may well have.
TEST(OsMachineIdentity, NameAndAddressHaveTheirForm)
{
    const std::string name = os::computerName();
    EXPECT_FALSE(name.empty());
    EXPECT_EQ(name.find('\0'), std::string::npos);

    const std::string address = os::firstIpv4Address();
    const std::regex dotted(R"(((25[0-5]|2[0-4]\d|1\d\d|[1-9]?\d)\.){3}(25[0-5]|2[0-4]\d|1\d\d|[1-9]?\d))");
    EXPECT_TRUE(address.empty() || std::regex_match(address, dotted)) << address;
    // Asked twice, the same answer: the sockets start and stop around each query.
    EXPECT_EQ(os::firstIpv4Address(), address);
}

// The Windows trim asks the system to page out the whole working set; the
// process must go on as before, memory included.
TEST(OsWorkingSetTrim, TheProcessGoesOnAfterwards)
{
    auto block = std::make_unique<char[]>(8 << 20);
    block[0] = 'x';
    block.reset();
    os::trimWorkingSet();
    os::trimWorkingSet();
    const auto again = std::make_unique<char[]>(8 << 20);
    again[(8 << 20) - 1] = 'y';
    EXPECT_EQ(again[(8 << 20) - 1], 'y');
}
