// Conversions, comparisons and operators, as tables worked out from the
// ECMAScript 3 rules and AVM1's version-dependent departures.
#include <gtest/gtest.h>

#include <cmath>

#include "avm1_mock_host.h"

using avm1test::Machine;

namespace {

TEST(Avm1Values, NumbersPrintAsTheFlashPlayerPrintsThem) {
  struct Case {
    double v;
    const char* text;
  } cases[] = {
      {0.1 + 0.2, "0.3"}, {1e21, "1e+21"}, {-0.0, "0"}, {0, "0"}, {1.0 / 3, "0.333333333333333"},
      {123456789012345, "123456789012345"}, {1e15, "1e+15"}, {1234567890123456789.0, "1.23456789012346e+18"},
      {0.0001, "0.0001"}, {0.00001, "1e-5"}, {1.5e-10, "1.5e-10"}, {-2.5, "-2.5"}, {100, "100"},
      {NAN, "NaN"}, {INFINITY, "Infinity"}, {-INFINITY, "-Infinity"}, {4294967295.0, "4294967295"},
      {0.7, "0.7"}, {1.7976931348623157e308, "1.79769313486232e+308"}, {5e-324, "4.94065645841247e-324"},
      {999999999999999.9, "1e+15"}, {12.345, "12.345"}};
  for (auto& c : cases) EXPECT_EQ(avm1::NumberToString(c.v), c.text) << c.text;
  EXPECT_EQ(avm1::NumberToString(255, 16), "ff");
  EXPECT_EQ(avm1::NumberToString(-255, 2), "-11111111");
}

TEST(Avm1Values, StringsReadAsNumbersByVersion) {
  struct Case {
    const char* s;
    double v7, v4;
  } cases[] = {
      {"12", 12, 12}, {"  12", 12, 12}, {"12 ", NAN, 0}, {"0x1F", 31, 31}, {"-0x10", -16, -16}, {"", NAN, 0},
      {"1e3", 1000, 1000}, {".5", 0.5, 0.5}, {"5.", 5, 5}, {"abc", NAN, 0}, {"1e", NAN, 0}, {"-Infinity", -INFINITY, -INFINITY},
      {"0x", NAN, 0}, {"+3", 3, 3}, {"044", 36, 36}, {"09", 9, 9}, {"-010", -8, -8}};
  for (auto& c : cases) {
    double a = avm1::StringToNumber(c.s, 7), b = avm1::StringToNumber(c.s, 4);
    if (std::isnan(c.v7)) EXPECT_TRUE(std::isnan(a)) << c.s;
    else EXPECT_EQ(a, c.v7) << c.s;
    EXPECT_EQ(b, c.v4) << c.s;
  }
}

// One expression, traced, under a version: the departures of SWF 6 and 7.
TEST(Avm1Values, ConversionsFollowTheMovieVersion) {
  struct Case {
    const char* src;
    const char* v6;
    const char* v7;
  } cases[] = {
      {"push \"x\", undefined; add2; trace", "x", "xundefined"},
      {"push undefined; tostring; trace", "", "undefined"},
      {"push undefined; tonumber; trace", "0", "NaN"},
      {"push 1, undefined; add2; trace", "1", "NaN"},
      {"push \"abc\"; not; not; trace", "false", "true"},
      {"push \"0\"; not; not; trace", "false", "true"},
      {"push \"2\"; not; not; trace", "true", "true"},
      {"push \"\"; not; not; trace", "false", "false"},
      {"push null; tonumber; trace", "0", "0"},
      {"push \"a\", 1; setvariable; push \"A\"; getvariable; trace", "1", "undefined"},
      {"push undefined; trace", "undefined", "undefined"},
  };
  for (auto& c : cases) {
    Machine m6(6), m7(7);
    EXPECT_EQ(m6.Run(c.src), std::string(c.v6) + "\n") << c.src;
    EXPECT_EQ(m7.Run(c.src), std::string(c.v7) + "\n") << c.src;
  }
}

TEST(Avm1Values, EqualityAndOrdering) {
  struct Case {
    const char* a;
    const char* b;
    const char* eq;      // ==
    const char* strict;  // ===
    const char* less;    // a < b
  } cases[] = {
      {"null", "undefined", "true", "false", "undefined"},
      {"1", "\"1\"", "true", "false", "false"},
      {"true", "1", "true", "false", "false"},
      {"\"\"", "0", "false", "false", "undefined"},  // "" is NaN, not 0
      {"nan", "nan", "false", "false", "undefined"},
      {"undefined", "0", "false", "false", "undefined"},
      {"\"10\"", "\"9\"", "false", "false", "true"},
      {"10", "\"9\"", "false", "false", "false"},
      {"\"abc\"", "\"abd\"", "false", "false", "true"},
      {"null", "0", "false", "false", "false"},
      {"-0.0", "0", "true", "true", "false"},
      {"\"a\"", "1", "false", "false", "undefined"},
  };
  for (auto& c : cases) {
    Machine m(7);
    std::string src = std::string("push ") + c.a + ", " + c.b + "; equals2; trace; push " + c.a + ", " + c.b +
                      "; strictequals; trace; push " + c.a + ", " + c.b + "; less2; trace";
    EXPECT_EQ(m.Run(src), std::string(c.eq) + "\n" + c.strict + "\n" + c.less + "\n") << c.a << " vs " << c.b;
  }
  Machine m(7);
  // An object compares by its valueOf; two objects by identity.
  EXPECT_EQ(m.Run("push \"o\", 0, \"Object\"; newobject; setvariable;"
                  "push \"o\"; getvariable; push \"valueOf\"; function \"\" { push 5; return }; setmember;"
                  "push \"o\"; getvariable; push 5; equals2; trace;"
                  "push \"o\"; getvariable; push 4; greater; trace;"
                  "push \"o\"; getvariable; push \"o\"; getvariable; equals2; trace;"
                  "push 0; initobject; push 0; initobject; equals2; trace"),
            "true\ntrue\ntrue\nfalse\n");
}

TEST(Avm1Values, ArithmeticBitwiseAndStrings) {
  struct Case {
    const char* src;
    const char* out;
  } cases[] = {
      {"push \"1\", 2; add2; trace", "12"},
      {"push 1, 2; add2; trace", "3"},
      {"push true, 1; add2; trace", "2"},
      {"push -5, 3; modulo; trace", "-2"},
      {"push 5.5, 2; modulo; trace", "1.5"},
      {"push 1, 0; divide; trace", "Infinity"},
      {"push -1, 0; biturshift; trace", "4294967295"},
      {"push 1, 33; bitlshift; trace", "2"},
      {"push 2147483648, 0; bitor; trace", "-2147483648"},
      {"push -16, 2; bitrshift; trace", "-4"},
      {"push 5, -1; bitxor; trace", "-6"},
      {"push 4294967296.5, 1; bitand; trace", "0"},
      {"push 4e151, 0; bitor; trace", "0"},
      {"push -4294967297, 0; bitor; trace", "-1"},
      {"push 72.9; asciitochar; trace", "H"},
      {"push -4294967224.5; asciitochar; trace", "H"},
      {"push \"7\"; increment; trace", "8"},
      {"push \"x\"; decrement; trace", "NaN"},
      {"push 3.7; tointeger; trace", "3"},
      {"push -3.7; tointeger; trace", "-3"},
      {"push \"hello\", 2, 3; stringextract; trace", "ell"},
      {"push \"hello\", 0, 2; stringextract; trace", "he"},
      {"push \"hello\", 4, 99; stringextract; trace", "lo"},
      {"push \"ab\", \"cd\"; stringadd; trace", "abcd"},
      {"push \"b\", \"a\"; stringless; trace", "false"},
      {"push \"b\", \"a\"; stringgreater; trace", "true"},
      {"push \"abc\", \"abc\"; stringequals; trace", "true"},
      {"push \"h\\xC3\\xA9llo\"; stringlength; trace", "5"},
      {"push \"h\\xC3\\xA9llo\"; mbstringlength; trace", "5"},
      {"push \"A\"; chartoascii; trace", "65"},
      {"push 233; mbasciitochar; mbchartoascii; trace", "233"},
      {"push 66; asciitochar; trace", "B"},
      {"push 1, \"x\"; add; trace", "NaN"},
      {"push 10; randomnumber; push 10; less2; trace", "true"},
  };
  for (auto& c : cases) {
    Machine m(8);
    EXPECT_EQ(m.Run(c.src), std::string(c.out) + "\n") << c.src;
  }
}

TEST(Avm1Values, Swf4ComparisonsPushNumbers) {
  Machine m(4);
  EXPECT_EQ(m.Run("push 5, 5; equals; trace; push 1, 2; less; trace; push 1; not; trace; push 1, 0; and; trace;"
                  "push true; trace; push \"3\", \"4\"; add; trace; push 1, 0; divide; trace"),
            "1\n1\n0\n0\n1\n7\n#ERROR#\n");
}

TEST(Avm1Values, TypeOfEachKind) {
  Machine m(8);
  EXPECT_EQ(m.Run("push 1; typeof; trace; push \"s\"; typeof; trace; push true; typeof; trace;"
                  "push undefined; typeof; trace; push null; typeof; trace; push 0; initobject; typeof; trace;"
                  "function \"\" { }; typeof; trace; push \"_root\"; getvariable; typeof; trace;"
                  "push 0; initarray; typeof; trace"),
            "number\nstring\nboolean\nundefined\nnull\nobject\nfunction\nmovieclip\nobject\n");
}

TEST(Avm1Values, PushCarriesEveryType) {
  Machine m(8);
  EXPECT_EQ(m.Run("constants \"zero\", \"one\"; push f:0.5, 2.25, -7, c:1, c:0, r:0; trace; trace; trace; trace; trace; trace"),
            "undefined\nzero\none\n-7\n2.25\n0.5\n");
  // A push with an unknown type ends the push, and the run goes on.
  EXPECT_EQ(m.Run("push 1; raw 0x96 0x0A; trace"), "1\n");
}

}  // namespace
