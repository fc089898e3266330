/*
 * Checks the conversions between numbers and their texts in both directions, and the wording of
 * the errors they throw. Walk rows and single values are written as texts, texts are read into
 * extended, single and 32-bit integer values, and shortest texts are read back to show that no
 * value is lost. Many cases are spelled with a comma and passed through Sep(), on the input and on
 * the expected text alike, so one table serves several separators. StrToFloat() feeds
 * RoundToSingle(), and ReadWalkFields() at the end is held to the results of those same two calls.
 */
#include "tabulation/errors.h"
#include "tabulation/rowtexts.h"
#include "tabulation/series.h"
#include "tabulation/shortest.h"
#include "tabulation/texts.h"
#include "tabulation/walkfields.h"
#include "tests/extendedliteral.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <limits>
#include <string>
#include <vector>

namespace {

// Texts with the separator written as ','; Sep() swaps in another one, so
// code that ignores the separator it is given cannot pass.
std::string Sep(std::string text, const std::string &sep) {
  // Built by appending, since the separator may be longer than the comma it replaces: "0,5" with
  // the Arabic one grows from three bytes to four. Each comma is swapped, so a text passed here
  // must not hold one meant as anything but the separator.
  std::string out;
  for (char c : text)
    out += c == ',' ? sep : std::string(1, c);
  return out;
}

// The comma leaves the texts as written, the question mark catches code that knows just the usual
// two, and the Arabic separator takes two bytes in UTF-8, which code handling a separator as one
// char would break.
const std::string kSeparators[] = {",", ".", "?", "\u066b" /* Arabic */};

TEST(CellTexts, DefaultWalkReadsAsTheExerciseTable) {
  // Columns are x, Y, S and their difference. The last is rounded from the values, not taken from
  // the two texts beside it: at 0,7 both read 0,228120 and yet differ by 0,000001, and at 0,8 the
  // texts are 0,000011 apart where the cell says 0,000010.
  const std::vector<std::string> expected = {
      "0,1 0,004992 0,004992 0,000000", "0,2 0,019869 0,019869 0,000000",
      "0,3 0,044348 0,044348 0,000000", "0,4 0,077993 0,077993 0,000000",
      "0,5 0,120252 0,120252 0,000000", "0,6 0,170509 0,170509 0,000000",
      "0,7 0,228120 0,228120 0,000001", "0,8 0,292445 0,292434 0,000010",
      "0,9 0,362870 0,362743 0,000127", "1,0 0,438825 0,437643 0,001182",
  };
  for (const std::string &sep : kSeparators) {
    SCOPED_TRACE("separator " + sep);
    std::vector<std::string> lines;
    TabulateSeries(0.1f, 1.0f, 0.1f, 10, [&](const TSeriesRow &row) {
      const auto cells = CellTexts(row, sep);
      lines.push_back(cells[0] + " " + cells[1] + " " + cells[2] + " " +
                      cells[3]);
    });
    // Has to end the test on a mismatch, because the loop below indexes both vectors by the same
    // i.
    ASSERT_EQ(lines.size(), expected.size());
    for (std::size_t i = 0; i < lines.size(); ++i)
      EXPECT_EQ(lines[i], Sep(expected[i], sep));
  }
}

TEST(CellTexts, FewerTermsShowInSAndTheDifference) {
  std::vector<std::array<std::string, 4>> three, none;
  TabulateSeries(0.1f, 1.0f, 0.1f, 3, [&](const TSeriesRow &row) {
    three.push_back(CellTexts(row, ","));
  });
  // The last row shows the effect most: S stops at 0,450000 against Y's 0,438825, which leaves
  // 0,011175.
  EXPECT_EQ(three.back(), (std::array<std::string, 4>{"1,0", "0,438825",
                                                      "0,450000", "0,011175"}));
  TabulateSeries(0.1f, 1.0f, 0.1f, 0, [&](const TSeriesRow &row) {
    none.push_back(CellTexts(row, ","));
  });
  // With n = 0 the sum stays zero, so the difference is Y itself; the two texts agree because Y is
  // positive over this range.
  for (const auto &cells : none) {
    EXPECT_EQ(cells[2], "0,000000");
    EXPECT_EQ(cells[3], cells[1]);
  }
}

// Two limits apply, the count of significant digits and the count of decimals, and the coarser one
// decides where the value is rounded. 123.456789 with 8 and 6 has three integer digits, so it is
// rounded at the fifth decimal to 123,45679 and padded to 123,456790. An integer part longer than
// the precision, also when a carry makes it so, switches to the exponent form.
TEST(FloatToStrF, RoundsTheBinaryValueOnceAtTheCoarserPlace) {
  struct Case {
    const char *name;
    // Single and double literals widen to this type exactly, so 0.35f stays a little under 0,35
    // and 0.05 a little over 0,05; the rounding cases rest on those tiny offsets.
    Extended value;
    int precision, digits;
    const char *text;
  };
  const Case cases[] = {
      {"zeros after the last significant digit", EXTENDED(123.456789), 8, 6,
       "123,456790"},
      {"small value to six decimals", EXTENDED(6.109476e-07), 8, 6, "0,000001"},
      {"below half a unit is zero", EXTENDED(4.656612873e-10), 8, 6,
       "0,000000"},
      {"exact tie rounds away from zero", 0.25f, 5, 1, "0,3"},
      {"exact tie, three quarters", 0.75f, 5, 1, "0,8"},
      {"negative tie", -1.25f, 5, 1, "-1,3"},
      // A detour through an 8-digit text "0.35000000" would round up.
      {"single just below a half", 0.35f, 5, 1, "0,3"},
      {"double just above a half", 0.05, 5, 1, "0,1"},
      {"x after ten steps", 1.0000001192f, 5, 1, "1,0"},
      {"negative rounding to zero loses its sign", -0.04f, 5, 1, "0,0"},
      {"negative zero", EXTENDED(-0.0), 8, 6, "0,000000"},
      {"precision coarser than digits", 12345.67f, 5, 1, "12346,0"},
      {"eight significant digits", EXTENDED(12345678.9), 8, 6,
       "12345679,000000"},
      {"no decimals", EXTENDED(2.5), 3, 0, "3"},
      {"integer part too long", 123456.7f, 5, 1, "1,2346E+5"},
      {"carry makes the integer part too long", EXTENDED(99999.96), 5, 1,
       "1,0000E+5"},
      {"tie with a carry", EXTENDED(99999999.5), 8, 6, "1,0000000E+8"},
      {"largest single", FLT_MAX, 8, 6, "3,4028235E+38"},
      {"negative large", EXTENDED(-1e20), 8, 6, "-1,0000000E+20"},
      {"largest double", DBL_MAX, 8, 6, "1,7976931E+308"},
      {"largest extended", ExtendedMax(), 18, 0, "1,18973149535723177E+4932"},
      {"smallest extended", ExtendedTrueMin(), 18, 18, "0,000000000000000000"},
      {"eighteen decimals", EXTENDED(1e-18), 18, 18, "0,000000000000000001"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string &sep : kSeparators)
      EXPECT_EQ(FloatToStrF(c.value, c.precision, c.digits, sep),
                Sep(c.text, sep));
  }
}

// The refused arguments lie just outside the limits: 18 is written in the test above for both
// counts and 19 is not, and zero is allowed for decimals but not for precision. Infinity and NaN
// have no decimal digits to write.
TEST(FloatToStrF, RefusesWhatItCannotWrite) {
  EXPECT_THROW(FloatToStrF(EXTENDED(1.0), 0, 6, ","), std::invalid_argument);
  EXPECT_THROW(FloatToStrF(EXTENDED(1.0), 19, 6, ","), std::invalid_argument);
  EXPECT_THROW(FloatToStrF(EXTENDED(1.0), 8, -1, ","), std::invalid_argument);
  EXPECT_THROW(FloatToStrF(EXTENDED(1.0), 8, 19, ","), std::invalid_argument);
  EXPECT_THROW(FloatToStrF(ExtendedInfinity(), 8, 6, ","),
               std::invalid_argument);
  EXPECT_THROW(FloatToStrF(ExtendedNaN(), 8, 6, ","), std::invalid_argument);
}

TEST(StrToFloat, ReadsDecimalFractionsWithTheGivenSeparator) {
  struct Case {
    const char *text;
    Extended value;
  };
  // Blanks around the number are skipped, and digits may be missing on one side of the separator.
  // A value too small for the type becomes zero without an error, unlike one too large. The last
  // two texts differ in their final digit alone, so a reader that drops far digits or goes through
  // double cannot tell them apart.
  const Case cases[] = {
      {"0,1", EXTENDED(0.1)},
      {"1,0", EXTENDED(1.0)},
      {"  -2,5\t", EXTENDED(-2.5)},
      {"+3", EXTENDED(3.0)},
      {",5", EXTENDED(0.5)},
      {"5,", EXTENDED(5.0)},
      {"-,25", EXTENDED(-0.25)},
      {"1,5e-3", EXTENDED(1.5e-3)},
      {"2E10", EXTENDED(2e10)},
      {"1e+2", EXTENDED(100.0)},
      {"0000,1000", EXTENDED(0.1)},
      {"1e-5000", EXTENDED(0.0)},
      // Halfway between 1 and the next extended: ties go to even.
      {"1,0000000000000000000542101086242752217003726400434970855712890625",
       EXTENDED(1.0)},
      {"1,0000000000000000000542101086242752217003726400434970855712890626",
       EXTENDED(1.0) + ExtendedEpsilon()},
  };
  for (const std::string &sep : kSeparators) {
    for (const Case &c : cases) {
      SCOPED_TRACE(Sep(c.text, sep));
      EXPECT_EQ(StrToFloat(Sep(c.text, sep), sep), c.value);
    }
  }
}

TEST(StrToFloat, RefusesWhatIsNotADecimalNumber) {
  struct Case {
    const char *name;
    std::string text, sep;
  };
  // The separator must match exactly, with no falling back to a full stop or comma. Hexadecimal,
  // "inf" and "nan" are listed because the C library's strtod accepts them, so a reader built on
  // it has to turn them away itself.
  const Case cases[] = {
      {"full stop under comma settings", "0.1", ","},
      {"comma under full-stop settings", "0,1", "."},
      {"thousands separator", "1 000,5", ","},
      {"thousands separator with full stop", "1,000.5", "."},
      {"empty", "", ","},
      {"blanks only", "   ", ","},
      {"separator alone", ",", ","},
      {"sign alone", "-", ","},
      {"exponent without digits", "1,5e", ","},
      {"exponent sign without digits", "1,5e+", ","},
      {"exponent alone", "e5", ","},
      {"two separators", "1,,5", ","},
      {"trailing junk", "1,5x", ","},
      {"junk after the exponent", "1e5,0", ","},
      {"two signs", "+-1", ","},
      {"hexadecimal", "0x1A", ","},
      {"infinity", "inf", ","},
      {"not a number", "nan", ","},
      {"odd separator ignored", "0,5", "?"},
      {"blank inside", "1 ,5", ","},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_THROW(StrToFloat(c.text, c.sep), EConvertError);
  }
}

TEST(StrToFloat, MessageQuotesTheTextAndNamesTheSeparator) {
  try {
    StrToFloat("0.1", ",");
    FAIL();
  } catch (const EConvertError &e) {
    const std::string message = e.what();
    EXPECT_NE(message.find("«0.1»"), std::string::npos) << message;
    EXPECT_NE(message.find("разделителем «,»"), std::string::npos) << message;
  }
}

// Takes a piece rather than a char because "ж" is two bytes in UTF-8, which std::string's fill
// constructor could not repeat.
std::string Repeat(std::string_view piece, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i)
    out += piece;
  return out;
}

