// A small arithmetic evaluator for the stock formulas of articles: numbers,
// the declared variables, + - * / ^ (power, right-associative), unary signs,
// parentheses and the functions abs, sqrt, min, max, round and trunc. It
// reaches nothing outside the formula: no files, processes or environment.
//
//   TCalcExpress calc;
//   calc.SetVariables({"p1", "p2"});
//   calc.SetFormula("p1*p2");      // parses; raises ECalcExpressError
//   double r = calc.Calc({2, 1.5});  // 3
//
// Variable and function names are matched without regard to case.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/runtime/Exception.h"

namespace qv::calc {

// A formula that cannot be read, or a fault while evaluating it (division by
// zero, a result that is not a finite number).
class ECalcExpressError : public qv::Exception {
 public:
  using qv::Exception::Exception;
};

class TCalcExpress {
 public:
  // The names of the variables, in the order their values are given. A
  // formula already set is parsed again against the new names.
  void SetVariables(std::vector<std::string> names);
  const std::vector<std::string>& Variables() const { return variables_; }

  // Parses the formula; an empty or unreadable formula, or one naming an
  // undeclared variable or an unknown function, raises ECalcExpressError.
  void SetFormula(const std::string& formula);
  const std::string& Formula() const { return formula_; }

  // Evaluates the formula with the values by position; a variable without a
  // value counts as 0.
  double Calc(const std::vector<double>& values) const;

  enum class Op : uint8_t { Number, Variable, Neg, Add, Sub, Mul, Div, Pow, Func };
  struct Step {
    Op op;
    double number = 0;
    int32_t index = 0;  // variable index, or function id
    int32_t args = 0;   // argument count of a function
  };

 private:
  std::vector<std::string> variables_;
  std::string formula_;
  std::vector<Step> program_;  // postfix order
};

}  // namespace qv::calc
