// SPDX-License-Identifier: GPL-3.0-or-later
#include "ibpt_reader/ValueConversions.h"
#include "platform/core/OleDate.h"
#include "tests/ibpt_reader/ReaderTestSupport.h"

using namespace ValueConversions;

// The last ',' or '.' is the decimal mark and every earlier one is dropped: "1.234,56" and
// "1,234.56" both give 1234.56, and "1.2.3" gives 12.3. An exponent may follow. Ordinary spaces at
// the ends are trimmed, but a no-break space, a space inside the digits, a non-ASCII digit or an
// out-of-range 1e400 makes a fallback. Empty or blank text is 0 without one.
TEST(ConverterNumero, ReadsEitherMarkAndGivesZeroForNonNumbersWhichIsAFallback)
{
    struct Case
    {
        QString text;
        double value;
        bool fellBack = false; // 0 because the text is no number, not because it is empty
    };
    const Case cases[] = {
        {"12,5", 12.5},
        {"12.5", 12.5},
        {"1.234,56", 1234.56},
        {"1,234.56", 1234.56},
        {"1.2.3", 12.3},
        {"1e2", 100},
        {"1,5E-1", 0.15},
        {" 7.85 ", 7.85},
        {"-1,5", -1.5},
        {"+2", 2},
        {"5.", 5},
        {",5", 0.5},
        {"18.00", 18},
        {"", 0},
        {"   ", 0},
        {",", 0, true},
        {"abc", 0, true},
        {"-", 0, true},
        {"1e", 0, true},
        {"1e+", 0, true},
        {"1.5x", 0, true},
        {"1 000", 0, true},
        {"1e2.5", 0, true},
        {"e5", 0, true},
        {"1e400", 0, true},
        {"1,5\u00a0", 0, true},
        {"\u0661", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // Starts false each time, so a call that leaves the flag untouched reads as no fallback.
        bool fellBack = false;
        EXPECT_EQ(ConverterNumero(c.text, &fellBack), c.value);
        EXPECT_EQ(fellBack, c.fellBack);
    }
}

// Day, month, year in that order, separated by '/', '-' or '.'. "24" is taken as 2024, a trailing
// Z or ±hh:mm is ignored, and a time of day adds a fraction: 18:00 is 0.75. A day that does not
// exist, such as 29/02/2023, falls back, and so do year-first order and an hour of 25.
TEST(ConverterData, ReadsDayMonthYearWithAnySeparatorAndGivesZeroForNoDateWhichIsAFallback)
{
    const double dec31 = 45657; // 31/12/2024 as an OLE Automation date
    // Pins the constant to OleDate before any case relies on it; 1/3/2024 is 305 days earlier,
    // 45352.
    ASSERT_EQ(OleDate::fromDate(QDate(2024, 12, 31)), dec31);
    struct Case
    {
        QString text;
        double value;
        bool fellBack = false; // 0 because the text names no day, not because it is empty
    };
    // 30/12/1899 is day 0, and before it the time still counts away from zero: noon of day -1 is
    // -1.5, not -0.5.
    const Case cases[] = {
        {"31/12/2024", dec31},
        {"31-12-2024", dec31},
        {"31.12.2024", dec31},
        {"31/12/2024Z", dec31},
        {"31/12/2024z", dec31},
        {"31/12/2024-03:00", dec31},
        {"31/12/2024+05:30", dec31},
        {" 31/12/2024\t", dec31},
        {"31/12/24", dec31},
        {"1/3/2024", 45352},
        {"31/12/2024 18:00", dec31 + 0.75},
        {"31/12/2024 06:00:00Z", dec31 + 0.25},
        {"30/12/1899", 0},
        {"29/12/1899 12:00", -1.5},
        {"", 0},
        {"0", 0},
        {"   ", 0},
        {"31/02/2024", 0, true},
        {"29/02/2023", 0, true},
        {"2024-12-31", 0, true},
        {"31/12", 0, true},
        {"31/12/202", 0, true},
        {"31/12/2024x", 0, true},
        {"31/12/2024 25:00", 0, true},
        {"abc", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        bool fellBack = false;
        EXPECT_EQ(ConverterData(c.text, &fellBack), c.value);
        EXPECT_EQ(fellBack, c.fellBack);
    }
}

// Decimal, or hexadecimal after '$' or '0x', with the sign before the prefix as in "-$10".
// Anything outside qint32, such as $100000000 (2^32), and any leftover character or bare prefix
// gives no value.
TEST(ConverterInteiro, AcceptsSigned32BitDecimalOrHexadecimal)
{
    struct Case
    {
        QString text;
        std::optional<qint32> value;
    };
    const Case cases[] = {
        {"0", 0},
        {"2", 2},
        {"+3", 3},
        {"-1", -1},
        {"$FF", 255},
        {"0x1f", 31},
        {"-$10", -16},
        {"2147483647", 2147483647},
        {"-2147483648", std::numeric_limits<qint32>::min()},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"$100000000", std::nullopt},
        {"x", std::nullopt},
        {"", std::nullopt},
        {"1.0", std::nullopt},
        {"1 2", std::nullopt},
        {"0x", std::nullopt},
        {"$", std::nullopt},
        {"-", std::nullopt},
        {"12a", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(ConverterInteiro(c.text), c.value);
    }
    // The message quotes the text as given.
    EXPECT_EQ(MensagemInteiroInvalido(u"x"), "'x' is not a valid integer value");
}