TEST(StrToFloat, MessageShowsTheWholeTextWithItsControlsVisible) {
  struct Case {
    const char *name;
    std::string text, quoted;
  };
  // Up to 100 code points are quoted whole; a longer text keeps its first 60 and last 30 around an
  // ellipsis, followed by the full count. Counting goes by code points, so 150 "ж" are 150 and not
  // 300 bytes. The noun follows Russian plural rules: 101 символ, 104 символа, but 112 символов.
  // The first text needs its explicit length 7, or the string would end at the NUL.
  const Case cases[] = {
      {"a NUL and what follows it", std::string("0,1\0xyz", 7), "«0,1␀xyz»"},
      {"other controls", "1\t2\n3\x7f\x1b", "«1␉2␊3␡␛»"},
      {"a hundred code points whole", Repeat("ж", 99) + "x",
       "«" + Repeat("ж", 99) + "x»"},
      {"a longer text by its start and end, never inside a code point",
       Repeat("ж", 150),
       "«" + Repeat("ж", 60) + "…" + Repeat("ж", 30) +
           "» (всего 150 символов)"},
      {"the slip at the end of a long paste",
       "1" + std::string(39998, ' ') + "x",
       "«1" + std::string(59, ' ') + "…" + std::string(29, ' ') +
           "x» (всего 40000 символов)"},
      {"one hundred and one", Repeat("z", 101),
       "«" + Repeat("z", 60) + "…" + Repeat("z", 30) + "» (всего 101 символ)"},
      {"one hundred and four", Repeat("z", 104),
       "«" + Repeat("z", 60) + "…" + Repeat("z", 30) + "» (всего 104 символа)"},
      {"one hundred and twelve", Repeat("z", 112),
       "«" + Repeat("z", 60) + "…" + Repeat("z", 30) +
           "» (всего 112 символов)"},
  };
  for (const std::string &sep : kSeparators) {
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", separator " + sep);
      try {
        StrToFloat(Sep(c.text, sep), sep);
        FAIL() << "accepted";
      } catch (const EConvertError &e) {
        // Compared whole: nothing after a NUL is lost.
        EXPECT_EQ(e.what(), Sep(c.quoted, sep) +
                                " — не число: ожидается десятичная дробь с "
                                "разделителем «" +
                                sep + "», например " + Sep("0,5", sep));
      }
    }
  }
  try {
    // The literal is split because "\00" would be read as one octal escape; the length 3 keeps the
    // NUL and the zero after it.
    StrToInt(std::string("1\0"
                         "0",
                         3));
    FAIL() << "accepted";
  } catch (const EConvertError &e) {
    EXPECT_TRUE(std::string(e.what()).starts_with("«1␀0» — не целое число"))
        << e.what();
  }
}

