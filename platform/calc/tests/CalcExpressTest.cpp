/*
 * Runs formulas through the public interface of TCalcExpress and checks results, refusals and
 * state between calls. Most cases go through one helper that declares three variables, parses and
 * evaluates with a fresh object, so they share nothing. The last test keeps one object across
 * calls because it is about the order of declaring and parsing.
 */
#include "platform/calc/CalcExpress.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qv::calc {
namespace {

double Eval(const std::string& formula, std::vector<double> values = {}) {
  TCalcExpress calc;
  calc.SetVariables({"p1", "p2", "p3"});
  calc.SetFormula(formula);
  return calc.Calc(values);
}

TEST(CalcExpressTest, EvaluatesArithmeticOverTheVariables) {
  struct Case {
    const char* formula;
    std::vector<double> values;
    double expected;
  };
  // Grouping cases use numbers where the wrong order shows: 2 ^ 3 ^ 2 would be 64 from the left,
  // and 8 / 4 / 2 would be 4 from the right.
  const std::vector<Case> cases = {
      {"p1", {2.5}, 2.5},
      {"p1*p2", {2, 1.5}, 3},
      {"P1 * p2 / 4", {2, 6}, 3},
      {"1 + 2 * 3", {}, 7},
      {"(1 + 2) * 3", {}, 9},
      {"10 - 4 - 3", {}, 3},
      {"8 / 4 / 2", {}, 1},
      {"2 ^ 3 ^ 2", {}, 512},
      {"-2 ^ 2", {}, -4},
      {"2 * -p1", {3}, -6},
      {"--p1", {3}, 3},
      {"0.25 + .5 + 1.", {}, 1.75},
      {"1.5e2 + 2E-1", {}, 150.2},
      {"abs(p1 - p2)", {1, 4}, 3},
      {"sqrt(p1)", {16}, 4},
      {"min(p1, p2, p3)", {3, 1, 2}, 1},
      {"MAX(p1, p2)", {3, 7}, 7},
      {"round(p1) + trunc(p2)", {2.5, -1.7}, 2},
      {"p3", {1, 2}, 0},  // a variable without a value counts as 0
      {"  p1\t+\n1 ", {1}, 2},
  };
  for (const auto& c : cases) {
    // Adds the formula to a failure message, since the cases share one assertion.
    SCOPED_TRACE(c.formula);
    EXPECT_DOUBLE_EQ(Eval(c.formula, c.values), c.expected);
  }
}

TEST(CalcExpressTest, UnreadableFormulasRaiseAClearError) {
  const std::vector<const char*> bad = {
      "", "   ", "p1 +", "* 2", "(p1", "p1)", "p4", "q1", "2 p1", "1..2", ".", "p1 $ 2",
      "foo(1)", "sqrt()", "abs(1, 2)", "min(1)", "system(\"ls\")", "getenv(HOME)", "p1;p2", "'1'", "1,5",
  };
  for (const char* formula : bad) {
    SCOPED_TRACE(formula);
    TCalcExpress calc;
    calc.SetVariables({"p1", "p2", "p3"});
    try {
      calc.SetFormula(formula);
      ADD_FAILURE() << "accepted";
    } catch (const ECalcExpressError& e) {
      // The wording proves the parser refused it; faults raised by Calc on a set formula begin
      // differently.
      EXPECT_NE(std::string(e.what()).find("Invalid formula"), std::string::npos) << e.what();
    }
  }
  // A formula nested beyond reason is refused instead of exhausting the stack.
  EXPECT_THROW(Eval(std::string(5000, '(') + "1" + std::string(5000, ')')), ECalcExpressError);
  // Signs recurse inside Unary without any bracket, so they need their own check of the depth
  // limit.
  EXPECT_THROW(Eval(std::string(5000, '-') + "1"), ECalcExpressError);
  EXPECT_DOUBLE_EQ(Eval(std::string(50, '(') + "1" + std::string(50, ')')), 1);
}

TEST(CalcExpressTest, EvaluationFaultsRaise) {
  // With p1 = 1 and p2 = 0 these give a zero divisor, a negative root, an overflow to infinity and
  // a divisor that is zero only once computed.
  for (const char* formula : {"p1 / p2", "sqrt(-p1)", "10 ^ 400", "p1 / (p2 - p2)"}) {
    SCOPED_TRACE(formula);
    EXPECT_THROW(Eval(formula, {1, 0}), ECalcExpressError);
  }
  TCalcExpress empty;
  EXPECT_THROW(empty.Calc({}), ECalcExpressError);
}

TEST(CalcExpressTest, VariablesAreDeclaredBeforeOrAfterTheFormula) {
  TCalcExpress calc;
  EXPECT_THROW(calc.SetFormula("p1 + 1"), ECalcExpressError);
  EXPECT_EQ(calc.Formula(), "");  // a refused formula leaves the last good one
  calc.SetVariables({"p1"});
  calc.SetFormula("p1 + 1");
  EXPECT_DOUBLE_EQ(calc.Calc({2}), 3);
  calc.SetVariables({"p1", "p2"});
  // The formula was parsed again with p1 still first, so the extra value 5 has no effect.
  EXPECT_DOUBLE_EQ(calc.Calc({2, 5}), 3);
  EXPECT_THROW(calc.SetVariables({"p2"}), ECalcExpressError);  // p1 is gone
}

}  // namespace
}  // namespace qv::calc
