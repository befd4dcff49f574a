// SPDX-License-Identifier: GPL-3.0-or-later
#include "ConnectionLostPolicy.h"

#include <gtest/gtest.h>

TEST(ConnectionLostPolicy, FiveReconnectsThenGiveUpAndStartOver)
{
    ConnectionLostPolicy central;
    ConnectionLostPolicy local;
    std::vector<ConnectionLostPolicy::TRetryMode> answers;
    // Thirteen losses in a row: five reconnects, a give-up on the sixth, then the count starts
    // again, so the twelfth gives up too and the thirteenth reconnects.
    for (int i = 0; i < 13; ++i)
        answers.push_back(central.onConnectionLost(ConnectionLostPolicy::clExecute));
    const auto R = ConnectionLostPolicy::rmReconnectExecute;
    const auto G = ConnectionLostPolicy::rmRaise;
    EXPECT_EQ(answers, (std::vector<ConnectionLostPolicy::TRetryMode>{R, R, R, R, R, G, R, R, R, R, R, G, R}));
    // Each connection counts on its own.
    EXPECT_EQ(local.onConnectionLost(ConnectionLostPolicy::clUnknown), R);
    // One loss leaves local at 1. central also reads 1, because its thirteenth loss opened a new
    // round after the second give-up.
    EXPECT_EQ(local.counter(), 1);
    EXPECT_EQ(central.counter(), 1);
}