// Well-formed numbers that are too large get an error kind of their own, apart from texts that are
// no number at all.
TEST(StrToFloat, BeyondExtendedIsARangeError) {
  EXPECT_THROW(StrToFloat("1e5000", ","), ERangeError);
  EXPECT_THROW(StrToFloat("-1e5000", ","), ERangeError);
}

TEST(RoundToSingle, RefusesValuesBeyondTheSingleRange) {
  // This lies above FLT_MAX, about 3,40282347e38, but under the halfway point to the next step,
  // about 3,40282357e38, so it still rounds to FLT_MAX. The refused 3,4028236e38 below is past
  // that point.
  EXPECT_EQ(RoundToSingle(StrToFloat("3,40282356e38", ","), ","), FLT_MAX);
  EXPECT_EQ(RoundToSingle(StrToFloat("-3,4028235e38", ","), ","), -FLT_MAX);
  EXPECT_EQ(RoundToSingle(StrToFloat("1e-50", ","), ","), 0.0f);
  EXPECT_EQ(RoundToSingle(StrToFloat("0,1", ","), ","), 0.1f);
  // The numbers in the message read as the tooltips write them, the value
  // as the extended it was read as (1e4000 lies beyond double).
  struct Case {
    // The message shows the number that was read, not the typed text: "1e4000" comes back as
    // "1e+4000".
    const char *text, *number;
  };
  const Case cases[] = {
      {"3,4028236e38", "3,4028236e+38"},
      {"-1e39", "-1e+39"},
      {"1e4000", "1e+4000"},
  };
  for (const std::string &sep : kSeparators) {
    for (const Case &c : cases) {
      SCOPED_TRACE(Sep(c.text, sep));
      try {
        // Both calls need the separator, the outer one because it writes numbers into its message.
        RoundToSingle(StrToFloat(Sep(c.text, sep), sep), sep);
        FAIL() << "accepted";
      } catch (const ERangeError &e) {
        EXPECT_EQ(e.what(), "Число " + Sep(c.number, sep) +
                                " выходит за пределы одинарной точности: "
                                "допустимы значения до " +
                                Sep("3,4028235e+38", sep) + " по модулю");
      }
    }
  }
}

TEST(StrToInt, ReadsSignedThirtyTwoBitIntegers) {
  struct Case {
    const char *text;
    std::int32_t value;
  };
  // Leading zeros do not mean octal, and both ends of the 32-bit range are read. The lowest value
  // has no positive counterpart, so reading the digits into 32 bits and negating afterwards would
  // overflow.
  const Case cases[] = {
      {"10", 10},
      {" -5 ", -5},
      {"+7", 7},
      {"007", 7},
      {"2147483647", 2147483647},
      {"-2147483648", std::numeric_limits<std::int32_t>::min()},
      {"-0", 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(StrToInt(c.text), c.value);
  }
}

TEST(StrToInt, RefusesAnythingElse) {
  // One step past either 32-bit limit is a conversion error here, not the range error StrToFloat()
  // gives for a number too large.
  const char *cases[] = {"",
                         "  ",
                         "2147483648",
                         "-2147483649",
                         "99999999999999999999",
                         "1,5",
                         "1.5",
                         "1e3",
                         "0x10",
                         "$10",
                         "10 000",
                         "-",
                         "+",
                         "1-",
                         "ten",
                         "\u0661\u0662" /* Arabic-Indic digits */};
  for (const char *text : cases) {
    SCOPED_TRACE(text);
    EXPECT_THROW(StrToInt(text), EConvertError);
  }
  try {
    StrToInt("2147483648");
    FAIL() << "accepted";
  } catch (const EConvertError &e) {
    EXPECT_NE(std::string(e.what()).find("«2147483648»"), std::string::npos);
  }
}

TEST(ShortestText, GivesBackTheExactValue) {
  EXPECT_EQ(ShortestText(4.656612873077393e-10, ","), "4,656612873077393e-10");
  // The digits are the fewest that identify the value in the argument's own type. Widened to
  // double first, 0.1f would need 0.10000000149011612.
  EXPECT_EQ(ShortestText(0.1f, "?"), "0?1");
  EXPECT_EQ(ShortestText(1.0000001192f, "."), "1.0000001");
  EXPECT_EQ(ShortestText(EXTENDED(1.0) + ExtendedEpsilon(), "\u066b"),
            "1\u066b0000000000000000001");
  // Singles are read as extended and then rounded, the same path typed text takes. The list
  // includes the smallest subnormal and the largest single, and the comparison is exact.
  for (float v : {0.3000000119f, 1e-45f, FLT_MAX, -123.456f})
    EXPECT_EQ(RoundToSingle(StrToFloat(ShortestText(v, ","), ","), ","), v);
  // No RoundToSingle() here: these values would lose digits, vanish to zero or be refused as
  // singles.
  for (Extended v :
       {EXTENDED(0.1), ExtendedMax(), ExtendedTrueMin(), EXTENDED(-1e-4000)})
    EXPECT_EQ(StrToFloat(ShortestText(v, ","), ","), v);
}

// The window's four fields and the command line's options read by one
// rule: in the order a, b, h, n, the first error naming its field and
// keeping its kind, then a walk that could never start refused, h quoted
// as typed; a walk without rows is no error.
TEST(WalkFields, ReadInOrderEachErrorNamingItsField) {
  enum class Kind { kWalk, kConvert, kRange, kStep };
  struct Case {
    WalkFieldTexts texts;
    Kind kind;
    std::string says; // the start of the message
  };
  // Several texts hold more than one error to pin the order. With h = 0 and n = "2,5" the
  // complaint is about n, so the step is judged only after the four fields are read. " 1e-50" is a
  // valid number that becomes zero as a single, and its quote keeps the leading blank.
  const Case cases[] = {
      {{"0,1", "1,0", "0,1", "10"}, Kind::kWalk, ""},
      {{"1", "0", "0", "10"}, Kind::kWalk, ""}, // no rows: nothing refused
      {{"x", "y", "0", "z"}, Kind::kConvert, "Поле a: «x» — не число"},
      {{"0", "1e39", "0", "z"}, Kind::kRange, "Поле b: Число 1e+39"},
      {{"0", "1", "0", "2,5"}, Kind::kConvert, "Поле n: «2,5» — не целое"},
      {{"0", "1", "0", "10"}, Kind::kStep, "Шаг h = «0» не продвигает x"},
      {{"0", "1", " 1e-50", "10"}, Kind::kStep, "Шаг h = « 1e-50» не"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.texts.a + " " + c.texts.b + " " + c.texts.h + " " +
                 c.texts.n);
    try {
      const WalkRequest walk = ReadWalkFields(c.texts, ",");
      // Reached only when nothing was thrown, so a case that expects an error fails here.
      EXPECT_EQ(c.kind, Kind::kWalk);
      EXPECT_EQ(walk.a, RoundToSingle(StrToFloat(c.texts.a, ","), ","));
      EXPECT_EQ(walk.b, RoundToSingle(StrToFloat(c.texts.b, ","), ","));
      EXPECT_EQ(walk.h, RoundToSingle(StrToFloat(c.texts.h, ","), ","));
      EXPECT_EQ(walk.n, 10);
      EXPECT_EQ(walk.typedStep, c.texts.h);
    } catch (const EConvertError &e) {
      // The handlers are tried in order, so an ERangeError derived from EConvertError would land
      // here and fail the kind check; the two must stay unrelated in that direction.
      EXPECT_EQ(c.kind, Kind::kConvert);
      // rfind() with position 0 can match at the very start alone, which makes this a prefix test;
      // the rest of the message is left open.
      EXPECT_EQ(std::string(e.what()).rfind(c.says, 0), 0u) << e.what();
    } catch (const ERangeError &e) {
      EXPECT_EQ(c.kind, Kind::kRange);
      EXPECT_EQ(std::string(e.what()).rfind(c.says, 0), 0u) << e.what();
    } catch (const EStepError &e) {
      EXPECT_EQ(c.kind, Kind::kStep);
      EXPECT_EQ(std::string(e.what()).rfind(c.says, 0), 0u) << e.what();
    }
  }
}

} // namespace
